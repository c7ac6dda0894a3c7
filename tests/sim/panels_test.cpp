#include "sim/panels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "game/game_state.h"
#include "sim/program_state.h"
#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::FakePlatform;
using testing::RowText;

std::string Cells(int col, int row, std::size_t n) {
  return RowText(row).substr(static_cast<std::size_t>(col - 1), n);
}

// The first column from col on whose attribute is not attr, or 0.
int OtherAttr(int col, int row, std::size_t n, std::uint8_t attr) {
  for (int c = col; c < col + static_cast<int>(n); ++c)
    if (Screen().At(c, row).attr != attr) return c;
  return 0;
}

std::string Sp(std::size_t n) { return std::string(n, ' '); }

TEST(RightAlignTest, PadsUpToElevenCharactersAndNoLonger) {
  struct Case {
    std::string value, pad;
    bool dollar;
    std::string want;
  };
  const Case cases[] = {
      {"0", Sp(10), true, Sp(9) + "$0"},
      {"5", Sp(12), true, Sp(11) + "$5"},
      {"7", Sp(4), false, Sp(4) + "7"},
      {"12,000", Sp(4), false, "12,000"},            // pad shorter than L - 1
      {"1234", Sp(4), false, " 1234"},
      {"", Sp(4), false, ""},                         // nothing to align
      {"", Sp(4), true, Sp(4) + "$"},                 // the dollar alone is one character
      {"12345678901", Sp(12), false, "  12345678901"},  // eleven: still padded
      {"123456789012", Sp(13), false, "123456789012"},  // twelve: never padded
      {"1,234,567,890", Sp(12), true, "$1,234,567,890"},
      {"9", "abcd", false, "abcd9"},                  // the pad's own characters
      {"99", "abcd", false, "bcd99"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RightAlign(c.value, c.pad, c.dollar).str(), c.want)
        << "value '" << c.value << "' pad " << c.pad.size();
}

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(fp.platform());
    DrawMainScreen();
  }
  FakePlatform fp;
};

// One display after setting the game state: the cells it covers and their colours.
TEST_F(PanelsTest, DisplaysWriteTheirTextAtTheirPlaceInTheirColours) {
  struct Case {
    const char* name;
    std::function<void()> show;
    int col, row;
    std::string want;
    std::uint8_t attr;
    std::size_t attr_cols = 0;  // columns in attr from col; 0: all of want
  };
  const std::vector<Case> cases = {
      {"won 0", [] { Game.BucksWon = 0; ShowBucksWon(); }, 58, 5, Sp(9) + "$0", 0x0F},
      {"won 1,234,565", [] { Game.BucksWon = 1'234'565; ShowBucksWon(); }, 58, 5, " $1,234,565",
       0x0F},
      {"spent 5", [] { Game.BucksSpent = 5; ShowBucksSpent(); }, 31, 5, Sp(11) + "$5", 0x0C},
      {"spent past 2^31", [] { Game.BucksSpent = 5'000'000'000'005; ShowBucksSpent(); }, 31, 5,
       "$5,000,000,000,005", 0x0C},
      {"matches all 0", [] { ShowMatchCounts(); }, 33, 20,
       Sp(4) + "0" + Sp(4) + "0" + Sp(5) + "0" + Sp(4) + "0", 0x0F},
      {"three 12000 grows left",
       [] {
         Game.ThreeMatches = 12000;
         ShowMatchCounts();
       },
       32, 20, "12,000" + Sp(4) + "0" + Sp(5) + "0" + Sp(4) + "0", 0x0F},
      {"four of four digits",
       [] {
         Game.FourMatches = 1234;
         Game.FiveMatches = 56;
         Game.SixMatches = 1;
         ShowMatchCounts();
       },
       33, 20, Sp(4) + "0" + " 1234" + Sp(4) + "56" + Sp(4) + "1", 0x0F},
      {"six alone changing",
       [] {
         ShowMatchCounts();
         Game.SixMatches = 2;
         ShowMatchCounts();
       },
       33, 20, Sp(4) + "0" + Sp(4) + "0" + Sp(5) + "0" + Sp(4) + "2", 0x0F},
      {"weeks 0 years 0", [] { ShowWeeksYears(); }, 5, 5, Sp(4) + "0" + Sp(10) + "0", 0x0F},
      {"weeks 51 years 1234",
       [] {
         Game.Weeks = 51;
         Game.Years = 1234;
         ShowWeeksYears();
       },
       5, 5, Sp(3) + "51" + Sp(6) + "1,234", 0x0F},
      {"years of eleven characters start a blank after the weeks",
       [] {
         Game.Years = 123'456'789;
         ShowWeeksYears();
       },
       5, 5, Sp(4) + "0" + " " + "123,456,789", 0x0F, 5},
      {"games 0", [] { ShowGamesPlayed(); }, 67, 19, Sp(5) + "0", 0x0F},
      {"games 12,345", [] { Game.GamesPlayed = 12'345; ShowGamesPlayed(); }, 67, 19, "12,345", 0x0F},
      {"games up to column 76", [] { Game.GamesPlayed = 1'234'567'890; ShowGamesPlayed(); }, 64,
       19, "1,234,567,890", 0x0F},
      {"games then grow left", [] { Game.GamesPlayed = 99'999'999'999; ShowGamesPlayed(); }, 63,
       19, "99,999,999,999", 0x0F},
      {"games shortened past 14 characters",
       [] { Game.GamesPlayed = 123'456'789'012'345; ShowGamesPlayed(); }, 67, 19,
       " 123tn", 0x0F},
      // Shortened in turn, Three last, and still inside the frames.
      {"match row at the counters' limits",
       [] {
         Game.ThreeMatches = Game.FourMatches = Game.FiveMatches = 9'000'000'000'000'000'000;
         ShowMatchCounts();
       },
       32, 20, "9.00qn 9.00qn 9.00qn 0", 0x0F},
      {"slowest", [] { Game.SpeedDelay = 6000; ShowSpeedLabel(); }, 7, 19, " Slowest ", 0x70},
      {"slow", [] { Game.SpeedDelay = 4000; ShowSpeedLabel(); }, 7, 19, "   Slow  ", 0x70},
      {"fast", [] { Game.SpeedDelay = 2000; ShowSpeedLabel(); }, 7, 19, "   Fast  ", 0x70},
      {"fastest", [] { Game.SpeedDelay = 0; ShowSpeedLabel(); }, 7, 19, " Fastest ", 0x70},
      {"no label for another delay", [] { Game.SpeedDelay = 1000; ShowSpeedLabel(); }, 7, 19,
       Sp(9), 0x70},
      {"paused over slowest",
       [] {
         Game.SpeedDelay = 6000;
         ShowSpeedLabel();
         ShowPausedLabel();
       },
       7, 19, " Paused  ", 0x70},
      {"paused leaves the ninth column",
       [] {
         WriteText(15, 19, 4, 2, "X");
         ShowPausedLabel();
       },
       7, 19, " Paused X", 0x70, 8},
      {"jackpot first line", [] { ShowJackpot(); }, 58, 4, "  *  Jack Pot  *  ", 0x1E},
      {"jackpot second line", [] { ShowJackpot(); }, 58, 5, "  * GAME OVER! *  ", 0x1E},
      {"start time", [] { ShowTimeLine("Start Time ", 5); }, 5, 23, "Start Time 10:30", 0x07},
      {"end time over time now",
       [] {
         ShowTimeLine("Time Now ", 63);
         ShowTimeLine("End Time ", 57);
       },
       57, 23, "End Time 10:30 10:30", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game = GameState{};
    DrawMainScreen();
    c.show();
    EXPECT_EQ(Cells(c.col, c.row, c.want.size()), c.want);
    EXPECT_EQ(OtherAttr(c.col, c.row, c.attr_cols ? c.attr_cols : c.want.size(), c.attr), 0);
  }
}

// The figures of every panel set to one value, or to what a run of so many
// weeks is expected to count.
struct Tallies {
  std::int64_t three, four, five, six, games, spent, won, years, weeks;
};
Tallies AllAt(std::int64_t v) { return {v, v, v, 1, v, v, v, v, 51}; }
Tallies AfterWeeks(std::int64_t w) {
  // Five sets a week: the chances of three, four and five matches.
  const auto per = [w](std::int64_t ways) {
    return static_cast<std::int64_t>(static_cast<long double>(w) * 5 * ways / 13'983'816);
  };
  const std::int64_t three = per(246'820), four = per(13'545), five = per(258);
  return {three, four, five, 0, w, 5 * w, 5 * three + 150 * four + 1000 * five, w / 52, w % 52};
}
void ShowTallies(const Tallies& t) {
  Game.ThreeMatches = t.three;
  Game.FourMatches = t.four;
  Game.FiveMatches = t.five;
  Game.SixMatches = static_cast<std::int16_t>(t.six);
  Game.GamesPlayed = t.games;
  Game.BucksSpent = t.spent;
  Game.BucksWon = t.won;
  Game.Years = t.years;
  Game.Weeks = static_cast<std::int16_t>(t.weeks);
  ShowMatchCounts();
  ShowWeeksYears();
  ShowBucksWon();
  ShowBucksSpent();
  ShowGamesPlayed();
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::string w;
  for (char c : s + " ") {
    if (c != ' ') {
      w += c;
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// At each digit and comma boundary every panel's figure is exact, stays
// inside its panel with a blank before it, and leaves the frames alone.
TEST_F(PanelsTest, FiguresAtEachBoundaryStayReadableInsideTheirPanels) {
  struct Boundary {
    const char* name;
    Tallies before, after;
    // The value rows inside their frames: row 5 columns 3-77, row 19
    // columns 62-77 and row 20 columns 21-57.
    std::string row5, row19, row20;
  };
  const std::int64_t k2to31 = std::int64_t{1} << 31, k2to32 = std::int64_t{1} << 32;
  // Frames: the panels' double sides with the backdrop and shadow between
  // them on row 5, the games box's single sides on row 19.
  const std::string kFrame = "\xBA", kGap = "\xBA\xB1\xB1\xB1\xBA", kBox = "\xB3";
  const std::vector<Boundary> cases = {
      {"9,999 to 10,000", AllAt(9'999), AllAt(10'000),
       kFrame + "    51     10,000    " + kGap +
           "       $10,000        " + kGap + "     $10,000        " + kFrame,
       kBox + "    10,000    " + kBox,
       kFrame + "          10,000 10000 10000   1   " + kFrame},
      {"99,999 to 100,000", AllAt(99'999), AllAt(100'000),
       kFrame + "    51    100,000    " + kGap +
           "      $100,000        " + kGap + "    $100,000        " + kFrame,
       kBox + "    100,000   " + kBox,
       kFrame + "         100,000 100000 100000 1   " + kFrame},
      {"9,999,999 to 10,000,000", AllAt(9'999'999), AllAt(10'000'000),
       kFrame + "    51 10,000,000    " + kGap +
           "   $10,000,000        " + kGap + " $10,000,000        " + kFrame,
       kBox + "    10,000,000" + kBox,
       kFrame + "     10,000,000 10000000 10000000 1" + kFrame},
      {"99,999,999 to 100,000,000", AllAt(99'999'999), AllAt(100'000'000),
       kFrame + "    51 100,000,000   " + kGap +
           "  $100,000,000        " + kGap + " $100,000,000       " + kFrame,
       kBox + "   100,000,000" + kBox,
       kFrame + "  100,000,000 100000000 100000000 1" + kFrame},
      {"2^31", AllAt(k2to31 - 1), AllAt(k2to31),
       kFrame + "    51 2,147,483,648 " + kGap +
           " $2,147,483,648       " + kGap + " $2,147,483,648     " + kFrame,
       kBox + " 2,147,483,648" + kBox,
       kFrame + "  2,147,483,648 2.14bn 2147483648 1" + kFrame},
      {"2^32", AllAt(k2to32 - 1), AllAt(k2to32),
       kFrame + "    51 4,294,967,296 " + kGap +
           " $4,294,967,296       " + kGap + " $4,294,967,296     " + kFrame,
       kBox + " 4,294,967,296" + kBox,
       kFrame + "  4,294,967,296 4.29bn 4294967296 1" + kFrame},
      {"10^11 weeks", AfterWeeks(99'999'999'999), AfterWeeks(100'000'000'000),
       kFrame + "     4 1,923,076,923 " + kGap +
           " $500,000,000,000     " + kGap + " $125,997,437,965   " + kFrame,
       kBox + "     100bn    " + kBox,
       kFrame + "  8,825,201,933 484309862 9224949 0" + kFrame},
      {"10^12 weeks", AfterWeeks(999'999'999'999), AfterWeeks(1'000'000'000'000),
       kFrame + "    40 19,230,769,230" + kGap +
           " $5,000,000,000,000   " + kGap + " $1,259,974,386,970 " + kFrame,
       kBox + "    1.00tn    " + kBox,
       kFrame + "  88,252,019,334 4.84bn 92249497 0 " + kFrame},
  };
  DrawMainScreen();
  const ScreenModel drawn = Screen();
  const auto inside = [](int col, int row) {
    switch (row) {
      case 5:
        return (col >= 4 && col <= 24) || (col >= 30 && col <= 51) || (col >= 57 && col <= 76);
      case 19: return col >= 63 && col <= 76;
      case 20: return col >= 22 && col <= 56;
      default: return false;
    }
  };
  for (const Boundary& b : cases) {
    SCOPED_TRACE(b.name);
    Game = GameState{};
    DrawMainScreen();
    for (const Tallies& t : {b.before, b.after}) {
      ShowTallies(t);
      // Nothing outside the value rows' insides changes: frames, shadows,
      // labels and the neighbouring boxes stay as drawn.
      for (int row = 2; row <= 22; ++row)
        for (int col = 1; col <= 80; ++col)
          if (!inside(col, row) && row != 14 && !(row == 19 && col >= 7 && col <= 15)) {
            ASSERT_EQ(Screen().At(col, row), drawn.At(col, row)) << "col " << col << " row " << row;
          }
      // A blank margin inside each frame, and a blank between two figures.
      EXPECT_EQ(Cells(22, 20, 1), " ");
      EXPECT_EQ(Words(Cells(22, 20, 35)).size(), 4u) << RowText(20);
      EXPECT_EQ(Words(Cells(4, 5, 21)).size(), 2u) << RowText(5);
      EXPECT_EQ(Cells(4, 5, 1) + Cells(30, 5, 1) + Cells(57, 5, 1), "   ");
      EXPECT_EQ(Words(Cells(63, 19, 14)).size(), 1u) << RowText(19);
    }
    EXPECT_EQ(Cells(3, 5, 75), b.row5);
    EXPECT_EQ(Cells(62, 19, 16), b.row19);
    EXPECT_EQ(Cells(21, 20, 37), b.row20);
  }
}

TEST_F(PanelsTest, DrawingShowsItsTwentyTwoCharactersFromColumnThirty) {
  fp.random.QueueNumbers({40, 3, 49, 12, 7, 25});
  DrawWeek();
  ShowDrawing();
  EXPECT_EQ(Cells(29, 14, 24), "  3   7  12  25  40  49 ");
  EXPECT_EQ(OtherAttr(30, 14, 22, 0x0F), 0);
}

// A narrower figure after a wider one, and a reset after wide figures, leave
// no character of the old ones: the columns they covered are blank again.
TEST_F(PanelsTest, ShorterFiguresLeaveNoOldCharacter) {
  const auto show = [] {
    ShowMatchCounts();
    ShowWeeksYears();
    ShowBucksWon();
    ShowBucksSpent();
    ShowGamesPlayed();
  };
  show();
  const ScreenModel early = Screen();
  struct Step {
    const char* name;
    std::function<void()> set;
  };
  const std::vector<Step> steps = {
      {"wide", [] {
         Game.ThreeMatches = 4'294'967'296;
         Game.FourMatches = 123'456'789;
         Game.FiveMatches = 12'345'678;
         Game.GamesPlayed = 99'999'999'999;
         Game.BucksSpent = 199'493'050;
         Game.BucksWon = 123'456'789'012;
         Game.Years = 12'345'678'901;
       }},
      {"narrower", [] {
         Game.ThreeMatches = 8'546;
         Game.FourMatches = 1'275;
         Game.FiveMatches = 12;
         Game.GamesPlayed = 8'546'275;
         Game.BucksSpent = 99'493'050;
         Game.BucksWon = 1'234;
         Game.Years = 1'234;
       }},
  };
  for (const Step& step : steps) {
    step.set();
    show();
  }
  EXPECT_EQ(Cells(22, 20, 35), Sp(11) + "8,546 1275    12    0   ");
  EXPECT_EQ(Cells(63, 19, 14), Sp(4) + "8,546,275" + Sp(1));
  EXPECT_EQ(Cells(30, 5, 22), Sp(2) + " $99,493,050" + Sp(8));
  EXPECT_EQ(Cells(57, 5, 20), Sp(6) + "$1,234" + Sp(8));
  EXPECT_EQ(Cells(4, 5, 21), Sp(5) + "0" + Sp(6) + "1,234" + Sp(4));
  // A reset brings back the very cells of the first week, colours included.
  ResetTallies();
  Game.GamesPlayed = 1;
  show();
  Game.GamesPlayed = 0;
  show();
  for (int row : {5, 19, 20})
    for (int col = 1; col <= 80; ++col)
      ASSERT_TRUE(Screen().At(col, row) == early.At(col, row)) << "col " << col << " row " << row;
  // The blanks behind the figures take the panels' inside colours.
  EXPECT_EQ(Screen().At(63, 19).attr, ColorAttr(1, 0));
  EXPECT_EQ(Screen().At(22, 5).attr, ColorAttr(9, 0));
  // A cleared panel is blank already: the next figures blank nothing more.
  Game.BucksSpent = 5'000'000'000'000;
  ShowBucksSpent();
  ClearPanels();
  Game.BucksSpent = 5;
  WriteText(45, 5, 4, 2, "x");
  ShowBucksSpent();
  EXPECT_EQ(Cells(45, 5, 1), "x");
}

// A figure whose value did not change is written again all the same: a
// pop-up or a cleared panel may have covered it.
TEST_F(PanelsTest, UnchangedFiguresAreRewrittenOverWhatCoveredThem) {
  Game.BucksWon = 160;
  Game.BucksSpent = 25;
  Game.ThreeMatches = 2;
  Game.Weeks = 5;
  Game.GamesPlayed = 5;
  const auto all = [] {
    ShowBucksWon();
    ShowBucksSpent();
    ShowMatchCounts();
    ShowWeeksYears();
    ShowGamesPlayed();
    ShowTimeLine("Time Now ", 63);
  };
  all();
  ShowSpeedLabel();
  const ScreenModel before = Screen();
  SaveScreen(3);
  // Whatever writes over the figures, the next week's displays put them back,
  // though none of the values changed.
  const std::vector<std::pair<const char*, std::function<void()>>> covers = {
      {"panels cleared", [] { ClearPanels(); ClearBox(1, 19, 80, 23, 4, 4); }},
      {"text over them", [] {
         for (int row : {5, 19, 20, 23}) PutText(1, static_cast<std::uint8_t>(row), 1, 2, std::string(80, 'x'));
       }},
      {"a filled area", [] { FillArea(1, 1, 80, 25, 3, 5, '#'); }},
      {"an older screen", [] {
         ClearScreen();
         SaveScreen(4);
         RestoreScreen(3);
         RestoreScreen(4);
       }},
      {"a frame", [] {
         for (int row : {5, 19, 20, 23})
           DrawFrame(1, static_cast<std::uint8_t>(row), 80, static_cast<std::uint8_t>(row + 1), 1, 2, 2);
       }},
      {"shaded cells", [] {
         for (std::int16_t col = 0; col < 80; ++col)
           for (int row : {4, 18, 19, 22}) ShadeCell(col, static_cast<std::int16_t>(row));
       }},
      {"cells set directly", [] {
         for (int col = 1; col <= 80; ++col)
           for (int row : {5, 19, 20, 23}) Screen().At(col, row) = Cell{'?', 0x4E};
       }},
  };
  struct Field {
    int col, row, width;
  };
  for (const auto& [what, cover] : covers) {
    cover();
    all();
    ShowSpeedLabel();
    for (const Field f : {Field{5, 5, 16}, Field{31, 5, 13}, Field{58, 5, 11}, Field{67, 19, 6},
                          Field{33, 20, 21}, Field{63, 23, 14}, Field{7, 19, 9}})
      for (int col = f.col; col < f.col + f.width; ++col)
        ASSERT_EQ(Screen().At(col, f.row), before.At(col, f.row))
            << what << ": col " << col << " row " << f.row;
  }
}

// Grouped by threes and right-aligned in width columns, built here on its own.
std::string Expected(std::int64_t v, std::size_t width, bool dollar) {
  std::string digits = std::to_string(v), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (dollar) out = "$" + out;
  return out.size() < width ? Sp(width - out.size()) + out : out;
}

// The cells inside a value line, with a figure right-aligned in its field
// while it fits, then from a fixed column growing as the panel allows.
std::string Games(std::int64_t v) {  // columns 63-76
  const std::string t = Expected(v, 0, false);
  if (t.size() <= 6) return Sp(4) + Expected(v, 6, false) + Sp(4);
  if (t.size() <= 10) return Sp(4) + t + Sp(10 - t.size());
  return Sp(14 - t.size()) + t;
}
std::string Spent(std::int64_t v) {  // columns 31-51
  const std::string t = Expected(v, 13, true);
  return t + Sp(21 - t.size());
}
std::string WeeksYears(std::int64_t weeks, std::int64_t years) {  // columns 5-24
  const std::string y = Expected(years, 0, false);
  return Expected(weeks, 5, false) +
         (y.size() <= 10 ? Expected(years, 11, false) + Sp(4) : " " + y + Sp(14 - y.size()));
}

// Week after week as the main loop counts, across carries past a comma, into
// a new digit or group (past 2^31 too), and back to short figures after a reset.
TEST_F(PanelsTest, FiguresCountedUpWeekByWeekReadAsFreshlyFormatted) {
  for (const std::int64_t start : {std::int64_t{0}, std::int64_t{990}, std::int64_t{1'990},
                                   std::int64_t{999'990}, std::int64_t{99'999'990},
                                   std::int64_t{9'990}, std::int64_t{12'399'990},
                                   std::int64_t{99'990}, std::int64_t{999'990},
                                   std::int64_t{2'147'483'590}, std::int64_t{9'999'999'990},
                                   std::int64_t{0}}) {
    ResetTallies();
    Game.GamesPlayed = start;
    Game.BucksSpent = 5 * start;
    Game.Weeks = static_cast<std::int16_t>(start % 52);
    Game.Years = start / 52 + 999;
    for (int week = 1; week <= 60; ++week) {
      CountWeek();
      ChargeWeek();
      ShowWeeksYears();
      ShowBucksSpent();
      ShowGamesPlayed();
      ASSERT_EQ(Cells(63, 19, 14), Games(Game.GamesPlayed)) << week;
      ASSERT_EQ(Cells(31, 5, 21), Spent(Game.BucksSpent)) << week;
      ASSERT_EQ(Cells(5, 5, 20), WeeksYears(Game.Weeks, Game.Years)) << week;
    }
  }
  Game.GamesPlayed = 99;
  ShowGamesPlayed();
  Game.GamesPlayed = 104;  // a step past the units digit
  ShowGamesPlayed();
  EXPECT_EQ(Cells(67, 19, 6), Sp(3) + "104");
}

TEST_F(PanelsTest, TimeLineFollowsTheClock) {
  fp.clock.local = {9, 5, 59, 98};
  ShowTimeLine("Time Now ", 63);
  EXPECT_EQ(Cells(63, 23, 14), "Time Now 09:05");
  // The minute turns 20 ms later.
  fp.clock.local = {9, 6, 0, 0};
  fp.clock.Advance(20'000);
  ShowTimeLine("Time Now ", 63);
  EXPECT_EQ(Cells(63, 23, 14), "Time Now 09:06");
  // Another label of the same length within the same minute.
  ShowTimeLine("Now Time ", 63);
  EXPECT_EQ(Cells(63, 23, 14), "Now Time 09:06");
  fp.clock.local = {23, 59, 59, 99};
  fp.clock.Advance(2'000'000);
  ShowTimeLine("End Time ", 57);
  EXPECT_EQ(Cells(57, 23, 14), "End Time 23:59");
}

}  // namespace
}  // namespace kelbo
