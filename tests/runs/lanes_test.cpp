// The default game's batch in lanes held to its runs played alone: every
// field of every run's result, on every way of lanes this processor runs,
// and on the plain lane steps of other widths.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "game/weeks.h"
#include "tests/runs/lane_roads.h"
#include "runs/batch.h"
#include "runs/week_lanes.h"

namespace kelbo {
namespace {

// Scaled down where the sanitizers make each week slow; under the thread
// sanitizer, which looks for races, no run to its jackpot.
#if defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kScale = 32, kToTheJackpot = 0;
#elif defined(KELBO_SANITIZED)
constexpr std::uint64_t kScale = 8, kToTheJackpot = 3;
#else
constexpr std::uint64_t kScale = 1, kToTheJackpot = 24;
#endif

void ExpectSameRun(const RunResult& got, const RunResult& alone, const std::string& what) {
  EXPECT_EQ(got.weeks, alone.weeks) << what;
  EXPECT_EQ(got.three, alone.three) << what;
  EXPECT_EQ(got.four, alone.four) << what;
  EXPECT_EQ(got.five, alone.five) << what;
  EXPECT_EQ(got.six, alone.six) << what;
  EXPECT_EQ(got.jackpot_numbers, alone.jackpot_numbers) << what;
  EXPECT_EQ(got.jackpot_drawings, alone.jackpot_drawings) << what;
  EXPECT_EQ(got.winning_set, alone.winning_set) << what;
  EXPECT_EQ(got.end, alone.end) << what;
}

std::uint64_t RunIndex(const BatchPlan& plan, std::uint64_t i) {
  return plan.picked.empty() ? plan.first + i : plan.picked[i];
}

struct Plan {
  const char* what;
  std::uint64_t seed, first, runs, max_weeks;
  unsigned jobs;
  std::vector<std::uint64_t> picked;
};

TEST(LanesTest, EveryRunInLanesIsTheRunPlayedAlone) {
  const Plan plans[] = {
      // Capped runs begun together end in the same block, a lane or two
      // later by the words thrown away; more runs than lanes refill them.
      {"capped at 2,000 years, 2 jobs", 7, 0, 40, 2000 * 52 / kScale, 2, {}},
      // A cap that a few runs beat: lanes end on a jackpot in the middle of
      // the others' runs and take the next run there.
      {"capped at 300,000 weeks", 11, 5, 48, 300'000 / kScale, 3, {}},
      // Caps of a week or two: every step ends lanes, every lane refilled
      // again and again; one job.
      {"capped at 3 weeks", 3, 0, 200, 3, 1, {}},
      {"picked runs capped at 50 weeks", 9, 0, 5, 50, 1, {0, 17, 4, 1'000'000, 3}},
      // Every run to its jackpot: the last runs handed over to the one-run
      // engine in the middle of their runs.
      {"to the jackpot", 2026, 0, kToTheJackpot, 0, 2, {}},
  };
  for (const Road& road : Roads()) {
    UsingWeekWay in_use(road.way);
    for (const Plan& p : plans) {
      if (p.runs == 0 && p.picked.empty()) continue;
      SCOPED_TRACE(road.name + ", " + p.what);
      BatchPlan plan;
      plan.seed = p.seed;
      plan.first = p.first;
      plan.runs = p.picked.empty() ? p.runs : p.picked.size();
      plan.max_weeks = p.max_weeks;
      plan.jobs = p.jobs;
      plan.picked = p.picked;
      plan.plain_lanes = road.plain_lanes;
      Batch batch(plan);
      batch.Join();
      std::uint64_t weeks = 0;
      for (std::uint64_t i = 0; i < plan.runs; ++i) {
        const RunResult alone = PlayRun(RunSeed(plan.seed, RunIndex(plan, i)), plan.max_weeks);
        ExpectSameRun(batch.Result(i), alone, "run " + std::to_string(i));
        weeks += alone.weeks;
      }
      EXPECT_EQ(batch.WeeksPlayed(), weeks);
      EXPECT_EQ(batch.RunsDone(), plan.runs);
    }
  }
}

// Stopped under way, each run is what it was when the stop came: played
// alone for as many weeks, or ended before it, or never begun.
TEST(LanesTest, ABatchStoppedUnderWayLeavesEachRunAsItStood) {
  for (const Road& road : Roads()) {
    SCOPED_TRACE(road.name);
    UsingWeekWay in_use(road.way);
    BatchPlan plan;
    plan.seed = 5;
    plan.runs = 300;
    plan.max_weeks = kScale == 1 ? 2'000'000 : 250'000;  // past a stretch of either engine
    plan.jobs = 2;
    plan.plain_lanes = road.plain_lanes;
    Batch batch(plan);
    while (batch.WeeksPlayed() < 3'000'000 / kScale) batch.WaitUntilDone(std::chrono::milliseconds(2));
    batch.Stop();
    batch.Join();
    std::uint64_t stopped = 0, begun = 0;
    for (std::uint64_t i = 0; i < plan.runs; ++i) {
      const RunResult& r = batch.Result(i);
      if (r.end == RunEnd::kNone) continue;
      ++begun;
      const std::uint64_t seed = RunSeed(plan.seed, i);
      if (r.end == RunEnd::kStopped) {
        ++stopped;
        RunResult alone = PlayRun(seed, r.weeks);
        EXPECT_EQ(alone.end, RunEnd::kYearsUp) << "run " << i;
        alone.end = RunEnd::kStopped;
        ExpectSameRun(r, alone, "stopped run " + std::to_string(i));
      } else {
        ExpectSameRun(r, PlayRun(seed, plan.max_weeks), "run " + std::to_string(i));
      }
    }
    EXPECT_GE(stopped, 1u);
    EXPECT_LT(begun, plan.runs);
  }
}

}  // namespace
}  // namespace kelbo
