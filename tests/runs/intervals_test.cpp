// The arithmetic of a batch's uncertainty: the binomial law, the ranks that
// bound a quantile, the Kolmogorov-Smirnov law and sums of squares past 2^128.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runs/intervals.h"

namespace kelbo {
namespace {

TEST(IntervalsTest, TheBinomialLawAndTheOrderStatisticsThatBoundAQuantile) {
  // Sums of the exact law for small n.
  EXPECT_NEAR(BinomialCdf(10, 0.5, 3), 176.0 / 1024, 1e-12);
  EXPECT_NEAR(BinomialTwoSided(100, 0.5, 40), 0.0568879336, 1e-8);
  EXPECT_EQ(BinomialCdf(10, 0.5, -1), 0);
  EXPECT_EQ(BinomialCdf(10, 0.5, 10), 1);
  // The tables of the distribution-free interval for a median and a decile.
  const struct {
    std::uint64_t n;
    double q;
    std::uint64_t lo, hi;
  } cases[] = {{10, 0.5, 2, 9}, {100, 0.5, 40, 61}, {1000, 0.5, 469, 532}, {100, 0.9, 84, 96}, {3, 0.5, 0, 4}};
  for (const auto& c : cases) {
    const Ranks r = QuantileRanks(c.n, c.q);
    EXPECT_EQ(r.lo, c.lo) << c.n << " " << c.q;
    EXPECT_EQ(r.hi, c.hi) << c.n << " " << c.q;
  }
  // The Kolmogorov law's 5 % point, 1.358 / sqrt(n).
  EXPECT_NEAR(KolmogorovP(1.3581 / 1000, 1'000'000), 0.05, 1e-3);
  EXPECT_EQ(KolmogorovP(0, 10), 1);
  // A sum of squares past 2^128 keeps its wraps.
  WideSquares sq;
  const WideSum big = WideSum{1} << 127;
  sq.Add(big);
  sq.Add(big);
  sq.Add(3);
  EXPECT_EQ(sq.wraps, 1u);
  EXPECT_DOUBLE_EQ(sq.Value(), std::ldexp(1.0, 128));
}

// The law of a wait of 1 to 10 weeks, each as likely, against samples of
// five: the distance is the largest gap on either side of each step of the
// sample's spread, a step of one height for each value however often it
// comes.
TEST(IntervalsTest, TheKolmogorovDistanceIsTheLargestGapEitherSideOfEachStep) {
  auto cdf = [](std::uint64_t x) { return static_cast<double>(std::min<std::uint64_t>(x, 10)) / 10; };
  const struct {
    const char* where;
    std::vector<std::uint64_t> sample;
    double distance;
  } cases[] = {
      // Three of five at 1 and a fourth at 2: 4/5 against 2/10 at 2.
      {"the sample above the law, at a step", {1, 1, 1, 2, 9}, 0.6},
      // One of five up to 8, where the law has 8/10: just below the step at 9.
      {"the law above the sample, below a step", {2, 9, 9, 9, 10}, 0.6},
      // None below 6, where the law has 5/10: just below the first step.
      {"the law above the sample, below the first step", {6, 7, 8, 9, 10}, 0.5},
      // Each step up to the law, which lies a tenth above just below each.
      {"a step at every other week", {2, 4, 6, 8, 10}, 0.1},
  };
  for (const auto& c : cases) EXPECT_NEAR(KolmogorovDistance(c.sample, cdf), c.distance, 1e-12) << c.where;
}

}  // namespace
}  // namespace kelbo
