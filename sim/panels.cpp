#include "sim/panels.h"

#include <algorithm>

#include "screenlib/format.h"
#include "toolkit/core/number_text.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "game/game_state.h"
#include "toolkit/field.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

constexpr std::string_view kBlanks =
    "                                                                                ";
std::string_view Blanks(std::size_t n) { return kBlanks.substr(0, n < 80 ? n : 80); }

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// The columns a figure has covered since its panel was last drawn or
// cleared: when a narrower figure follows, the rest is blanked, so that no
// digit of the wider one survives beside it. The blanks take the colours the
// line had under the first figure written on it, so that a column covered
// and blanked again is as it was before.
struct Covered {
  bool survives_clear = false;  // the games line, which ClearPanels leaves
  std::uint32_t drawn = 0, cleared = 0;
  int first = 0, last = -1;
  std::uint8_t ground = 0;
};

void WriteFigure(Covered& c, std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view text) {
  const int first = x, last = x + static_cast<int>(text.size()) - 1;
  if (c.drawn != MainScreenDrawings || (!c.survives_clear && c.cleared != PanelClearings)) {
    c.drawn = MainScreenDrawings;
    c.cleared = PanelClearings;
    c.last = c.first - 1;
  }
  if (c.first > c.last) c.ground = Screen().At(x, y).attr;
  if (c.first <= c.last && (c.first < first || c.last > last)) {
    if (c.first < first) {
      const int to = std::min(c.last, first - 1);
      PutTextAttr(U8(c.first), y, c.ground, Blanks(static_cast<std::size_t>(to - c.first + 1)));
    }
    if (c.last > last) {
      const int from = std::max(last + 1, c.first);
      PutTextAttr(U8(from), y, c.ground, Blanks(static_cast<std::size_t>(c.last - from + 1)));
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

// What each figure's line remembers between writes.
struct PanelLines {
  Covered matches, weeks, years, won, spent;
  Covered games{true};
};

PanelLines g_lines;

// A figure placed by its rule from the anchor's column.
void WritePlaced(Covered& c, const FieldRule& rule, std::int64_t v, bool dollar, int anchor_col, int row,
                 std::uint8_t attr) {
  Text t;
  const int col = PlaceFigure(rule, v, GroupThousands(v), dollar, t);
  WriteFigure(c, U8(anchor_col + col), U8(row), attr, t);
}

void WriteSpeedCells(std::string_view label) {
  WriteText(U8(SpeedPanelAnchor.Col + 1), U8(SpeedPanelAnchor.Row + 1), 0, 7, label);
}

std::uint8_t ValueAttr() { return ColorAttr(U8(PanelValueFg), U8(PanelValueBg)); }

}  // namespace

void ResetPanels() { g_lines = PanelLines{}; }

Text RightAlign(std::string_view value, std::string_view pad, bool dollar) {
  const std::size_t len = value.size() + (dollar ? 1 : 0);
  Text t;
  if (len >= 1 && len <= 11 && pad.size() > len - 1) t = pad.substr(len - 1);
  if (dollar) t += '$';
  t += value;
  return t;
}

void ShowDrawing() {
  WriteText(U8(DrawingPanelAnchor.Col + 5), U8(DrawingPanelAnchor.Row), U8(PanelValueFg), U8(PanelValueBg),
            Game.DrawnText);
}

void ShowMatchCounts() {
  const std::int64_t values[4] = {Game.ThreeMatches, Game.FourMatches, Game.FiveMatches, Game.SixMatches};
  const Text texts[4] = {GroupThousands(values[0]), IntToText(values[1]), IntToText(values[2]),
                         IntToText(values[3])};
  Text line;
  const int col = PlaceMatchRow(texts, values, line);
  WriteFigure(g_lines.matches, U8(col), U8(MatchesPanelAnchor.Row + 1), ValueAttr(), line);
}

void ShowWeeksYears() {
  const ScreenAnchor& a = WeeksPanelAnchor;
  WriteFigure(g_lines.weeks, U8(a.Col), U8(a.Row + 1), ValueAttr(), RightAlign(IntToText(Game.Weeks), Blanks(4), false));
  WritePlaced(g_lines.years, kYearsRule, Game.Years, false, a.Col, a.Row + 1, ValueAttr());
}

void ShowBucksWon() {
  WritePlaced(g_lines.won, kWonRule, Game.BucksWon, true, WonPanelAnchor.Col, WonPanelAnchor.Row + 1, ValueAttr());
}

void ShowBucksSpent() {
  WritePlaced(g_lines.spent, kSpentRule, Game.BucksSpent, true, SpentPanelAnchor.Col, SpentPanelAnchor.Row + 1,
              ColorAttr(12, U8(PanelValueBg)));
}

// At a fixed place, column 67 of row 19, whatever the games box's anchor.
void ShowGamesPlayed() { WritePlaced(g_lines.games, kGamesRule, Game.GamesPlayed, false, 67, 19, ColorAttr(15, 0)); }

void ShowSpeedLabel() {
  switch (Game.SpeedDelay) {
    case 6000: WriteSpeedCells(" Slowest "); break;
    case 4000: WriteSpeedCells("   Slow  "); break;
    case 2000: WriteSpeedCells("   Fast  "); break;
    case 0: WriteSpeedCells(" Fastest "); break;
    default: break;
  }
}

// One column shorter than the speed labels: their last column, a blank, stays.
void ShowPausedLabel() { WriteSpeedCells(" Paused "); }

void ShowJackpot() {
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row), 14, 1, "  *  Jack Pot  *  ");
  WriteText(U8(WonPanelAnchor.Col), U8(WonPanelAnchor.Row + 1), 14, 1, "  * GAME OVER! *  ");
}

void ShowTimeLine(std::string_view label, std::uint8_t col) {
  Text line(label);
  line += TimeOfDayText().view().substr(0, 5);
  WriteText(col, 23, 7, 0, line);
}

}  // namespace kelbo
