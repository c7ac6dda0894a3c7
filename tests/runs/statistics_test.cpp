// The batch's figures computed into its record: the bins of the waits that
// the report's histogram and the picture draw, the interval of the mean and
// the test of the waits under a cap, each against figures worked by hand;
// and the figures that sit on an edge: the median net, the quantiles' ranks,
// a run that broke even, the printed net, the shortest and longest waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runs/report.h"
#include "runs/statistics.h"
#include "tests/runs/sample_batch.h"
#include "tests/runs/sample_run.h"

namespace kelbo {
namespace {

using namespace testing;

TEST(StatisticsTest, TheRoundStepIsTheNextOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    std::uint64_t at_least, step;
  } cases[] = {
      {0, 1},        {1, 1},        {2, 2},           {3, 5},           {5, 5},
      {6, 10},       {10, 10},      {11, 20},         {21, 50},         {51, 100},
      {101, 200},    {370'450, 500'000},              {999'999, 1'000'000},
      {1'000'001, 2'000'000},       {10'000'000'000'000'000'000u, 10'000'000'000'000'000'000u},
      // Past the largest step a word holds: the largest word.
      {10'000'000'000'000'000'001u, UINT64_MAX},      {UINT64_MAX, UINT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundStep(c.at_least), c.step) << c.at_least;
}

// One batch of five sets, binned as the report's text bins it (about 14 to
// the 99th percentile) and as the picture does (about 40 to the 99.5th).
// A week's jackpot chance is p = 5 / 13,983,816, so the q-quantile of the
// wait is about ln(1 / (1 - q)) / p: 12.88M weeks at 99 % (bins of 920k
// rounded to 1M), 14.82M at 99.5 % (370k, to 500k). Under a cap the bins
// stop there, the last cut at it.
TEST(StatisticsTest, TheBinsOfTheTextAndOfThePictureFromOneComputation) {
  const std::vector<std::uint64_t> waits = {1, 20, 20, 21, 50, 500, 520, 1'000'000, 1'000'001, 13'000'000,
                                            19'000'000};
  ExactWaits exact;
  exact.Add(5, waits.size());
  const struct {
    std::uint64_t cap, about;
    double upper;
    std::uint64_t width, steps;
    bool rest;
    WaitBin last;
  } cases[] = {
      {520, 14, 0.99, 50, 11, false, {500, 520, 1, 0}},
      {520, 40, 0.995, 20, 26, false, {500, 520, 1, 0}},
      {0, 14, 0.99, 1'000'000, 13, true, {13'000'000, UINT64_MAX, 1, 0}},
      {0, 40, 0.995, 500'000, 30, true, {15'000'000, UINT64_MAX, 1, 0}},
      // A cap past the bins: the longer waits up to it.
      {20'000'000, 14, 0.99, 1'000'000, 13, true, {13'000'000, 20'000'000, 1, 0}},
  };
  for (const auto& c : cases) {
    const WaitBins bins = BinWaits(waits, exact, c.cap, c.about, c.upper);
    EXPECT_EQ(bins.width, c.width) << c.cap << " " << c.about;
    EXPECT_EQ(bins.steps, c.steps) << c.cap << " " << c.about;
    EXPECT_EQ(bins.rest, c.rest) << c.cap << " " << c.about;
    ASSERT_EQ(bins.bins.size(), c.steps + (c.rest ? 1 : 0)) << c.cap << " " << c.about;
    EXPECT_EQ(bins.bins.back().lo, c.last.lo) << c.cap << " " << c.about;
    EXPECT_EQ(bins.bins.back().hi, c.last.hi) << c.cap << " " << c.about;
    EXPECT_EQ(bins.bins.back().count, c.last.count) << c.cap << " " << c.about;
    // The bins follow each other without a gap, every wait up to the cap in one.
    std::uint64_t counted = 0, tallest = 0;
    double expected = 0;
    for (std::size_t i = 0; i < bins.bins.size(); ++i) {
      EXPECT_EQ(bins.bins[i].lo, i == 0 ? 0 : bins.bins[i - 1].hi) << i;
      counted += bins.bins[i].count;
      tallest = std::max(tallest, bins.bins[i].count);
      expected += bins.bins[i].expected;
    }
    std::uint64_t within = 0;
    for (std::uint64_t w : waits) within += c.cap == 0 || w <= c.cap;
    EXPECT_EQ(counted, within) << c.cap << " " << c.about;
    EXPECT_NEAR(expected, static_cast<double>(waits.size()) * (c.cap != 0 ? exact.Cdf(c.cap) : 1.0), 1e-9);
    EXPECT_GE(bins.tallest, static_cast<double>(tallest));
  }
  // Ten years, bins of 20 weeks: 20 is in (0, 20], 21 in (20, 40], 50 in (40, 60].
  const WaitBins picture = BinWaits(waits, exact, 520, 40, 0.995);
  EXPECT_EQ(picture.bins[0].count, 3u);
  EXPECT_EQ(picture.bins[1].count, 1u);
  EXPECT_EQ(picture.bins[2].count, 1u);
}

// Five waits of 1 to 5 weeks: mean 3, spread (55 - 45) / 4 = 2.5, standard
// error sqrt(2.5 / 5) = 0.707107; the 95 % interval 3 -+ 1.959964 x 0.707107.
TEST(StatisticsTest, TheMeansIntervalIsTwoSidedNinetyFivePercent) {
  BatchShape shape;
  shape.runs = shape.total.emplace(5);
  std::vector<RunResult> results;
  for (std::uint64_t w = 1; w <= 5; ++w) results.push_back(Won(w));
  const BatchStatistics s = StatisticsOf(shape, results);
  ASSERT_TRUE(s.has_intervals);
  EXPECT_NEAR(s.mean_interval.lo, 3 - 1.385904, 1e-6);
  EXPECT_NEAR(s.mean_interval.hi, 3 + 1.385904, 1e-6);
}

// Under a cap the waits of the runs that won are tested against the law of
// the wait given a jackpot within the years. Within one year the chance of
// a jackpot grows all but in a straight line, so that law is x / 52 to
// within 1e-5; for waits of 10, 21, 31, 42 and 52 weeks the largest gap is
// just below 42: 41 / 52 - 3 / 5 = 0.188462. Against the law not given the
// years, the distance would be all but 1.
TEST(StatisticsTest, UnderACapTheWaitsAreTestedGivenAJackpotWithinTheYears) {
  BatchShape shape;
  shape.runs = shape.total.emplace(10);
  shape.years = 1;
  std::vector<RunResult> results;
  for (std::uint64_t w : {10, 21, 31, 42, 52}) {
    results.push_back(Won(w));
    results.push_back(NotWon(52));
  }
  const BatchStatistics s = StatisticsOf(shape, results);
  ASSERT_TRUE(s.has_test);
  EXPECT_EQ(s.tested, 5u);
  EXPECT_NEAR(s.ks_distance, 41.0 / 52 - 0.6, 1e-4);
  ASSERT_TRUE(s.won_p);
  EXPECT_LT(*s.won_p, 1e-9) << "5 of 10 won in a year, where the exact odds expect 0.0002";
}

// ---- Figures that sit on an edge ----

// Built of the report's tests' won run (sample_run.h) and of a run not won
// with a stated number of threes: in this namespace the two hide the sample
// batch's Won and NotWon.
namespace edges {

using sample_run::Won;

// A run whose years ran out after `weeks` weeks with `three` matches of three.
RunResult NotWon(std::uint64_t weeks, std::uint64_t three) {
  RunResult r;
  r.weeks = weeks;
  r.three = three;
  r.jackpot_drawings = 5;
  r.end = RunEnd::kYearsUp;
  return r;
}

BatchStatistics StatisticsOfRuns(const std::vector<RunResult>& results, std::uint64_t years = 0) {
  BatchShape shape;
  shape.batch_seed = 1;
  shape.runs = results.size();
  shape.years = years;
  return StatisticsOf(shape, results);
}

// The median net of a batch is found among its results, byte by byte of the
// key, instead of from a copy of every run's net: both roads, and a plain
// sort, give the same run's net, negative, positive, tied or clamped.
TEST(RunsStatisticsTest, TheMedianNetFoundAmongTheResultsIsTheKeptNetsMedian) {
  std::mt19937_64 random(5);
  const std::uint64_t jackpots[] = {0, 10'000'000, 1'000'000'000'000'000};
  for (std::size_t runs : {1u, 2u, 3u, 10u, 257u, 1000u}) {
    for (std::uint64_t jackpot : jackpots) {
      std::vector<RunResult> results(runs);
      std::vector<std::int64_t> nets;
      for (std::size_t i = 0; i < runs; ++i) {
        RunResult& r = results[i];
        r.weeks = random() % 3000 + 1;
        r.three = random() % 40;
        r.four = static_cast<std::uint32_t>(random() % 3);
        r.six = static_cast<std::uint16_t>(random() % 9 == 0 ? 1 : 0);
        r.jackpot_drawings = 5;
        r.end = i % 7 == 3 ? RunEnd::kNone : r.six != 0 ? RunEnd::kJackpot : RunEnd::kYearsUp;
        if (r.end == RunEnd::kNone) continue;
        const auto spent = static_cast<std::int64_t>(r.weeks * 5);
        const std::int64_t won = static_cast<std::int64_t>(r.three * 5 + r.four * 150) +
                                 static_cast<std::int64_t>(r.six) * static_cast<std::int64_t>(jackpot);
        nets.push_back(won - spent);
      }
      if (nets.empty()) continue;
      std::sort(nets.begin(), nets.end());
      const std::int64_t want = nets[(nets.size() + 1) / 2 - 1];

      BatchShape shape;
      shape.runs = runs;
      shape.years = 100;
      shape.jackpot = jackpot;
      const BatchStatistics found = StatisticsOf(shape, results);
      BatchStatistics kept;
      kept.shape = shape;
      kept.cap_weeks = shape.years * 52;
      for (std::size_t i = 0; i < runs; ++i) kept.Add(i, results[i]);
      kept.Finish();
      EXPECT_TRUE(found.nets.empty()) << "a batch keeps no copy of the nets";
      for (const BatchStatistics* st : {&found, static_cast<const BatchStatistics*>(&kept)}) {
        const SignedAmount m = st->median_net;
        const std::int64_t got = m.negative ? -static_cast<std::int64_t>(m.magnitude) : static_cast<std::int64_t>(m.magnitude);
        EXPECT_EQ(got, want) << runs << " runs, jackpot " << jackpot << (st == &found ? ", found" : ", kept");
      }
    }
  }
}

// The nearest rank: the k-th smallest wait for k = ceil(q n), rounded up
// where q n is not whole, and none past the runs that won.
TEST(RunsStatisticsTest, AQuantileIsTheNearestRankRoundedUp) {
  const struct {
    std::uint64_t runs, won;
    std::optional<std::uint64_t> tenth, median, ninetieth;  // in hundreds of weeks
  } cases[] = {
      {10, 10, 1, 5, 9},                         // q n whole: ranks 1, 5, 9
      {11, 11, 2, 6, 10},                        // 1.1, 5.5, 9.9 up to 2, 6, 10
      {15, 15, 2, 8, 14},                        // 1.5, 7.5, 13.5 up to 2, 8, 14
      {10, 4, 1, std::nullopt, std::nullopt},    // rank 5 is past the 4 that won
      {10, 5, 1, 5, std::nullopt},               // rank 5 is the last that won
  };
  for (const auto& c : cases) {
    std::vector<RunResult> results;
    for (std::uint64_t i = 0; i < c.runs; ++i) results.push_back(i < c.won ? Won(100 * (i + 1)) : NotWon(5200, 0));
    const BatchStatistics st = StatisticsOfRuns(results, c.won < c.runs ? 100 : 0);
    const std::optional<std::uint64_t> expected[3] = {c.tenth, c.median, c.ninetieth};
    for (int q = 0; q < 3; ++q) {
      const std::optional<std::uint64_t> want =
          expected[q] ? std::optional<std::uint64_t>(*expected[q] * 100) : std::nullopt;
      EXPECT_EQ(st.quantiles[q].batch, want) << c.runs << " runs, " << c.won << " won, quantile " << q;
    }
  }
}

// Won against spent: a run that broke even is not ahead; a share that is
// not nothing never prints as nothing, nor one short of all as all.
TEST(RunsStatisticsTest, BreakingEvenIsNotAheadAndNoShareRoundsAway) {
  // One week costs $5: no three is behind, one three is even, two are ahead.
  const std::vector<RunResult> three = {NotWon(1, 0), NotWon(1, 1), NotWon(1, 2)};
  EXPECT_EQ(StatisticsOfRuns(three, 1).ahead, 1u);
  const struct {
    std::uint64_t ahead, runs;
    const char* line;
  } cases[] = {
      {1, 3, "Runs that ended ahead: 1 of 3 (33.33 %).\n"},
      {0, 100'000, "Runs that ended ahead: 0 of 100,000 (0.00 %).\n"},
      {1, 100'000, "Runs that ended ahead: 1 of 100,000 (< 0.01 %).\n"},
      {5, 100'000, "Runs that ended ahead: 5 of 100,000 (0.01 %).\n"},
      {99'999, 100'000, "Runs that ended ahead: 99,999 of 100,000 (> 99.99 %).\n"},
      {3, 3, "Runs that ended ahead: 3 of 3 (100.00 %).\n"},
  };
  for (const auto& c : cases) {
    std::vector<RunResult> results(c.runs, NotWon(1, 1));  // even
    for (std::uint64_t i = 0; i < c.ahead; ++i) results[i] = NotWon(1, 2);
    const std::string r = FormatReport(StatisticsOfRuns(results, 1), "Time: -\n", false, true);
    EXPECT_NE(r.find(c.line), std::string::npos) << c.line << r;
  }
}

// Each mean rounded on its own can make spent, won and net disagree by a
// dollar: $7.50 spent rounds up, $1.25 won down, and -$6.25 net to -$6.
TEST(RunsStatisticsTest, ThePrintedNetIsThePrintedWonMinusThePrintedSpent) {
  const std::vector<RunResult> results = {NotWon(1, 1), NotWon(1, 0), NotWon(2, 0), NotWon(2, 0)};
  const BatchStatistics st = StatisticsOfRuns(results, 1);
  EXPECT_EQ(st.spent_per_run.magnitude, WideSum{8});
  EXPECT_EQ(st.won_per_run.magnitude, WideSum{1});
  EXPECT_EQ(st.net_per_run.magnitude, WideSum{7});
  EXPECT_TRUE(st.net_per_run.negative);
  const std::string r = FormatReport(st, "Time: -\n", false, true);
  EXPECT_NE(r.find("  spent " + std::string(26, ' ') + "$8\n"), std::string::npos) << r;
  EXPECT_NE(r.find("  won   " + std::string(26, ' ') + "$1\n"), std::string::npos) << r;
  EXPECT_NE(r.find("  net   " + std::string(25, ' ') + "-$7   median"), std::string::npos) << r;
}

TEST(RunsStatisticsTest, WhereSomeRunsDidNotWinShortestAndLongestSaySo) {
  std::vector<RunResult> results = {Won(300), Won(100), NotWon(520, 0)};
  std::string r = FormatReport(StatisticsOfRuns(results, 10), "Time: -\n", false, true);
  EXPECT_NE(r.find("  shortest jackpot         100   run 1, seed "), std::string::npos) << r;
  EXPECT_NE(r.find("  longest jackpot          300   run 0, seed "), std::string::npos) << r;
  results.pop_back();
  r = FormatReport(StatisticsOfRuns(results, 10), "Time: -\n", false, true);
  EXPECT_NE(r.find("  shortest                 100   run 1, seed "), std::string::npos) << r;
}

}  // namespace edges

}  // namespace
}  // namespace kelbo
