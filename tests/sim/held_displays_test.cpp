// The weekly displays held until the screen is read, against the same run
// with every display written at once: one seeded run with the same keys, the
// whole screen model compared at every point where the terminal was handed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/game_state.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "sim/program_state.h"
#include "screens/main_screen.h"
#include "tests/sim/seeded_source.h"
#include "tests/support/fakes.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;

// The stretches of the run at the fastest speed, in time on the fake clock:
// about a million weeks in all, fewer under the sanitizers.
#if defined(KELBO_SANITIZED)
constexpr std::int64_t kRunUs = 40'000;
#else
constexpr std::int64_t kRunUs = 300'000;
#endif

struct Read {
  ScreenModel model;
  bool forced;
};

struct ScriptedRun {
  std::vector<Read> reads;
  std::int64_t weeks = 0;  // weeks drawn, over every reset of the tallies
  int code = 0;
};

ScriptedRun RunScripted(bool deferred) {
  testing::FakePlatform fp;
  ResetProgramState(fp.platform());
  SetPanelsDeferred(deferred);
  // A clock that moves as the loop looks at it; the toolkit's frame cap keeps 60 frames a second.
  fp.clock.tick_us = 10;

  auto& t = fp.terminal;
  std::int64_t script_us = fp.clock.now_us;  // when the last key was sent
  const auto send = [&](std::int64_t after_us, std::string_view bytes) {
    t.SendAfter(after_us, bytes);
    script_us += after_us;
  };
  const auto fastest = [&] {
    for (int i = 0; i < 4; ++i) send(10'000, seq::kF1);
  };
  send(100'000, seq::kEnter);  // past the banner
  send(50'000, seq::kEnter);   // one week more, paused
  fastest();
  send(kRunUs, seq::kF9);  // paused, the old figures stay until the next week
  send(20'000, seq::kEnter);
  fastest();
  send(kRunUs, seq::kF1);  // down to fast: a pause between weeks
  send(20'000, seq::kF1);  // slow
  send(20'000, seq::kF1);  // slowest
  send(700'000, seq::kF1);
  send(1'000, seq::kF1);
  send(1'000, seq::kF1);  // fastest again
  send(kRunUs, seq::kF7);  // the graph over a running screen
  send(20'000, "x");
  send(kRunUs, seq::kF8);  // the odds page
  send(20'000, "x");
  send(kRunUs, seq::kF3);  // reselect: the prompt (F4) once winnings grew
  send(20'000, seq::kF4);
  send(20'000, seq::kEnter);
  fastest();
  send(kRunUs, seq::kF2);  // pause, two weeks on
  send(200'000, seq::kF5);  // typed picks: the form, left blank
  send(500'000, seq::kF10);
  send(500'000, seq::kEnter);  // the warning that no set can win
  send(500'000, seq::kEnter);  // one week
  fastest();
  send(kRunUs, seq::kF5);  // random picks again
  fastest();
  // Then the jackpot: its lines over the winnings, "End Time" over "Time Now";
  // a key long after the tune ends the program.
  const std::int64_t jackpot_us = script_us + kRunUs;
  send(kRunUs + 30'000'000, "x");

  ScriptedRun run;
  std::int64_t last_games = 0;
  bool jackpot_queued = false;
  t.on_present = [&](const ScreenModel& model, bool forced) {
    run.reads.push_back({model, forced});
    // A script gone wrong must not run on for ever.
    if (run.reads.size() > 20'000) Halt(99);
    if (Game.GamesPlayed < last_games) run.weeks += last_games;
    last_games = Game.GamesPlayed;
    // The next drawing after this frame is set 1's.
    if (!jackpot_queued && fp.clock.now_us >= jackpot_us && Game.RandomMode) {
      int n[7] = {};
      for (int j = 1; j <= 6; ++j) n[j] = std::atoi(Game.PickSets[1].Numbers[j].str().c_str());
      fp.random.QueueNumbers({n[1], n[2], n[3], n[4], n[5], n[6]});
      jackpot_queued = true;
    }
  };
  // The summary after the run is not this test's business.
  ::testing::internal::CaptureStdout();
  try {
    run.code = RunProgram(fp.platform(), {"r", "n"});
  } catch (...) {
    run.code = -1;
  }
  ::testing::internal::GetCapturedStdout();
  run.weeks += Game.GamesPlayed;
  run.reads.push_back({Screen(), true});
  t.on_present = nullptr;
  SetPanelsDeferred(true);
  return run;
}

std::string Rows(const ScreenModel& m) { return testing::ScreenGlyphs(m) + "\n" + testing::ScreenAttrs(m); }

TEST(HeldDisplaysTest, EveryReadSeesWhatWritingAtOnceWouldHaveMade) {
  const ScriptedRun at_once = RunScripted(false);
  const ScriptedRun held = RunScripted(true);
  EXPECT_EQ(held.code, 0);
  EXPECT_EQ(held.code, at_once.code);
  EXPECT_EQ(held.weeks, at_once.weeks);
#if !defined(KELBO_SANITIZED)
  EXPECT_GE(held.weeks, 1'000'000);
#endif
  // The run reached the jackpot's final screen, shown while it waited for the last key.
  const auto final_screen = std::find_if(held.reads.rbegin(), held.reads.rend(), [](const Read& r) {
    return testing::RowText(r.model, 4).find("Jack Pot") != std::string::npos;
  });
  ASSERT_NE(final_screen, held.reads.rend());
  EXPECT_EQ(testing::RowText(final_screen->model, 23).substr(56, 20), "End Time 10:30 10:30");
  ASSERT_EQ(held.reads.size(), at_once.reads.size());
  for (std::size_t i = 0; i < held.reads.size(); ++i) {
    const Read& a = at_once.reads[i];
    const Read& b = held.reads[i];
    ASSERT_EQ(a.forced, b.forced) << "read " << i;
    ASSERT_TRUE(a.model.cells == b.model.cells && a.model.cursor_col == b.model.cursor_col &&
                a.model.cursor_row == b.model.cursor_row && a.model.shape == b.model.shape &&
                a.model.spare_row == b.model.spare_row)
        << "read " << i << " of " << held.reads.size() << (b.forced ? " (forced)" : "")
        << "\nwritten at once:\n" << Rows(a.model) << "\nheld:\n" << Rows(b.model);
  }
}

// The weeks after a pass that run their rules alone, past figures just
// below a new width: the screen read after each pass and the weeks after
// it, against every display written every week.
TEST(HeldDisplaysTest, QuietWeeksAcrossNewWidthsLeaveWhatPassesWould) {
  struct WeekRead {
    std::int64_t games, years, won, spent;
    ScreenModel model;
  };
  const auto run = [](bool deferred, const std::vector<WeekRead>* follow) {
    testing::FakePlatform fp;
    ResetProgramState(fp.platform());
    testing::SeededSource source(8, true);
    SetRandomSource(&source);
    SetPanelsDeferred(deferred);
    fp.clock.tick_us = 10;
    RandomPickSets();
    DrawMainScreen();
    ShowPickSets();
    // One three-match from $10,000, a few weeks from 100,000 games and
    // $100,000 spent, the years turning to 10 this year.
    Game.ThreeMatches = 1'999;
    Game.GamesPlayed = 99'990;
    Game.BucksSpent = 99'960;
    Game.Years = 9;
    Game.Weeks = 40;
    Game.Running = true;
    Game.SpeedDelay = 0;
    Game.LastKey = 0;
    std::vector<WeekRead> reads;
    for (std::size_t i = 0; i < (follow ? follow->size() : 300); ++i) {
      if (follow) {
        while (Game.GamesPlayed < (*follow)[i].games) MainLoopPass();
      } else {
        MainLoopPass();
        RunQuietWeeks();
      }
      reads.push_back({Game.GamesPlayed, Game.Years, Game.BucksWon, Game.BucksSpent, Screen()});
    }
    SetPanelsDeferred(true);
    SetRandomSource(&fp.random);
    return reads;
  };
  const std::vector<WeekRead> held = run(true, nullptr);
  const std::vector<WeekRead> at_once = run(false, &held);
  ASSERT_GT(held.back().games - held.front().games, 2 * static_cast<std::int64_t>(held.size()))
      << "hardly any quiet weeks";
  for (std::size_t i = 0; i < held.size(); ++i) {
    ASSERT_EQ(at_once[i].games, held[i].games);
    ASSERT_TRUE(at_once[i].model.cells == held[i].model.cells)
        << "read " << i << " after week " << held[i].games << "\nwritten at once:\n"
        << Rows(at_once[i].model) << "\nheld:\n" << Rows(held[i].model);
  }
  // Every width above was crossed.
  EXPECT_GE(held.back().games, 100'000);
  EXPECT_GE(held.back().years, 10);
  EXPECT_GE(held.back().won, 10'000);
  EXPECT_GE(held.back().spent, 100'000);
}

}  // namespace
}  // namespace kelbo
