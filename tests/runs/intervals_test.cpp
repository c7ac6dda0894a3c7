// The arithmetic of a batch's uncertainty: the binomial law, the ranks that
// bound a quantile, the Kolmogorov-Smirnov law and sums of squares past 2^128.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace kelbo
