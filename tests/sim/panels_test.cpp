#include "sim/panels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "sim/game_state.h"
#include "tests/support/fakes.h"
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
    fp.Start();
    // The time line reads the time of day again when the clock goes back or
    // passes the second it read: a clock time of its own for every test.
    static std::int64_t next_us = 500'000'000;
    fp.clock.now_us = next_us += 10'000'000;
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
      {"three 12000",
       [] {
         Game.ThreeMatches = 12000;
         ShowMatchCounts();
       },
       33, 20, "12,000" + Sp(4) + "0" + Sp(5) + "0" + Sp(4) + "0", 0x0F},
      {"four of four digits",
       [] {
         Game.FourMatches = 1234;
         Game.FiveMatches = 56;
         Game.SixMatches = 1;
         ShowMatchCounts();
       },
       33, 20, Sp(4) + "0" + " 1234" + Sp(4) + "56" + Sp(4) + "1", 0x0F},
      {"three past 2^32",
       [] {
         Game.ThreeMatches = 4'294'967'296;
         Game.FourMatches = 12'345;  // plain decimal, however long
         ShowMatchCounts();
       },
       33, 20, "4,294,967,296" "12345" + Sp(5) + "0" + Sp(4) + "0", 0x0F},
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
      {"years past 2^31",
       [] {
         Game.Years = 2'147'483'648;
         ShowWeeksYears();
       },
       5, 5, Sp(4) + "0" + "2,147,483,648", 0x0F},
      {"games 0", [] { ShowGamesPlayed(); }, 67, 19, Sp(5) + "0", 0x0F},
      {"games 12,345", [] { Game.GamesPlayed = 12'345; ShowGamesPlayed(); }, 67, 19, "12,345", 0x0F},
      {"games past 2^31", [] { Game.GamesPlayed = 3'000'000'000; ShowGamesPlayed(); }, 67, 19,
       "3,000,000,000", 0x0F},
      {"games up to column 80", [] { Game.GamesPlayed = 99'999'999'999; ShowGamesPlayed(); }, 67,
       19, "99,999,999,999", 0x0F},
      // Cut at the screen's edge rather than run on into row 20's frame.
      {"games past column 80", [] { Game.GamesPlayed = 123'456'789'012'345; ShowGamesPlayed(); },
       67, 19, "123,456,789,01", 0x0F},
      {"row 20 keeps its frame", [] { Game.GamesPlayed = 123'456'789'012'345; ShowGamesPlayed(); },
       1, 20, "\xBA\xB1\xB1", 0x0F},
      {"row 21 keeps its frame",
       [] {
         Game.ThreeMatches = Game.FourMatches = 9'000'000'000'000'000'000;
         ShowMatchCounts();
       },
       1, 21, "\xBA\xB1\xB1", 0x0F},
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

TEST_F(PanelsTest, DrawingShowsItsTwentyTwoCharactersFromColumnThirty) {
  fp.random.QueueNumbers({40, 3, 49, 12, 7, 25});
  DrawWeek();
  ShowDrawing();
  EXPECT_EQ(Cells(29, 14, 24), "  3   7  12  25  40  49 ");
  EXPECT_EQ(OtherAttr(30, 14, 22, 0x0F), 0);
}

// Figures shrink without blanking: the cells past a shorter text keep their
// old characters.
TEST_F(PanelsTest, ShorterFiguresLeaveTheOldColumnsBeyondThem) {
  Game.BucksSpent = 1'234'567'890;
  Game.GamesPlayed = 1'234'567;
  Game.Years = 123'456'789'012;
  ShowBucksSpent();
  ShowGamesPlayed();
  ShowWeeksYears();
  EXPECT_EQ(Cells(31, 5, 14), "$1,234,567,890");
  ResetTallies();
  ShowBucksSpent();
  ShowGamesPlayed();
  ShowWeeksYears();
  EXPECT_EQ(Cells(31, 5, 14), Sp(11) + "$0" + "0");
  EXPECT_EQ(Cells(67, 19, 9), Sp(5) + "0" + "567");
  EXPECT_EQ(Cells(5, 5, 20), Sp(4) + "0" + Sp(10) + "0" + ",012");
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

// Week after week as the main loop counts, across carries past a comma, into
// a new digit or group (past 2^31 too), and back to short figures after a reset.
TEST_F(PanelsTest, FiguresCountedUpWeekByWeekReadAsFreshlyFormatted) {
  for (const std::int64_t start : {std::int64_t{0}, std::int64_t{990}, std::int64_t{1'990},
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
      const std::string games = Expected(Game.GamesPlayed, 6, false),
                        spent = Expected(Game.BucksSpent, 13, true),
                        weeks = Expected(Game.Weeks, 5, false) + Expected(Game.Years, 11, false);
      ASSERT_EQ(Cells(67, 19, games.size()), games) << week;
      ASSERT_EQ(Cells(31, 5, spent.size()), spent) << week;
      ASSERT_EQ(Cells(5, 5, weeks.size()), weeks) << week;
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
