// The panels' figures on the whole main screen: after the first week, and
// blanked again by a reselection.
#include <gtest/gtest.h>

#include <cstdint>

#include "screens/main_screen.h"
#include "game/game_state.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "sim/program_state.h"
#include "tests/screens/main_screen_fixture.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::CompareWithGolden;
using testing::RowText;

// The main screen's fixture on the whole program's reset.
class MainScreenPanelsTest : public testing::MainScreenTest {
 protected:
  void StartLayers() override { ResetProgramState(fp.platform()); }
};

// The first pass of the main loop, paused, and the start time before it.
TEST_F(MainScreenPanelsTest, AfterTheFirstWeek) {
  ShowTimeLine("Start Time ", 5);
  fp.random.QueueNumbers({3, 7, 12, 25, 40, 45});
  fp.terminal.Send("x");  // the key the paused pass waits for
  MainLoopPass();
  EXPECT_EQ(Game.GamesPlayed, 1);
  // Set 1 matched five numbers.
  EXPECT_EQ(Game.FiveMatches, 1);
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/main_screen_first_week.txt"), "");
}

// Reselection blanks six value lines; the games line and the first two
// columns of the drawing line stay.
TEST_F(MainScreenPanelsTest, ClearPanelsBlanksTheValueLines) {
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

}  // namespace
}  // namespace kelbo
