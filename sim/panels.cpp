#include "sim/panels.h"

#include <algorithm>
#include <cstring>

#include "screenlib/format.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "sim/game_state.h"
#include "toolkit/field.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

// These run after every week, millions of times a second at full speed: each
// keeps the text of its last value and formats again only when the value
// changes. The cells are written on every call all the same, since other
// writes may have covered them.

constexpr std::string_view kBlanks =
    "                                                                                ";
std::string_view Blanks(std::size_t n) { return kBlanks.substr(0, n < 80 ? n : 80); }

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// Where a display last wrote, and the model's write count just after it.
// Most weeks most figures stay as they were: while no other write has come
// since, the same text is not written again. The displays written this way
// never share a cell, so their own writes go uncounted.
struct Kept {
  bool valid = false;
  std::uint64_t writes = 0;
  std::uint8_t x = 0, y = 0, attr = 0;
};

// The columns a figure has covered since its panel was last drawn or
// cleared: when a narrower figure follows, the rest is blanked, so that no
// digit of the wider one survives beside it.
struct Covered {
  bool survives_clear = false;  // the games line, which ClearPanels leaves
  std::uint8_t blank_attr = 0;  // 0: the panels' label colours, as ClearPanels blanks
  std::uint32_t drawn = 0, cleared = 0;
  int first = 0, last = -1;
};

void KeepWriting(Kept& k, Covered* c, std::uint8_t x, std::uint8_t y, std::uint8_t attr,
                 std::string_view text) {
  const int first = x, last = x + static_cast<int>(text.size()) - 1;
  if (c) {
    if (c->drawn != MainScreenDrawings || (!c->survives_clear && c->cleared != PanelClearings)) {
      c->drawn = MainScreenDrawings;
      c->cleared = PanelClearings;
      c->last = c->first - 1;
    }
    if (c->first <= c->last && (c->first < first || c->last > last)) {
      const std::uint8_t blank =
          c->blank_attr ? c->blank_attr : ColorAttr(U8(PanelLabelFg), U8(PanelLabelBg));
      if (c->first < first) {
        const int to = std::min(c->last, first - 1);
        PutTextAttrUncounted(U8(c->first), y, blank,
                             Blanks(static_cast<std::size_t>(to - c->first + 1)));
      }
      if (c->last > last) {
        const int from = std::max(last + 1, c->first);
        PutTextAttrUncounted(U8(from), y, blank,
                             Blanks(static_cast<std::size_t>(c->last - from + 1)));
      }
    }
    c->first = first;
    c->last = last;
  }
  PutTextAttrUncounted(x, y, attr, text.substr(0, 80));
  k = Kept{true, ScreenWrites(), x, y, attr};
}

// WriteText of a display; changed says whether its text differs from the one
// it wrote last. The check inline, the write out of the way: most calls are
// skipped.
inline void Keep(Kept& k, bool changed, int col, int row, std::uint8_t fg, std::uint8_t bg,
                 std::string_view text, Covered* covered = nullptr) {
  const std::uint8_t x = U8(col), y = U8(row), attr = ColorAttr(fg, bg);
  if (!changed && k.valid && k.writes == ScreenWrites() && k.x == x && k.y == y && k.attr == attr)
    return;
  KeepWriting(k, covered, x, y, attr, text);
}

// Three digits and a unit for a figure too wide for its line. Cut, never
// rounded up: the figure never claims more than was counted.
Text Shortened(std::int64_t v, bool dollar) {
  struct Unit {
    std::uint64_t scale;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {1'000'000'000'000'000'000, "qn"}, {1'000'000'000'000'000, "qd"}, {1'000'000'000'000, "tn"},
      {1'000'000'000, "bn"},             {1'000'000, "M"},              {1'000, "k"}};
  const std::uint64_t u = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  Text t = v < 0 ? "-" : "";
  if (dollar) t += "$";
  for (const Unit& unit : kUnits) {
    if (u < unit.scale) continue;
    const std::uint64_t whole = u / unit.scale, hundredths = u % unit.scale / (unit.scale / 100);
    t += IntToText(static_cast<std::int64_t>(whole));
    if (whole < 10) {
      t += ".";
      t += static_cast<char>('0' + hundredths / 10);
      t += static_cast<char>('0' + hundredths % 10);
    } else if (whole < 100) {
      t += ".";
      t += static_cast<char>('0' + hundredths / 10);
    }
    t += unit.name;
    return t;
  }
  t += IntToText(static_cast<std::int64_t>(u));
  return t;
}

// Where one figure goes on its panel line, in columns from the anchor. While
// it fits (fit characters, with a blank before them) it is right-aligned in
// width columns from at, as it always was; a wider one starts at grow_from and
// moves left as far as grow_min when it would pass grow_to; one wider still
// is shortened.
struct FieldRule {
  int at, width, fit, grow_from, grow_to, grow_min;
};

constexpr FieldRule kYearsRule{5, 11, 10, 6, 19, 6};         // columns 10-20, then 11-24
constexpr FieldRule kWonRule{0, 11, 11, 0, 18, 0};           // 58-68, then 58-76
constexpr FieldRule kSpentRule{0, 13, 13, 0, 20, 0};         // 31-43, then 31-51
constexpr FieldRule kGamesRule{0, 6, 6, 0, 9, -4};           // 67-72, then 67-76, then 63-76

// The figure's text placed by rule; returns its first column from the anchor.
int PlaceFigure(const FieldRule& rule, std::int64_t v, Text bare, bool dollar, Text& out) {
  Text t = dollar ? Text("$") : Text();
  t += bare;
  if (static_cast<int>(t.size()) > rule.grow_to - rule.grow_min + 1) t = Shortened(v, dollar);
  const int len = static_cast<int>(t.size());
  if (len <= rule.fit) {
    out = Blanks(static_cast<std::size_t>(rule.width - len));
    out += t;
    return rule.at;
  }
  out = t;
  int col = rule.grow_from;
  if (col + len - 1 > rule.grow_to) col = rule.grow_to - len + 1;
  return col;
}

// One figure of a panel: its last value, that value's placed text and the
// text's first column from the panel's anchor.
struct Figure {
  bool valid = false;
  std::int64_t value = 0;
  Text text;
  int col = 0;

  // True when the text changed.
  template <typename Place>
  bool Update(std::int64_t v, Place place) {
    if (valid && v == value) return false;
    // Most weeks a count only moves on by a few: the digits take the step
    // in place, unless it would make the figure longer (and so perhaps move).
    if (valid && value >= 0 && v > value && v - value < 10 && StepDigits(v - value)) {
      value = v;
      return true;
    }
    valid = true;
    value = v;
    col = place(v, text);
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

// The bare figures of the match row; the row places them together.
int GroupedBare(std::int64_t v, Text& out) {
  out = GroupThousands(v);
  return 0;
}
int PlainBare(std::int64_t v, Text& out) {
  out = IntToText(v);
  return 0;
}

// The match row between the panel's frames (one blank column kept inside
// each): each figure right-aligned under its label, moved right just enough
// to keep a blank after its left neighbour, and the row pulled left where it
// would pass the frame. When even that cannot fit, Four, then Five (then
// Three and Six), are shortened. Returns the first column of line.
int PlaceMatchRow(const Figure* const figures[4], Text& line) {
  const int a = MatchesPanelAnchor.Col;
  const int lo = a, hi = a + 33;
  const int edges[4] = {a + 14, a + 19, a + 25, a + 30};
  Text t[4];
  int len[4], width = 3;
  for (int i = 0; i < 4; ++i) {
    t[i] = figures[i]->text;
    len[i] = static_cast<int>(t[i].size());
    width += len[i];
  }
  for (int i : {1, 2, 0, 3}) {
    if (width <= hi - lo + 1) break;
    t[i] = Shortened(figures[i]->value, false);
    width += static_cast<int>(t[i].size()) - len[i];
    len[i] = static_cast<int>(t[i].size());
  }
  int end[4];
  for (int i = 0; i < 4; ++i)
    end[i] = std::max(edges[i], (i == 0 ? lo - 1 : end[i - 1] + 1) + len[i]);
  end[3] = std::min(end[3], hi);
  for (int i = 2; i >= 0; --i) end[i] = std::min(end[i], end[i + 1] - len[i + 1] - 1);
  const int first = std::max(lo, std::min(a + 10, end[0] - len[0] + 1));
  const int last = std::min(hi, std::max(edges[3], end[3]));
  line = Blanks(static_cast<std::size_t>(last - first + 1));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < len[i]; ++j) {
      const int col = end[i] - len[i] + 1 + j;
      if (col >= first && col <= last)
        line[static_cast<std::size_t>(col - first)] = t[i][static_cast<std::size_t>(j)];
    }
  return first;
}

struct {
  Figure three, four, five, six;
  Text line;
  int col = 0;
  Kept kept;
  Covered covered;
} g_matches;

struct {
  Figure weeks, years;
  Kept weeks_kept, years_kept;
  Covered weeks_covered, years_covered;
} g_weeks_years;

Figure g_won, g_spent, g_games;
Kept g_drawing_kept, g_won_kept, g_spent_kept, g_games_kept;
// The games box's inside is blue on black.
constexpr Covered kGamesCovered{true, 0x01};
Covered g_won_covered, g_spent_covered, g_games_covered = kGamesCovered;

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
  Keep(g_drawing_kept, true, DrawingPanelAnchor.Col + 5, DrawingPanelAnchor.Row, U8(PanelValueFg),
       U8(PanelValueBg), Game.DrawnText);
}

void ShowMatchCounts() {
  auto& m = g_matches;
  bool changed = m.three.Update(Game.ThreeMatches, GroupedBare);
  changed |= m.four.Update(Game.FourMatches, PlainBare);
  changed |= m.five.Update(Game.FiveMatches, PlainBare);
  changed |= m.six.Update(Game.SixMatches, PlainBare);
  if (changed) {
    const Figure* const figures[4] = {&m.three, &m.four, &m.five, &m.six};
    m.col = PlaceMatchRow(figures, m.line);
  }
  Keep(m.kept, changed, m.col, MatchesPanelAnchor.Row + 1, U8(PanelValueFg), U8(PanelValueBg),
       m.line, &m.covered);
}

// The weeks, then the years straight after them: the years, which change
// once in 52 weeks, are seldom written.
void ShowWeeksYears() {
  auto& w = g_weeks_years;
  const ScreenAnchor& a = WeeksPanelAnchor;
  const bool weeks = w.weeks.Update(Game.Weeks, [](std::int64_t v, Text& out) {
    out = RightAlign(IntToText(v), Blanks(4), false);
    return 0;
  });
  const bool years = w.years.Update(Game.Years, [](std::int64_t v, Text& out) {
    return PlaceFigure(kYearsRule, v, GroupThousands(v), false, out);
  });
  Keep(w.weeks_kept, weeks, a.Col, a.Row + 1, U8(PanelValueFg), U8(PanelValueBg), w.weeks.text,
       &w.weeks_covered);
  Keep(w.years_kept, years, a.Col + w.years.col, a.Row + 1, U8(PanelValueFg), U8(PanelValueBg),
       w.years.text, &w.years_covered);
}

void ShowBucksWon() {
  const bool changed = g_won.Update(Game.BucksWon, [](std::int64_t v, Text& out) {
    return PlaceFigure(kWonRule, v, GroupThousands(v), true, out);
  });
  Keep(g_won_kept, changed, WonPanelAnchor.Col + g_won.col, WonPanelAnchor.Row + 1,
       U8(PanelValueFg), U8(PanelValueBg), g_won.text, &g_won_covered);
}

void ShowBucksSpent() {
  const bool changed = g_spent.Update(Game.BucksSpent, [](std::int64_t v, Text& out) {
    return PlaceFigure(kSpentRule, v, GroupThousands(v), true, out);
  });
  Keep(g_spent_kept, changed, SpentPanelAnchor.Col + g_spent.col, SpentPanelAnchor.Row + 1, 12,
       U8(PanelValueBg), g_spent.text, &g_spent_covered);
}

// At a fixed place, column 67 of row 19, whatever the games box's anchor.
void ShowGamesPlayed() {
  const bool changed = g_games.Update(Game.GamesPlayed, [](std::int64_t v, Text& out) {
    return PlaceFigure(kGamesRule, v, GroupThousands(v), false, out);
  });
  Keep(g_games_kept, changed, 67 + g_games.col, 19, 15, 0, g_games.text, &g_games_covered);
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

void ResetPanels() {
  g_matches = {};
  g_weeks_years = {};
  g_won = g_spent = g_games = Figure{};
  g_drawing_kept = g_won_kept = g_spent_kept = g_games_kept = Kept{};
  g_won_covered = g_spent_covered = Covered{};
  g_games_covered = kGamesCovered;
  g_speed = {};
  g_time = {};
}

}  // namespace kelbo
