#include "sim/main_loop.h"
#include "sim/start_up.h"
#include "sim/program.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/main_screen.h"
#include "sim/command_line.h"
#include "game/game_state.h"
#include "sim/program_state.h"
#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;

// The main loop over the main screen in random mode, as StartUp leaves it.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState(fp.platform());
    fp.clock.tick_us = 20;
    // Random picks, no tune: the banner times out on the fake clock.
    SetCommandLine({"r", "n"});
    StartUpBeforeLoop();
  }
  // Empty sets, so that no week at the fastest speed can end the run, and a
  // millisecond a reading of the clock, so that the fast weeks are one stride.
  void FastestWithoutJackpot() {
    ClearPickSets();
    ShowPickSets();
    fp.clock.tick_us = 1'000;
  }
  // Every set holds numbers 1..3 and the next drawing 1..6: 5 three-matches, $25.
  void ThreeMatchesInEverySet() {
    for (int s = 1; s <= 5; ++s) {
      Game.PickFlags.fill(0);
      for (int n : {1, 2, 3, 40}) Game.PickFlags[n] = static_cast<std::uint8_t>(n);
      BuildSetText(static_cast<std::int16_t>(s));
    }
    fp.random.QueueNumbers({1, 2, 3, 4, 5, 6});
  }
  // Runs MainLoop; returns the exit code when the program ended inside it,
  // or -1 when the loop returned (Esc).
  int Run() {
    try {
      MainLoop();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
  FakePlatform fp;
};

TEST_F(MainLoopTest, PausedLoopDrawsOneWeekPerKey) {
  fp.terminal.Send(seq::kEnter);
  fp.terminal.Send("x");
  fp.terminal.Send(seq::kF4);
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // Enter, an ordinary key and a key without a branch each step one week;
  // Esc ends the loop after the week of its own pass.
  EXPECT_EQ(Game.GamesPlayed, 4);
  EXPECT_FALSE(Game.Running);
  EXPECT_EQ(testing::RowText(19).substr(6, 8), " Paused ");
}

struct SpeedCase {
  int presses;
  std::int16_t delay;
  bool rising;
};

class SpeedCycleTest : public MainLoopTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedCycleTest, F1StepsTheSpeedAndTurnsAtTheEnds) {
  const SpeedCase& c = GetParam();
  FastestWithoutJackpot();
  // The first F1 starts the run; later ones arrive one at a time during the
  // pauses between weeks.
  fp.terminal.Send(seq::kF1);
  for (int i = 1; i < c.presses; ++i) fp.terminal.SendAfter(700'000, seq::kF1);
  fp.terminal.SendAfter(700'000, seq::kF2);
  fp.terminal.SendAfter(2'000'000, seq::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Game.SpeedDelay, c.delay);
  EXPECT_EQ(Game.SpeedRising, c.rising);
  EXPECT_EQ(Game.SpeedFalling, !c.rising);
}

INSTANTIATE_TEST_SUITE_P(Cycle, SpeedCycleTest,
                         ::testing::Values(SpeedCase{1, 6000, false}, SpeedCase{2, 4000, false},
                                           SpeedCase{3, 2000, false}, SpeedCase{4, 0, true},
                                           SpeedCase{5, 2000, true}, SpeedCase{6, 4000, true},
                                           SpeedCase{7, 6000, false}, SpeedCase{8, 4000, false}));

TEST_F(MainLoopTest, SpeedLabelsFollowTheDelay) {
  fp.terminal.Send(seq::kF1);
  fp.terminal.SendAfter(300'000, seq::kF2);
  fp.terminal.SendAfter(5'000'000, seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // Paused again: the label reads Paused over Slowest's last column.
  EXPECT_EQ(testing::RowText(19).substr(6, 9), " Paused  ");
}

TEST_F(MainLoopTest, F2StopsTheRunAfterTwoMoreWeeks) {
  // Slowest: a week every 0.6 s. F2 arrives during the second week's pause.
  fp.terminal.Send(seq::kF1);
  fp.terminal.SendAfter(1'000'000, seq::kF2);
  fp.terminal.SendAfter(10'000'000, seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // Weeks 3 and 4 follow the F2; the Esc arrives while week 4 waits paused.
  EXPECT_EQ(Game.GamesPlayed, 4);
  EXPECT_FALSE(Game.Running);
}

TEST_F(MainLoopTest, EscEndsThePauseBetweenWeeksAtOnce) {
  fp.terminal.Send(seq::kF1);
  std::int64_t start = fp.clock.now_us;
  fp.terminal.SendAfter(1'000'000, seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // The Esc cuts the second week's pause once its window has passed; no
  // third week is drawn.
  EXPECT_EQ(Game.GamesPlayed, 2);
  EXPECT_LT(fp.clock.now_us - start, 1'100'000 + std::int64_t{EscDelayMs()} * 1000);
}

TEST_F(MainLoopTest, F9ResetsButPanelsKeepOldFigures) {
  fp.terminal.Send(seq::kEnter);
  fp.terminal.Send(seq::kEnter);
  fp.terminal.Send(seq::kF9);
  fp.terminal.Send(seq::kF1);  // running, so the next pass does not wait
  fp.terminal.SendAfter(100'000, seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // The reset zeroed the tallies; the week after it counts as the first.
  EXPECT_EQ(Game.GamesPlayed, 1);
}

TEST_F(MainLoopTest, FastestSpeedMakesNoPauseAndStillSeesKeys) {
  ClearPickSets();
  ShowPickSets();
  // At the fastest speed, a millisecond a reading: the fast weeks one stride.
  fp.terminal.on_present = [&](const ScreenModel&, bool) {
    if (Game.Running && Game.SpeedDelay == 0) fp.clock.tick_us = 1'000;
  };
  for (int i = 0; i < 4; ++i) fp.terminal.SendAfter(1'000, seq::kF1);
  fp.terminal.SendAfter(20'000, seq::kEsc);
  std::int64_t start = fp.clock.now_us;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Game.SpeedDelay, 0);
  // Fast weeks of at least a stride: thousands of weeks ran.
  EXPECT_GT(Game.GamesPlayed, 1000);
  EXPECT_LT(fp.clock.now_us - start, 100'000 + std::int64_t{EscDelayMs()} * 1000);
}

// Keys typed during the tune are dropped: only a key after it ends the program.
TEST_F(MainLoopTest, JackpotShowsItsLinesPlaysTheTuneTwiceAndExits) {
  // Make set 1 hold the next drawing.
  Game.PickFlags.fill(0);
  for (int n : {4, 8, 15, 16, 23, 42}) Game.PickFlags[n] = static_cast<std::uint8_t>(n);
  BuildSetText(1);
  fp.random.QueueNumbers({42, 23, 16, 15, 8, 4});
  const std::int64_t start = fp.clock.now_us;
  fp.terminal.SendAfter(1'000'000, "x");      // during the tune
  fp.terminal.SendAfter(2'000'000, seq::kF1);
  fp.terminal.SendAfter(10'000'000, seq::kEnter);  // the key after it
  EXPECT_EQ(Run(), 0);
  EXPECT_GE(fp.clock.now_us - start, 10'000'000);
  // The screen as it stood while the jackpot waited for its key.
  ASSERT_GE(fp.terminal.forced_frames.size(), 2u);
  const ScreenModel& shown = fp.terminal.forced_frames[fp.terminal.forced_frames.size() - 2];
  EXPECT_EQ(testing::RowText(shown, 4).substr(57, 18), "  *  Jack Pot  *  ");
  EXPECT_EQ(testing::RowText(shown, 5).substr(57, 18), "  * GAME OVER! *  ");
  EXPECT_EQ(testing::RowText(shown, 23).substr(56, 14), "End Time 10:30");
  // The jackpot week counts in every panel: one week, one game, $5.
  EXPECT_EQ(testing::RowText(shown, 19).substr(66, 6), "     1");
  EXPECT_EQ(testing::RowText(shown, 5).substr(4, 16), "    1          0");
  EXPECT_EQ(testing::RowText(shown, 5).substr(30, 13), "           $5");
  auto tones = fp.speaker.Tones();
  ASSERT_EQ(tones.size(), 10u);
  EXPECT_EQ(tones[0].hz, 349u);
  EXPECT_EQ(tones[9].hz, 415u);
  EXPECT_EQ(tones[9].ms, 1200);
  EXPECT_TRUE(fp.terminal.ScriptDone());
}

TEST_F(MainLoopTest, F3ReselectsAtOnceWhenWinningsBarelyGrew) {
  Text before = Game.PickSets[1].SetText;
  fp.terminal.Send(seq::kF3);
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_NE(Game.PickSets[1].SetText, before);
  EXPECT_FALSE(Game.Running);
}

TEST_F(MainLoopTest, F3AfterWinningsPromptsAndEscThereQuits) {
  ThreeMatchesInEverySet();
  fp.terminal.Send(seq::kF3);
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Game.BucksWon, 25);
}

TEST_F(MainLoopTest, F3PromptGoesOnAtF4) {
  ThreeMatchesInEverySet();
  fp.terminal.Send(seq::kF3);
  fp.terminal.Send("q");  // not F4: the prompt stays
  fp.terminal.Send(seq::kF4);
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(Game.WonAtReselect, 25);
  EXPECT_EQ(Game.GamesPlayed, 2);
}

TEST_F(MainLoopTest, F7ShowsTheGraphAndComesBackToTheSameScreen) {
  fp.terminal.Send(seq::kF7);
  fp.terminal.Send(seq::kDown);  // leaves the graph; nothing stays pending
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), -1);
  // F7's pass and the Esc pass: the Down key was the graph's, not a step.
  EXPECT_EQ(Game.GamesPlayed, 2);
  EXPECT_EQ(testing::RowText(1).substr(24, 31), "The Honest Weekly Draw Revealer");
}

TEST_F(MainLoopTest, F5SwitchesToRandomPicksFromEntryMode) {
  Game.RandomMode = false;
  Game.StatusLine = EntryStatusText;
  fp.terminal.Send(seq::kEnter);
  fp.terminal.Send(seq::kF5);
  fp.terminal.Send(seq::kEsc);
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(Game.RandomMode);
  EXPECT_EQ(Game.StatusLine, RandomStatusText);
  // Reset by the switch: only the Esc pass's week counts.
  EXPECT_EQ(Game.GamesPlayed, 1);
  std::uint64_t total = 0;
  for (int n = 1; n <= 49; ++n) total += Game.DrawCounts[n];
  EXPECT_EQ(total, 18u);  // draw counts survive the switch
}

TEST_F(MainLoopTest, PollKeysDelayWaitsItsPollsWithoutSpinning) {
  Game.LastKey = 0;
  std::int64_t start = fp.clock.now_us;
  int reads_before = fp.terminal.reads;
  PollKeysDelay(2000);
  EXPECT_NEAR(static_cast<double>(fp.clock.now_us - start), 200'000.0, 2'000.0);
  EXPECT_LT(fp.terminal.reads - reads_before, 20);
  EXPECT_FALSE(Game.KeyDuringDelay);
  // Other keys mark the delay but do not end it.
  fp.terminal.SendAfter(50'000, "a");
  start = fp.clock.now_us;
  PollKeysDelay(4000);
  EXPECT_TRUE(Game.KeyDuringDelay);
  EXPECT_EQ(Game.LastKey, 'a');
  EXPECT_NEAR(static_cast<double>(fp.clock.now_us - start), 400'000.0, 2'000.0);
}

// The whole program on fakes.
class RunProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { fp.clock.tick_us = 1; }
  FakePlatform fp;
};

TEST_F(RunProgramTest, UsageEndsWithCodeZeroAndRestoresTheTerminal) {
  for (auto args : {std::vector<std::string>{}, {"n"}, {"random"}, {"--help"}}) {
    FakePlatform p;
    ::testing::internal::CaptureStdout();
    int code = RunProgram(p.platform(), args);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, UsageText());
    EXPECT_EQ(p.terminal.shutdowns, 1);
    // The usage screen itself, yellow on blue, was shown before the end.
    EXPECT_EQ(testing::RowText(p.terminal.last_presented, 14).substr(0, 7), "useage:");
    EXPECT_EQ(p.terminal.last_presented.At(1, 14).attr, 0x1E);
  }
}

TEST_F(RunProgramTest, BannerGoesOnAtTheFirstKeyAndNSilencesTheTune) {
  fp.terminal.SendAfter(500'000, "x");   // ends the banner
  fp.terminal.SendAfter(10'000, seq::kEsc);
  std::int64_t start = fp.clock.now_us;
  EXPECT_EQ(RunProgram(fp.platform(), {"r", "n"}), 0);
  EXPECT_LT(fp.clock.now_us - start, 1'000'000);
  EXPECT_TRUE(fp.speaker.events.empty());
  EXPECT_EQ(fp.terminal.shutdowns, 1);
}

TEST_F(RunProgramTest, TunePlaysAtStartUpWithoutN) {
  fp.terminal.SendAfter(7'000'000, seq::kEsc);
  EXPECT_EQ(RunProgram(fp.platform(), {"R", "x"}), 0);
  auto tones = fp.speaker.Tones();
  ASSERT_EQ(tones.size(), 5u);
  const unsigned hz[] = {349, 415, 349, 370, 415};
  const std::int64_t ms[] = {500, 800, 300, 500, 1200};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tones[i].hz, hz[i]);
    EXPECT_NEAR(static_cast<double>(tones[i].ms), static_cast<double>(ms[i]), 2.0);
  }
}

TEST_F(RunProgramTest, CtrlCEndsWith255AndRestoresTheTerminal) {
  fp.terminal.SendAfter(100'000, seq::kCtrlC);
  EXPECT_EQ(RunProgram(fp.platform(), {"r", "n"}), 255);
  EXPECT_EQ(fp.terminal.shutdowns, 1);
}

TEST_F(RunProgramTest, SignalsAndHangupEndWithTheirCodes) {
  struct Case {
    InputEnd end;
    int code;
  };
  for (Case c : {Case{InputEnd::kInterrupt, 255}, Case{InputEnd::kTerminate, 143},
                 Case{InputEnd::kHangupSig, 129}, Case{InputEnd::kHangup, 129}}) {
    FakePlatform p;
    p.terminal.SendAfter(100'000, "x");
    p.terminal.SendEnd(c.end);
    EXPECT_EQ(RunProgram(p.platform(), {"r", "n"}), c.code);
    EXPECT_EQ(p.terminal.shutdowns, 1);
  }
}

}  // namespace
}  // namespace kelbo
