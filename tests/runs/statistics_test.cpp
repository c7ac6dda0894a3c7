// The batch's figures computed into its record: the bins of the waits that
// the report's histogram and the picture draw, the interval of the mean and
// the test of the waits under a cap, each against figures worked by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runs/statistics.h"
#include "tests/runs/sample_batch.h"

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

}  // namespace
}  // namespace kelbo
