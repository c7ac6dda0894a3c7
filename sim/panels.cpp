#include "sim/panels.h"

#include <cstring>

#include "screenlib/format.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "sim/game_state.h"
#include "toolkit/field.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

// These run after every week, millions of times a second at full speed: each
// keeps the text of its last value and formats again only when the value
// changes. The cells are written on every call all the same, since other
// writes may have covered them.

constexpr std::string_view kSpaces = "            ";
constexpr std::string_view Spaces(std::size_t p) { return kSpaces.substr(0, p); }

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// The 64-bit figures can outgrow their row: the games played pass column 80
// at a hundred billion. A figure stops at the screen's edge instead of
// running on into the next row's frame.
std::string_view UpToColumn80(int col, std::string_view text) {
  const int room = 80 - col + 1;
  return room > 0 && text.size() > static_cast<std::size_t>(room)
             ? text.substr(0, static_cast<std::size_t>(room))
             : text;
}

// Where a display last wrote, and the model's write count just after it.
// Most weeks most figures stay as they were: while no other write has come
// since, the same text is not written again. The displays written this way
// never share a cell, so their own writes go uncounted.
struct Kept {
  bool valid = false;
  std::uint64_t writes = 0;
  std::uint8_t x = 0, y = 0, attr = 0;
};

void KeepWriting(Kept& k, int col, std::uint8_t x, std::uint8_t y, std::uint8_t attr,
                 std::string_view text) {
  PutTextAttrUncounted(x, y, attr, UpToColumn80(col, text).substr(0, 80));
  k = Kept{true, ScreenWrites(), x, y, attr};
}

// WriteText of a display; changed says whether its text differs from the one
// it wrote last. The check inline, the write out of the way: most calls are
// skipped.
inline void Keep(Kept& k, bool changed, int col, int row, std::uint8_t fg, std::uint8_t bg,
                 std::string_view text) {
  const std::uint8_t x = U8(col), y = U8(row), attr = ColorAttr(fg, bg);
  if (!changed && k.valid && k.writes == ScreenWrites() && k.x == x && k.y == y && k.attr == attr)
    return;
  KeepWriting(k, col, x, y, attr, text);
}

inline void WriteValue(Kept& k, bool changed, const ScreenAnchor& anchor, int dcol, int drow,
                std::uint8_t fg, std::string_view text) {
  Keep(k, changed, anchor.Col + dcol, anchor.Row + drow, fg, U8(PanelValueBg), text);
}

// One figure of a panel: its last value and that value's aligned text.
struct Figure {
  bool valid = false;
  std::int64_t value = 0;
  Text text;

  // True when the text changed.
  template <typename Format>
  bool Update(std::int64_t v, Format format) {
    if (valid && v == value) return false;
    // Most weeks a count only moves on by a few: the digits take the step
    // in place, unless it would make the figure longer.
    if (valid && value >= 0 && v > value && v - value < 10 && StepDigits(v - value)) {
      value = v;
      return true;
    }
    valid = true;
    value = v;
    text = format(v);
    return true;
  }

  // Adds step (below 10) to the figure's digits, carrying past the grouping
  // commas; false, with the text as it was, where a carry would need a new
  // digit.
  bool StepDigits(std::int64_t step) {
    std::size_t i = text.size();
    if (i == 0 || !IsDigit(text[i - 1])) return false;
    const std::size_t j = i - 1;  // the units digit
    const int d = text[j] - '0' + static_cast<int>(step);
    if (d <= 9) {
      text[j] = static_cast<char>('0' + d);
      return true;
    }
    // A carry: the nines before the units turn into 0, the digit before them
    // goes up by one.
    std::size_t k = j;
    for (;;) {
      if (k == 0) return false;
      --k;
      if (text[k] == ',') continue;
      if (!IsDigit(text[k])) return false;
      if (text[k] != '9') break;
    }
    text[k] = static_cast<char>(text[k] + 1);
    for (std::size_t m = k + 1; m < j; ++m)
      if (text[m] == '9') text[m] = '0';
    text[j] = static_cast<char>('0' + d - 10);
    return true;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
};

Text Grouped(std::int64_t v, std::size_t pad, bool dollar) {
  return RightAlign(GroupThousands(v), Spaces(pad), dollar);
}
Text Plain(std::int64_t v, std::size_t pad) { return RightAlign(IntToText(v), Spaces(pad), false); }

struct {
  Figure three, four, five, six;
  Text line;
  Kept kept;
} g_matches;

struct {
  Figure weeks, years;
  Kept weeks_kept, years_kept;
} g_weeks_years;

Figure g_won, g_spent, g_games;
Kept g_drawing_kept, g_won_kept, g_spent_kept, g_games_kept;

// The speed and paused labels share their cells: one record, and the label
// last written there.
struct {
  Kept kept;
  const char* shown = nullptr;  // one of this file's literals
} g_speed;

// The HH:MM of the time of day, read again once the clock's second is over.
struct {
  Clock* clock = nullptr;
  bool valid = false;
  std::int64_t read_us = 0;
  std::int64_t until_us = 0;
  Text hhmm;
  // The last line written, from this label and hhmm unless stale.
  Text label, line;
  bool line_stale = true;
  Kept kept;
} g_time;

// Equal characters. The labels are about a dozen characters: from 8 to 16
// of them are compared as two overlapping words, not one by one.
bool SameChars(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) {
    std::uint64_t a1, a2, b1, b2;
    std::memcpy(&a1, a.data(), 8);
    std::memcpy(&b1, b.data(), 8);
    std::memcpy(&a2, a.data() + n - 8, 8);
    std::memcpy(&b2, b.data() + n - 8, 8);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  return a == b;
}

// label is one of this file's literals: the same pointer, the same text.
void ShowSpeedCells(std::string_view label) {
  Keep(g_speed.kept, label.data() != g_speed.shown, SpeedPanelAnchor.Col + 1, SpeedPanelAnchor.Row + 1, 0,
       7, label);
  g_speed.shown = label.data();
}

int Digit(const Text& t, std::size_t i) {
  return i < t.size() && t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1;
}

}  // namespace

Text RightAlign(std::string_view value, std::string_view pad, bool dollar) {
  const std::size_t len = value.size() + (dollar ? 1 : 0);
  Text t;
  if (len >= 1 && len <= 11 && pad.size() > len - 1) t = pad.substr(len - 1);
  if (dollar) t += '$';
  t += value;
  return t;
}

// A new drawing every week: always written.
void ShowDrawing() {
  WriteValue(g_drawing_kept, true, DrawingPanelAnchor, 5, 0, U8(PanelValueFg), Game.DrawnText);
}

void ShowMatchCounts() {
  auto& m = g_matches;
  bool changed = m.three.Update(Game.ThreeMatches, [](std::int64_t v) { return Grouped(v, 4, false); });
  changed |= m.four.Update(Game.FourMatches, [](std::int64_t v) { return Plain(v, 4); });
  changed |= m.five.Update(Game.FiveMatches, [](std::int64_t v) { return Plain(v, 5); });
  changed |= m.six.Update(Game.SixMatches, [](std::int64_t v) { return Plain(v, 4); });
  if (changed) {
    m.line = m.three.text;
    m.line += m.four.text;
    m.line += m.five.text;
    m.line += m.six.text;
  }
  WriteValue(m.kept, changed, MatchesPanelAnchor, 10, 1, U8(PanelValueFg), m.line);
}

// The weeks, then the years straight after them: the same cells as one line
// of both, but the years, which change once in 52 weeks, are seldom written.
void ShowWeeksYears() {
  auto& w = g_weeks_years;
  const bool weeks = w.weeks.Update(Game.Weeks, [](std::int64_t v) { return Plain(v, 4); });
  const bool years = w.years.Update(Game.Years, [](std::int64_t v) { return Grouped(v, 10, false); });
  WriteValue(w.weeks_kept, weeks, WeeksPanelAnchor, 0, 1, U8(PanelValueFg), w.weeks.text);
  WriteValue(w.years_kept, years, WeeksPanelAnchor, static_cast<int>(w.weeks.text.size()), 1,
             U8(PanelValueFg), w.years.text);
}

void ShowBucksWon() {
  const bool changed =
      g_won.Update(Game.BucksWon, [](std::int64_t v) { return Grouped(v, 10, true); });
  WriteValue(g_won_kept, changed, WonPanelAnchor, 0, 1, U8(PanelValueFg), g_won.text);
}

void ShowBucksSpent() {
  const bool changed =
      g_spent.Update(Game.BucksSpent, [](std::int64_t v) { return Grouped(v, 12, true); });
  WriteValue(g_spent_kept, changed, SpentPanelAnchor, 0, 1, 12, g_spent.text);
}

void ShowGamesPlayed() {
  const bool changed =
      g_games.Update(Game.GamesPlayed, [](std::int64_t v) { return Grouped(v, 5, false); });
  Keep(g_games_kept, changed, 67, 19, 15, 0, g_games.text);
}

void ShowSpeedLabel() {
  std::string_view label;
  switch (Game.SpeedDelay) {
    case 6000: label = " Slowest "; break;
    case 4000: label = "   Slow  "; break;
    case 2000: label = "   Fast  "; break;
    case 0: label = " Fastest "; break;
    default: return;
  }
  ShowSpeedCells(label);
}

// One column shorter than the speed labels: their last column, a blank, stays.
void ShowPausedLabel() {
  ShowSpeedCells(std::string_view(" Paused "));
}

void ShowJackpot() {
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row), 14, 1, "  *  Jack Pot  *  ");
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row + 1), 14, 1, "  * GAME OVER! *  ");
}

void ShowTimeLine(std::string_view label, std::uint8_t col) {
  auto& t = g_time;
  Clock* clock = CurrentPlatform().clock;
  const std::int64_t now = clock ? clock->CoarseNowUs() : 0;
  if (!t.valid || clock != t.clock || now < t.read_us || now >= t.until_us) {
    const Text full = TimeOfDayText();  // HH:MM:SS:hh
    t.hhmm = full.view().substr(0, 5);
    t.line_stale = true;
    const int h1 = Digit(full, 9), h2 = Digit(full, 10);
    // Without readable hundredths, read the clock again next time.
    const int left = h1 < 0 || h2 < 0 ? 0 : 100 - (h1 * 10 + h2);
    t.clock = clock;
    t.read_us = now;
    t.until_us = now + std::int64_t{left} * 10'000;
    t.valid = left > 0;
  }
  const bool changed = t.line_stale || !SameChars(t.label, label);
  if (changed) {
    t.label = label;
    t.line = t.label;
    t.line += t.hhmm;
    t.line_stale = false;
  }
  // One record for every label and column: a line at another column is a
  // change of place, and the lines never meet another display's cells.
  Keep(t.kept, changed, col, 23, 7, 0, t.line);
}

}  // namespace kelbo
