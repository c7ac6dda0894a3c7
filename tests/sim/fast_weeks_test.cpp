// The fast weeks at the fastest speed, against the same run with every
// display written after every week they play: one seeded run with the
// same keys, the whole screen model compared at every point where the
// terminal was handed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "sim/program.h"
#include "sim/fast_weeks.h"
#include "sim/main_loop.h"
#include "sim/program_state.h"
#include "screens/main_screen.h"
#include "tests/support/seeded_source.h"
#include "tests/support/fakes.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;

// The stretches of the run at the fastest speed, in time on the fake clock:
// a few million weeks in all, fewer under the sanitizers.
#if defined(KELBO_SANITIZED)
constexpr std::int64_t kRunUs = 8'000;
#else
constexpr std::int64_t kRunUs = 150'000;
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

// `jackpot_lead`: the weeks of the fast weeks before the jackpot's; 0 puts
// the jackpot on their first week, right after a pass.
ScriptedRun RunScripted(bool every_week, int jackpot_lead) {
  testing::FakePlatform fp;
  ResetProgramState(fp.platform());
  SetFastWeeksShowEveryWeek(every_week);
  // A clock that moves as the loop looks at it: ten strides of the fast weeks to
  // its millisecond. The toolkit's frame cap keeps 60 frames a second.
  fp.clock.tick_us = 100;
  // A new minute at every reading of the clock: a time line written late or
  // early shows.
  fp.clock.us_per_minute = 100;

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
    // Set 1's drawing some way into the next fast weeks, past its first stride
    // and so past a reading of the clock (or on their first week).
    if (!jackpot_queued && fp.clock.now_us >= jackpot_us && Game.RandomMode) {
      for (int week = 0; week < jackpot_lead; ++week) {
        const int a = 1 + week % 44;
        fp.random.QueueNumbers({a, a + 1, a + 2, a + 3, a + 4, a + 5});
      }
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
  SetFastWeeksShowEveryWeek(false);
  return run;
}

std::string Rows(const ScreenModel& m) { return testing::ScreenGlyphs(m) + "\n" + testing::ScreenAttrs(m); }

// The cells that differ, as (column, row) and both cells' byte and attribute.
std::string Differences(const ScreenModel& a, const ScreenModel& b) {
  std::string out;
  for (const auto& [col, row] : testing::ChangedCells(a, b)) {
    char line[64];
    std::snprintf(line, sizeof line, "(%d, %d): %02x/%02x against %02x/%02x\n", col, row, a.At(col, row).ch,
                  a.At(col, row).attr, b.At(col, row).ch, b.At(col, row).attr);
    out += line;
  }
  return out;
}

// The jackpot well into the fast weeks, and on their first week (where the
// week before was a pass, which wrote its own time line).
class FastWeeksReadTest : public ::testing::TestWithParam<int> {};

TEST_P(FastWeeksReadTest, EveryReadSeesWhatAPassPerWeekWouldHaveMade) {
  const ScriptedRun at_once = RunScripted(true, GetParam());
  const ScriptedRun held = RunScripted(false, GetParam());
  EXPECT_EQ(held.code, 0);
  EXPECT_EQ(held.code, at_once.code);
  EXPECT_EQ(held.weeks, at_once.weeks);
#if !defined(KELBO_SANITIZED)
  EXPECT_GE(held.weeks, 4'000'000);
#endif
  // The run reached the jackpot's final screen, shown while it waited for the last key.
  const auto final_screen = std::find_if(held.reads.rbegin(), held.reads.rend(), [](const Read& r) {
    return testing::RowText(r.model, 4).find("Jack Pot") != std::string::npos;
  });
  ASSERT_NE(final_screen, held.reads.rend());
  const std::string end_line = testing::RowText(final_screen->model, 23).substr(56, 20);
  EXPECT_EQ(end_line.substr(0, 9), "End Time ");
  EXPECT_EQ(end_line.substr(14), "\xB1\xB1\xB1\xB1\xB1\xB1");
  ASSERT_EQ(held.reads.size(), at_once.reads.size());
  for (std::size_t i = 0; i < held.reads.size(); ++i) {
    const Read& a = at_once.reads[i];
    const Read& b = held.reads[i];
    ASSERT_EQ(a.forced, b.forced) << "read " << i;
    ASSERT_TRUE(a.model.cells == b.model.cells && a.model.cursor_col == b.model.cursor_col &&
                a.model.cursor_row == b.model.cursor_row && a.model.shape == b.model.shape &&
                a.model.spare_row == b.model.spare_row)
        << "read " << i << " of " << held.reads.size() << (b.forced ? " (forced)" : "")
        << "\nevery week written:\n" << Rows(a.model) << "\nfast weeks:\n" << Rows(b.model);
  }
}

INSTANTIATE_TEST_SUITE_P(JackpotLead, FastWeeksReadTest, ::testing::Values(1500, 0));

// Figures that start just below a new width, run as fast weeks and with every
// week written.
struct Start {
  const char* name;
  std::int64_t three, four, five, games, spent, years;
  std::int16_t weeks;
};

constexpr Start kStarts[] = {
    // $10,000 won at the next three; 100,000 games and $100,000 spent within
    // a few weeks; the years turning to 10 this year.
    {"won, games, spent, years", 1'999, 0, 0, 99'990, 99'960, 9, 40},
    // The match row: three to five digits, four and five a digit wider.
    {"match row", 9'999, 99, 9, 1'000, 5'000, 0, 10},
    // A million games and ten million dollars spent.
    {"millions", 19'999, 999, 99, 999'995, 9'999'990, 19'230, 35},
    // Figures growing past their fields: $100,000,000 won, $1,000,000,000
    // spent, a billion years, games shortened from 10^11.
    {"past the fields", 19'999'999, 9'999, 999, 99'999'999'990, 999'999'990, 999'999'999, 50},
    // The match row pulled left and shortened.
    {"match row at its limits", 999'999'999'999, 99'999'999'999, 9'999'999'999, 5'000, 25'000, 96, 8},
};

struct Cycle {
  std::int64_t games;
  ScreenModel model;
};

struct WidthRun {
  std::vector<Cycle> cycles;
  GameState end;
  std::uint32_t next = 0;  // the generator's next number after the run
};

WidthRun RunFromStart(const Start& start, bool every_week) {
  testing::FakePlatform fp;
  ResetProgramState(fp.platform());
  testing::SeededSource source(8, true);
  SetRandomSource(&source);
  SetFastWeeksShowEveryWeek(every_week);
  fp.clock.tick_us = 100;
  RandomPickSets();
  DrawMainScreen();
  ShowPickSets();
  Game.ThreeMatches = start.three;
  Game.FourMatches = start.four;
  Game.FiveMatches = start.five;
  Game.GamesPlayed = start.games;
  Game.BucksSpent = start.spent;
  Game.Years = start.years;
  Game.Weeks = start.weeks;
  Game.Running = true;
  Game.SpeedDelay = 0;
  Game.LastKey = 0;
  WidthRun run;
  for (int i = 0; i < 12; ++i) {
    MainLoopPass();
    RunFastWeeks();
    run.cycles.push_back({Game.GamesPlayed, Screen()});
  }
  run.end = Game;
  run.next = source.Below(1'000'000);
  SetFastWeeksShowEveryWeek(false);
  SetRandomSource(&fp.random);
  return run;
}

TEST(FastWeeksTest, FastWeeksAcrossNewWidthsLeaveWhatPassesWould) {
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.name);
    const WidthRun every = RunFromStart(start, true);
    const WidthRun fast = RunFromStart(start, false);
    ASSERT_EQ(every.cycles.size(), fast.cycles.size());
    ASSERT_GT(fast.cycles.back().games - start.games, 50'000) << "hardly any fast weeks";
    for (std::size_t i = 0; i < fast.cycles.size(); ++i) {
      ASSERT_EQ(every.cycles[i].games, fast.cycles[i].games);
      ASSERT_TRUE(every.cycles[i].model.cells == fast.cycles[i].model.cells)
          << "after cycle " << i << ", week " << fast.cycles[i].games << "\n"
          << Differences(every.cycles[i].model, fast.cycles[i].model) << "every week written:\n"
          << Rows(every.cycles[i].model) << "\nfast weeks:\n" << Rows(fast.cycles[i].model);
    }
  }
}

// The fast weeks are the week function's, played one after another on
// the same generator: the record and the generator end where a plain replay
// of as many weeks ends.
TEST(FastWeeksTest, FastWeeksPlayTheWeeksOfThePlainWeekFunction) {
  const Start& start = kStarts[0];
  const WidthRun fast = RunFromStart(start, false);
  GameState plain;
  Xoshiro256 gen;
  gen.Seed(8);
  RandomPickSets(plain, gen);
  plain.ThreeMatches = start.three;
  plain.GamesPlayed = start.games;
  plain.BucksSpent = start.spent;
  plain.Years = start.years;
  plain.Weeks = start.weeks;
  while (plain.GamesPlayed < fast.end.GamesPlayed) PlayWeek(plain, gen);
  SpellOutDrawing(plain);
  const GameState& b = fast.end;
  EXPECT_EQ(plain.GamesPlayed, b.GamesPlayed);
  EXPECT_EQ(plain.Weeks, b.Weeks);
  EXPECT_EQ(plain.Years, b.Years);
  EXPECT_EQ(plain.ThreeMatches, b.ThreeMatches);
  EXPECT_EQ(plain.FourMatches, b.FourMatches);
  EXPECT_EQ(plain.FiveMatches, b.FiveMatches);
  EXPECT_EQ(plain.BucksWon, b.BucksWon);
  EXPECT_EQ(plain.BucksSpent, b.BucksSpent);
  EXPECT_EQ(plain.DrawnMask, b.DrawnMask);
  EXPECT_EQ(plain.DrawnText, b.DrawnText);
  EXPECT_TRUE(plain.DrawnFlags == b.DrawnFlags);
  EXPECT_TRUE(plain.PickFlags == b.PickFlags);
  EXPECT_TRUE(plain.DrawCounts == b.DrawCounts);
  EXPECT_EQ(gen.Below(1'000'000), fast.next);
}

}  // namespace
}  // namespace kelbo
