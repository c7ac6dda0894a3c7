// The arithmetic of a batch's uncertainty: the binomial law, the ranks of
// order statistics that bound a quantile, the Kolmogorov-Smirnov distance of
// a sample to a law and its p-value, and sums of squares that stay exact
// whatever order the runs come in (a joined report must match byte for byte).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/core/number_text.h"

namespace kelbo {

// A sum of squares or products that may pass 2^128: its wraps are counted.
struct WideSquares {
  WideSum low = 0;
  std::uint64_t wraps = 0;
  void Add(WideSum x) {
    const WideSum before = low;
    low += x;
    if (low < before) ++wraps;
  }
  double Value() const;
};

// P(B <= k) for B binomial with n trials of chance p; 0 for k < 0.
double BinomialCdf(std::uint64_t n, double p, std::int64_t k);
// The two-sided p-value of k successes: twice the smaller tail, at most 1.
double BinomialTwoSided(std::uint64_t n, double p, std::uint64_t k);

// The ranks (1-based) of the order statistics X_(lo) <= X_(hi) of n draws
// that hold the q-quantile of any law with at least 95 % chance; lo 0 when
// no order statistic is low enough, hi n + 1 when none is high enough.
struct Ranks {
  std::uint64_t lo = 0, hi = 0;
};
Ranks QuantileRanks(std::uint64_t n, double q);

// The largest gap between the sample's spread (sorted, whole numbers) and
// the law `cdf`, either side of each step: for a law on whole numbers
// cdf(x - 1) is its value just below x.
double KolmogorovDistance(const std::vector<std::uint64_t>& sorted,
                          const std::function<double(std::uint64_t)>& cdf);
// The asymptotic chance of a distance at least d among n draws of a
// continuous law (Stephens' correction for small n); for a law on whole
// numbers it is conservative.
double KolmogorovP(double d, std::uint64_t n);

// The normal quantile of a two-sided 95 % interval.
inline constexpr double kZ95 = 1.959963984540054;

}  // namespace kelbo
