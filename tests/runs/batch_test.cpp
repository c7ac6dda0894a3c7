// The batch itself: each run's seed from the batch's, a seeded batch on
// every core against the exact odds, and a batch stopped under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/odds.h"
#include "game/weeks.h"
#include "runs/batch.h"

namespace kelbo {
namespace {

// ---- The run seeds ----

// Values computed once outside the program (splitmix64 in a few lines of
// Python, tests/runs/fixtures/second_road.py --seeds): every CSV ever made
// and the README's formula depend on them, so they are written out here.
TEST(RunsSeedTest, RunSeedsAreTheSplitMixOutputsAfterTheBatchSeed) {
  const struct {
    std::uint64_t batch_seed, index, seed;
  } cases[] = {
      {0, 0, 16294208416658607535u},
      {0, 1, 7960286522194355700u},
      {1, 0, 10451216379200822465u},
      {1, 459, 12074805971578112626u},
      {1, 503, 16154278673000116595u},
      {6, 1086, 9780577168268328017u},
      {18446744073709551615u, 0, 16490336266968443936u},
      {18446744073709551615u, 18446744073709551614u, 15999695513772384452u},
  };
  for (const auto& c : cases) EXPECT_EQ(RunSeed(c.batch_seed, c.index), c.seed) << c.batch_seed << " " << c.index;
}

// ---- A seeded batch against the exact odds ----

// Bounds that a correct program fails with a probability below one in a
// million: |Z| > 4.892 for a normal count, and the Dvoretzky-Kiefer-Wolfowitz
// bound for the whole spread of the waits, P(sup |F_n - F| > e) <= 2 exp(-2 n e^2).
constexpr double kZ = 4.892;
constexpr double kAlpha = 1e-6;

TEST(RunsBatchTest, ASeededBatchAgreesWithTheExactOdds) {
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kRuns = 60, kYears = 2000;
#else
  constexpr std::uint64_t kRuns = 400, kYears = 20000;
#endif
  BatchPlan plan;
  plan.seed = 2026;
  plan.runs = kRuns;
  plan.max_weeks = kYears * 52;
  plan.jobs = UsableCores();
  Batch batch(plan);
  batch.Join();

  ExactWaits exact;
  std::vector<std::uint64_t> waits;
  double weeks = 0, three = 0, four = 0, five = 0;
  for (const RunResult& r : batch.Results()) {
    ASSERT_NE(r.end, RunEnd::kNone);
    ASSERT_NE(r.end, RunEnd::kStopped);
    exact.Add(r.jackpot_drawings);
    weeks += static_cast<double>(r.weeks);
    three += static_cast<double>(r.three);
    four += static_cast<double>(r.four);
    five += static_cast<double>(r.five);
    if (r.end == RunEnd::kJackpot) {
      waits.push_back(r.weeks);
      EXPECT_EQ(r.six, 1u);
      EXPECT_NE(r.winning_set, 0u);
      EXPECT_EQ(std::popcount(r.jackpot_numbers), 6);
    } else {
      EXPECT_EQ(r.weeks, plan.max_weeks);
    }
  }
  std::sort(waits.begin(), waits.end());

  // The share that won: binomial.
  const double p_won = exact.Cdf(plan.max_weeks);
  const double n = static_cast<double>(kRuns);
  EXPECT_NEAR(static_cast<double>(waits.size()), n * p_won, kZ * std::sqrt(n * p_won * (1 - p_won)));

  // The spread: at every wait seen (either side of its step), the share of
  // runs that had won by then against the exact odds.
  const double e = std::sqrt(std::log(2 / kAlpha) / (2 * n));
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const double f = exact.Cdf(waits[i]);
    EXPECT_LE(std::abs(static_cast<double>(i + 1) / n - f), e) << "at " << waits[i];
    EXPECT_LE(std::abs(static_cast<double>(i) / n - exact.Cdf(waits[i] - 1)), e) << "at " << waits[i];
  }

  // The tallies over the weeks played. A week's count of sets matching m,
  // X, lies in 0..5, so Var X <= E[X^2] <= 5 E[X]: the bound uses that.
  const double c = 13'983'816.0;
  const struct {
    double tally, ways;
  } tallies[] = {{three, 20.0 * 12341}, {four, 15.0 * 903}, {five, 6.0 * 43}};
  for (const auto& t : tallies) {
    const double mean = weeks * 5 * t.ways / c;
    EXPECT_NEAR(t.tally, mean, kZ * std::sqrt(5 * mean)) << t.ways;
  }
}

TEST(RunsBatchTest, AStoppedBatchEndsItsRunsUnderWayAndBeginsNoMore) {
  BatchPlan plan;
  plan.seed = 5;
  plan.runs = 1000;  // hours of weeks on one job
  plan.jobs = 2;
  Batch batch(plan);
  while (batch.WeeksPlayed() == 0) batch.WaitUntilDone(std::chrono::milliseconds(5));
  batch.Stop();
  EXPECT_TRUE(batch.WaitUntilDone(std::chrono::seconds(1)));
  batch.Join();
  std::uint64_t stopped = 0, none = 0;
  for (const RunResult& r : batch.Results()) {
    stopped += r.end == RunEnd::kStopped;
    none += r.end == RunEnd::kNone;
  }
  // At most a run in each lane of each job.
  EXPECT_GE(stopped, 1u);
  EXPECT_LE(stopped, plan.jobs * WeekWayInUse().lanes);
  EXPECT_GT(none, 900u);
}

}  // namespace
}  // namespace kelbo
