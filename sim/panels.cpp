#include "sim/panels.h"

#include <algorithm>
#include <array>
#include <limits>

#include "screenlib/format.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "sim/game_state.h"
#include "toolkit/field.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

// These run after every week, tens of millions of times a second at full
// speed, while the terminal shows at most 60 frames a second. So a display
// only keeps its values (and the clock's reading) and marks the screen
// behind; the toolkit has them written, in the order they were made, before
// anything reads the screen or writes over it.

constexpr std::string_view kBlanks =
    "                                                                                ";
std::string_view Blanks(std::size_t n) { return kBlanks.substr(0, n < 80 ? n : 80); }

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// The columns a figure has covered since its panel was last drawn or
// cleared: when a narrower figure follows, the rest is blanked, so that no
// digit of the wider one survives beside it.
struct Covered {
  bool survives_clear = false;  // the games line, which ClearPanels leaves
  std::uint8_t blank_attr = 0;  // 0: the panels' label colours, as ClearPanels blanks
  std::uint32_t drawn = 0, cleared = 0;
  int first = 0, last = -1;
};

void WriteFigure(Covered& c, std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view text) {
  const int first = x, last = x + static_cast<int>(text.size()) - 1;
  if (c.drawn != MainScreenDrawings || (!c.survives_clear && c.cleared != PanelClearings)) {
    c.drawn = MainScreenDrawings;
    c.cleared = PanelClearings;
    c.last = c.first - 1;
  }
  if (c.first <= c.last && (c.first < first || c.last > last)) {
    const std::uint8_t blank = c.blank_attr ? c.blank_attr : ColorAttr(U8(PanelLabelFg), U8(PanelLabelBg));
    if (c.first < first) {
      const int to = std::min(c.last, first - 1);
      PutTextAttr(U8(c.first), y, blank, Blanks(static_cast<std::size_t>(to - c.first + 1)));
    }
    if (c.last > last) {
      const int from = std::max(last + 1, c.first);
      PutTextAttr(U8(from), y, blank, Blanks(static_cast<std::size_t>(c.last - from + 1)));
    }
  }
  c.first = first;
  c.last = last;
  PutTextAttr(x, y, attr, text.substr(0, 80));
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

// The match row between the panel's frames (one blank column kept inside
// each): each figure right-aligned under its label, moved right just enough
// to keep a blank after its left neighbour, and the row pulled left where it
// would pass the frame. When even that cannot fit, Four, then Five (then
// Three and Six), are shortened. Returns the first column of line.
int PlaceMatchRow(const Text (&texts)[4], const std::int64_t (&values)[4], Text& line) {
  const int a = MatchesPanelAnchor.Col;
  const int lo = a, hi = a + 33;
  const int edges[4] = {a + 14, a + 19, a + 25, a + 30};
  Text t[4];
  int len[4], width = 3;
  for (int i = 0; i < 4; ++i) {
    t[i] = texts[i];
    len[i] = static_cast<int>(t[i].size());
    width += len[i];
  }
  for (int i : {1, 2, 0, 3}) {
    if (width <= hi - lo + 1) break;
    t[i] = Shortened(values[i], false);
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

// The values over which a figure's text keeps its width, and so its columns:
// a held figure may give way to a later value only within them. Every text
// here (grouped, plain or shortened) has a width fixed by its number of
// decimal digits.
struct Span {
  std::int64_t lo = 0, hi = 0;  // lo <= v < hi; empty: nothing fits
  bool Holds(std::int64_t v) const {
    return static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo) <
           static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  }
};

Span DigitSpan(std::int64_t v) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (v < 0 || v == kMax) return {v, v};
  std::int64_t lo = 0, hi = 10;
  while (v >= hi) {
    lo = hi;
    hi = hi <= kMax / 10 ? hi * 10 : kMax;
  }
  return {lo, hi};
}

// The weeks are right-aligned in five columns for every value of a year.
Span WeeksSpan(std::int64_t v) { return v >= 0 && v < 10'000 ? Span{0, 10'000} : DigitSpan(v); }

struct Figure {
  std::int64_t value = 0;
  Span span;
};

enum Display : std::size_t { kDrawing, kMatches, kWeeks, kYears, kWon, kSpent, kGames, kSpeed, kTime, kDisplays };

// Every display's held values and what it remembers between writes.
struct PanelDisplays {
  bool deferred = true;
  // The displays waiting to be written: a flag each, so that marking one
  // need not wait for the mark of another.
  std::array<bool, kDisplays> held{};

  // The drawing: its numbers while its text is not spelled out, else the text.
  NumberMask drawing_numbers = 0;
  Text drawing_text;
  Figure three, four, five, six, weeks, years, won, spent, games;
  Covered matches_covered, weeks_covered, years_covered, won_covered, spent_covered;
  // The games box's inside is blue on black.
  Covered games_covered{true, 0x01};

  // The speed and paused labels share their cells: the speed label last
  // held (a literal of this file), and whether " Paused " came after it.
  std::string_view speed;
  bool paused = false;

  // The time line held, and the HH:MM of the time of day, read again once
  // the clock's second is over.
  struct {
    std::string_view label;  // a literal: it outlives the hold
    std::uint8_t col = 0;
    Clock* clock = nullptr;
    bool valid = false;
    std::int64_t read_us = 0, until_us = 0;
    Text hhmm;
  } time;
};

PanelDisplays g_panels;

void CatchUpPanels(bool write);

// Marks a display held; written at once when not deferred.
inline void Hold(Display display) {
  g_panels.held[display] = true;
  HoldScreenWrites(&CatchUpPanels);
  if (!g_panels.deferred) CatchUpScreen();
}

// A held write gives way to a later one of the same display only where the
// later one covers exactly its cells; otherwise it goes to the screen first.
inline void HoldFigure(Figure& f, std::int64_t v, Display display, Span (*span)(std::int64_t)) {
  if (!f.span.Holds(v)) {
    if (g_panels.held[display]) CatchUpScreen();
    f.span = span(v);
  }
  f.value = v;
  Hold(display);
}

void WriteDrawing() {
  const auto& p = g_panels;
  const Text text = p.drawing_numbers != 0 ? DrawnTextOf(p.drawing_numbers) : p.drawing_text;
  WriteText(U8(DrawingPanelAnchor.Col + 5), U8(DrawingPanelAnchor.Row), U8(PanelValueFg),
            U8(PanelValueBg), text);
}

void WriteMatchCounts() {
  auto& p = g_panels;
  const std::int64_t values[4] = {p.three.value, p.four.value, p.five.value, p.six.value};
  const Text texts[4] = {GroupThousands(values[0]), IntToText(values[1]), IntToText(values[2]),
                         IntToText(values[3])};
  Text line;
  const int col = PlaceMatchRow(texts, values, line);
  WriteFigure(p.matches_covered, U8(col), U8(MatchesPanelAnchor.Row + 1),
              ColorAttr(U8(PanelValueFg), U8(PanelValueBg)), line);
}

void WriteWeeks() {
  const ScreenAnchor& a = WeeksPanelAnchor;
  WriteFigure(g_panels.weeks_covered, U8(a.Col), U8(a.Row + 1), ColorAttr(U8(PanelValueFg), U8(PanelValueBg)),
              RightAlign(IntToText(g_panels.weeks.value), Blanks(4), false));
}

// A figure placed by its rule from the anchor's column.
void WritePlaced(Covered& c, const FieldRule& rule, std::int64_t v, bool dollar, int anchor_col, int row,
                 std::uint8_t attr) {
  Text t;
  const int col = PlaceFigure(rule, v, GroupThousands(v), dollar, t);
  WriteFigure(c, U8(anchor_col + col), U8(row), attr, t);
}

void WriteTimeLine() {
  const auto& t = g_panels.time;
  WriteText(t.col, 23, 7, 0, Text(t.label) + t.hhmm);
}

void WriteSpeedCells(std::string_view label) {
  WriteText(U8(SpeedPanelAnchor.Col + 1), U8(SpeedPanelAnchor.Row + 1), 0, 7, label);
}

// The toolkit's hook: every held display written, or all forgotten.
void CatchUpPanels(bool write) {
  auto& p = g_panels;
  const std::array<bool, kDisplays> held = p.held;
  p.held = {};
  const std::string_view speed = p.speed;
  const bool paused = p.paused;
  p.speed = {};
  p.paused = false;
  if (!write) return;
  const std::uint8_t value_attr = ColorAttr(U8(PanelValueFg), U8(PanelValueBg));
  if (held[kDrawing]) WriteDrawing();
  if (held[kMatches]) WriteMatchCounts();
  if (held[kWeeks]) WriteWeeks();
  if (held[kYears])
    WritePlaced(p.years_covered, kYearsRule, p.years.value, false, WeeksPanelAnchor.Col,
                WeeksPanelAnchor.Row + 1, value_attr);
  if (held[kWon])
    WritePlaced(p.won_covered, kWonRule, p.won.value, true, WonPanelAnchor.Col, WonPanelAnchor.Row + 1,
                value_attr);
  if (held[kSpent])
    WritePlaced(p.spent_covered, kSpentRule, p.spent.value, true, SpentPanelAnchor.Col,
                SpentPanelAnchor.Row + 1, ColorAttr(12, U8(PanelValueBg)));
  // At a fixed place, column 67 of row 19, whatever the games box's anchor.
  if (held[kGames]) WritePlaced(p.games_covered, kGamesRule, p.games.value, false, 67, 19, ColorAttr(15, 0));
  if (!speed.empty()) WriteSpeedCells(speed);
  // One column shorter than the speed labels: their last column, a blank, stays.
  if (paused) WriteSpeedCells(" Paused ");
  if (held[kTime]) WriteTimeLine();
}

int Digit(const Text& t, std::size_t i) {
  return i < t.size() && t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1;
}

}  // namespace

void SetPanelsDeferred(bool deferred) {
  CatchUpScreen();
  g_panels.deferred = deferred;
}

bool PanelsDeferred() { return g_panels.deferred; }

bool FiguresKeepHeldWidths() {
  const auto& p = g_panels;
  return p.three.span.Holds(Game.ThreeMatches) && p.four.span.Holds(Game.FourMatches) &&
         p.five.span.Holds(Game.FiveMatches) && p.six.span.Holds(Game.SixMatches) &&
         p.won.span.Holds(Game.BucksWon) && p.weeks.span.Holds(Game.Weeks) &&
         p.years.span.Holds(Game.Years) && p.spent.span.Holds(Game.BucksSpent) &&
         p.games.span.Holds(Game.GamesPlayed);
}

std::uint64_t WeeksWithinHeldWidths() {
  const auto& p = g_panels;
  if (!FiguresKeepHeldWidths() || Game.Weeks < 0 || Game.Weeks >= 52) return 0;
  // Weeks before v, up by step a week, leaves the span f holds.
  const auto inside = [](const Figure& f, std::int64_t v, std::int64_t step) {
    return static_cast<std::uint64_t>(f.span.hi - 1 - v) / static_cast<std::uint64_t>(step);
  };
  std::uint64_t weeks = std::min(inside(p.games, Game.GamesPlayed, 1), inside(p.spent, Game.BucksSpent, 5));
  // The weeks keep their span all year; the years move at week 52.
  if (!p.years.span.Holds(Game.Years + 1)) weeks = std::min<std::uint64_t>(weeks, 51 - Game.Weeks);
  return weeks;
}

void ResetPanels() {
  if (screen_detail::g_held == &CatchUpPanels) HoldScreenWrites(nullptr);
  g_panels = PanelDisplays{};
}

Text RightAlign(std::string_view value, std::string_view pad, bool dollar) {
  const std::size_t len = value.size() + (dollar ? 1 : 0);
  Text t;
  if (len >= 1 && len <= 11 && pad.size() > len - 1) t = pad.substr(len - 1);
  if (dollar) t += '$';
  t += value;
  return t;
}

namespace {
// A drawing whose text is spelled out, maybe by hand.
[[gnu::noinline]] void HoldDrawnText() { g_panels.drawing_text = Game.Drawing().DrawnText; }
}  // namespace

// A new drawing every week: its six numbers are all it needs to keep.
void ShowDrawing() {
  g_panels.drawing_numbers = Game.UnspelledDrawing();
  if (g_panels.drawing_numbers == 0) HoldDrawnText();
  Hold(kDrawing);
}

void ShowMatchCounts() {
  auto& p = g_panels;
  if (!p.three.span.Holds(Game.ThreeMatches) || !p.four.span.Holds(Game.FourMatches) ||
      !p.five.span.Holds(Game.FiveMatches) || !p.six.span.Holds(Game.SixMatches)) {
    // The row places its four figures together: any new width may move them all.
    if (p.held[kMatches]) CatchUpScreen();
    p.three.span = DigitSpan(Game.ThreeMatches);
    p.four.span = DigitSpan(Game.FourMatches);
    p.five.span = DigitSpan(Game.FiveMatches);
    p.six.span = DigitSpan(Game.SixMatches);
  }
  p.three.value = Game.ThreeMatches;
  p.four.value = Game.FourMatches;
  p.five.value = Game.FiveMatches;
  p.six.value = Game.SixMatches;
  Hold(kMatches);
}

void ShowWeeksYears() {
  HoldFigure(g_panels.weeks, Game.Weeks, kWeeks, WeeksSpan);
  HoldFigure(g_panels.years, Game.Years, kYears, DigitSpan);
}

void ShowBucksWon() { HoldFigure(g_panels.won, Game.BucksWon, kWon, DigitSpan); }

void ShowBucksSpent() { HoldFigure(g_panels.spent, Game.BucksSpent, kSpent, DigitSpan); }

void ShowGamesPlayed() { HoldFigure(g_panels.games, Game.GamesPlayed, kGames, DigitSpan); }

void ShowSpeedLabel() {
  std::string_view label;
  switch (Game.SpeedDelay) {
    case 6000: label = " Slowest "; break;
    case 4000: label = "   Slow  "; break;
    case 2000: label = "   Fast  "; break;
    case 0: label = " Fastest "; break;
    default: return;
  }
  // All nine cells: whatever was held there before is covered.
  g_panels.speed = label;
  g_panels.paused = false;
  Hold(kSpeed);
}

void ShowPausedLabel() {
  g_panels.paused = true;
  Hold(kSpeed);
}

void ShowJackpot() {
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row), 14, 1, "  *  Jack Pot  *  ");
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row + 1), 14, 1, "  * GAME OVER! *  ");
}

namespace {
// The time of day read again: once a second, so out of the way of the
// weekly road and its registers.
[[gnu::noinline]] void ReadTimeOfDay(Clock* clock, std::int64_t now) {
  auto& t = g_panels.time;
  const Text full = TimeOfDayText();  // HH:MM:SS:hh
  t.hhmm = full.view().substr(0, 5);
  const int h1 = Digit(full, 9), h2 = Digit(full, 10);
  // Without readable hundredths, read the clock again next time.
  const int left = h1 < 0 || h2 < 0 ? 0 : 100 - (h1 * 10 + h2);
  t.clock = clock;
  t.read_us = now;
  t.until_us = now + std::int64_t{left} * 10'000;
  t.valid = left > 0;
}
}  // namespace

namespace {
// Another line ("End Time " over "Time Now ") goes after the held one.
inline bool OtherTimeLine(std::string_view label, std::uint8_t col) {
  const auto& t = g_panels.time;
  return g_panels.held[kTime] && (col != t.col || label.size() != t.label.size());
}

// The HH:MM held is not known to be the time of day now.
inline bool TimeOfDayStale(Clock* clock, std::int64_t now) {
  const auto& t = g_panels.time;
  return !t.valid || clock != t.clock || now < t.read_us || now >= t.until_us;
}

// The time line's rare cases, out of the weekly road.
[[gnu::noinline]] void ShowTimeLineAnew(std::string_view label, std::uint8_t col, std::int64_t now) {
  auto& t = g_panels.time;
  if (OtherTimeLine(label, col)) CatchUpScreen();
  Clock* clock = CurrentPlatform().clock;
  if (TimeOfDayStale(clock, now)) ReadTimeOfDay(clock, now);
  t.label = label;
  t.col = col;
  Hold(kTime);
}
}  // namespace

bool TimeLineIdle(std::string_view label, std::uint8_t col) {
  return g_panels.held[kTime] && !OtherTimeLine(label, col) &&
         !TimeOfDayStale(CurrentPlatform().clock, keys_detail::g_coarse.us);
}

void ShowTimeLine(std::string_view label, std::uint8_t col) {
  auto& t = g_panels.time;
  const std::int64_t now = CoarseClockUs();
  // Every week: the same line, in the same second.
  if (OtherTimeLine(label, col) || TimeOfDayStale(CurrentPlatform().clock, now)) {
    ShowTimeLineAnew(label, col, now);
    return;
  }
  t.label = label;
  t.col = col;
  Hold(kTime);
}

}  // namespace kelbo
