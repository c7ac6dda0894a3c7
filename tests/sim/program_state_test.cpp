#include "sim/program_state.h"
#include "sim/start_up.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/command_line.h"
#include "game/game_state.h"
#include "sim/main_loop.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;
using testing::RowText;
using testing::ScreenAttrs;
using testing::ScreenGlyphs;

// The screen after the first week of a random run with no tune, on fresh
// fakes whose clock reads the time of day `local`.
ScreenModel FirstWeek(TimeOfDay local) {
  FakePlatform fp;
  ResetProgramState(fp.platform());
  fp.clock.local = local;
  SetCommandLine({"r", "n"});
  StartUpBeforeLoop();
  fp.terminal.Send("x");
  MainLoopPass();
  return Screen();
}

// A run that leaves something in every layer: weeks at full speed, the odds
// page, a reset of the tallies, new picks, and its own time of day.
void ALongerRun() {
  FakePlatform fp;
  ResetProgramState(fp.platform());
  // A millisecond a reading: the fast weeks at full speed are one stride.
  fp.clock.tick_us = 1'000;
  fp.clock.local = {23, 59, 59, 99};
  SetCommandLine({"r", "n"});
  StartUpBeforeLoop();
  fp.terminal.Send(seq::kF8);
  fp.terminal.Send("x");
  for (int i = 0; i < 4; ++i) fp.terminal.SendAfter(1'000, seq::kF1);
  fp.terminal.SendAfter(20'000, seq::kF9);
  fp.terminal.SendAfter(20'000, seq::kF2);
  fp.terminal.SendAfter(20'000, seq::kF3);
  fp.terminal.Send(seq::kF4);
  fp.terminal.SendAfter(20'000, seq::kEsc);
  MainLoop();
  ASSERT_GT(Game.GamesPlayed, 0);
}

// Every cache of the displays, every anchor and count, the run's record and
// the time line's reading start again: the same first week as the first run,
// and a new time of day shows at once on the same clock reading.
TEST(ProgramStateTest, AfterTheResetARunStartsAsTheFirstDid) {
  const ScreenModel first = FirstWeek({9, 5, 7, 3});
  ALongerRun();
  const ScreenModel again = FirstWeek({9, 5, 7, 3});
  EXPECT_EQ(ScreenGlyphs(again), ScreenGlyphs(first));
  EXPECT_EQ(ScreenAttrs(again), ScreenAttrs(first));
  const ScreenModel later = FirstWeek({11, 45, 0, 0});
  EXPECT_EQ(RowText(later, 23).substr(4, 16), "Start Time 11:45");
  EXPECT_EQ(RowText(later, 23).substr(62, 14), "Time Now 11:45");
}

TEST(ProgramStateTest, NoPlatformOutlivesTheReset) {
  FakePlatform fp;
  ResetProgramState(fp.platform());
  EXPECT_EQ(GetRandomSource(), &fp.random);
  ResetProgramState(Platform{});
  const Platform& p = CurrentPlatform();
  EXPECT_EQ(p.terminal, nullptr);
  EXPECT_EQ(p.speaker, nullptr);
  EXPECT_EQ(p.clock, nullptr);
  EXPECT_EQ(p.random, nullptr);
  EXPECT_EQ(GetRandomSource(), nullptr);
}

}  // namespace
}  // namespace kelbo
