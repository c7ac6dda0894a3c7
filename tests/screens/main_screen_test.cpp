#include "screens/main_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screenlib/writers.h"
#include "sim/command_line.h"
#include "sim/game_state.h"
#include "sim/panels.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::CompareWithGolden;
using testing::FakePlatform;
using testing::RowText;

// Random mode right after start-up, with five known sets.
class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fp.Start();
    // The time line reads the time of day again when the clock goes back or
    // passes the second it read: a clock time of its own for every test.
    static std::int64_t next_us = 300'000'000;
    fp.clock.now_us = next_us += 10'000'000;
    fp.clock.local = {9, 5, 7, 3};
    Game.StatusLine = RandomStatusText;
    fp.random.QueueNumbers({40, 3, 49, 12, 7, 25,  //
                            1, 2, 3, 4, 5, 6,      //
                            44, 45, 46, 47, 48, 49,
                            10, 20, 30, 11, 21, 31,  //
                            9, 18, 27, 36, 45, 8});
    RandomPickSets();
    ResetTallies();
    DrawMainScreen();
    ShowPickSets();
  }
  FakePlatform fp;
};

TEST_F(MainScreenTest, LayoutWithTheFiveRandomSets) {
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/main_screen_random.txt"), "");
  EXPECT_EQ(Game.CurrentSet, 5);
  EXPECT_EQ(SetBoxAnchor.Col, 49);
  EXPECT_EQ(SetBoxAnchor.Row, 14);
}

// The first pass of the main loop, paused, and the start time before it.
TEST_F(MainScreenTest, AfterTheFirstWeek) {
  ShowTimeLine("Start Time ", 5);
  fp.random.QueueNumbers({3, 7, 12, 25, 40, 45});
  DrawWeek();
  ShowDrawing();
  ScoreWeek();
  ShowMatchCounts();
  CountWeek();
  ShowWeeksYears();
  ComputeBucksWon();
  ShowBucksWon();
  ChargeWeek();
  ShowBucksSpent();
  ShowGamesPlayed();
  ShowPausedLabel();
  ShowSpeedLabel();
  ShowPausedLabel();
  ShowTimeLine("Time Now ", 63);
  // Set 1 matched five numbers.
  EXPECT_EQ(Game.FiveMatches, 1);
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/main_screen_first_week.txt"), "");
}

TEST_F(MainScreenTest, DrawMainScreenDrawsNoSetBoxButRedrawsEverythingElse) {
  WriteText(10, 10, 4, 4, "xxxxxxxxxx");
  WriteText(30, 23, 4, 4, "yyyyy");
  DrawMainScreen();
  const Cell backdrop{177, 0x0F};
  for (int col = 2; col <= 79; ++col) {
    ASSERT_EQ(Screen().At(col, 10), backdrop) << col;
    ASSERT_EQ(Screen().At(col, 23), backdrop) << col;
  }
}

// Reselection blanks six value lines; the games line and the first two
// columns of the drawing line stay.
TEST_F(MainScreenTest, ClearPanelsBlanksTheValueLines) {
  fp.random.QueueNumbers({3, 7, 12, 25, 40, 45});
  DrawWeek();
  ShowDrawing();
  Game.Weeks = 51;
  Game.Years = 123'456;
  Game.BucksWon = 1'234'567;
  Game.BucksSpent = 12'345'678;
  Game.ThreeMatches = 12'345;
  Game.FourMatches = 1'234;
  Game.GamesPlayed = 4321;
  ShowWeeksYears();
  ShowMatchCounts();
  ShowBucksWon();
  ShowBucksSpent();
  ShowGamesPlayed();
  Game.SpeedDelay = 6000;
  ShowSpeedLabel();
  const ScreenModel before = Screen();
  ClearPanels();

  struct Line {
    const char* name;
    int row, from, to;
    std::uint8_t attr;
  };
  for (const Line& l : {Line{"weeks", 5, 5, 24, 0x09}, Line{"matches", 20, 23, 56, 0x09},
                        Line{"winnings", 5, 58, 76, 0x09}, Line{"spent", 5, 31, 51, 0x09},
                        Line{"drawing", 14, 32, 53, 0x07}, Line{"speed", 19, 7, 14, 0x09}}) {
    SCOPED_TRACE(l.name);
    for (int col = l.from; col <= l.to; ++col)
      ASSERT_EQ(Screen().At(col, l.row), (Cell{' ', l.attr})) << col;
    EXPECT_EQ(Screen().At(l.from - 1, l.row), before.At(l.from - 1, l.row));
    EXPECT_EQ(Screen().At(l.to + 1, l.row), before.At(l.to + 1, l.row));
  }
  EXPECT_EQ(RowText(14).substr(29, 2), " 3");
  for (int col = 62; col <= 77; ++col) EXPECT_EQ(Screen().At(col, 19), before.At(col, 19)) << col;
}

// Each box from its anchor: frame, caption, six slots with blue columns
// between them, and the set's numbers over the slots.
TEST_F(MainScreenTest, SetBoxesLieOnTheirAnchors) {
  struct Box {
    int set, left, top, caption;
  };
  for (const Box b : {Box{1, 7, 9, 15}, Box{2, 31, 9, 39}, Box{3, 55, 9, 63}, Box{4, 3, 13, 11},
                      Box{5, 58, 13, 66}}) {
    SCOPED_TRACE(b.set);
    const int right = b.left + 20;
    EXPECT_EQ(Screen().At(b.left, b.top), (Cell{218, 0x1E}));
    EXPECT_EQ(Screen().At(right, b.top + 2), (Cell{217, 0x1E}));
    EXPECT_EQ(RowText(b.top).substr(static_cast<std::size_t>(b.caption - 1), 5),
              "Set " + std::to_string(b.set));
    // Slots 1..6 from two columns in; a set of six is one light grey strip.
    const std::string want = Game.PickSets[static_cast<std::size_t>(b.set)].SetText.str();
    EXPECT_EQ(RowText(b.top + 1).substr(static_cast<std::size_t>(b.left + 1), 17), want);
    for (int col = b.left + 2; col <= b.left + 18; ++col)
      EXPECT_EQ(Screen().At(col, b.top + 1).attr, 0x70) << col;
    EXPECT_EQ(Screen().At(b.left + 1, b.top + 1), (Cell{' ', 0x1E}));
    EXPECT_EQ(Screen().At(b.left + 19, b.top + 1), (Cell{' ', 0x1E}));
  }
}

TEST_F(MainScreenTest, ASetOfTwoLeavesItsOtherSlotsBlankWithBlueColumnsBetween) {
  ClearDrawFlags();
  Game.PickFlags[5] = 5;
  Game.PickFlags[12] = 12;
  BuildSetText(1);
  ShowPickSets();
  EXPECT_EQ(RowText(10).substr(7, 19), "  5 12" + std::string(13, ' '));
  const std::string attrs = [] {
    std::string s;
    for (int col = 8; col <= 27; ++col) s += Screen().At(col, 10).attr == 0x70 ? 'g' : 'b';
    return s;
  }();
  EXPECT_EQ(attrs, "bgggggbggbggbggbggbb");
}

}  // namespace
}  // namespace kelbo
