/*
 * Computes binomial probabilities and, from them, rank bounds and two-sided p-values, as well as a
 * sample's distance to a law and the p-value of such a distance. The binomial results rest on one
 * cumulative function that sums the tail on the far side of k from the mean. The rank search
 * starts from a normal approximation and steps until that function confirms each bound.
 */
#include "runs/intervals.h"

#include <algorithm>
#include <cmath>

namespace kelbo {

namespace {

double LogPmf(std::uint64_t n, double p, std::uint64_t k) {
  const double dn = static_cast<double>(n), dk = static_cast<double>(k);
  return std::lgamma(dn + 1) - std::lgamma(dk + 1) - std::lgamma(dn - dk + 1) + dk * std::log(p) +
         (dn - dk) * std::log1p(-p);
}

// The sum of the pmf from k away from the mean (down when `down`), where the
// terms only shrink.
double Tail(std::uint64_t n, double p, std::uint64_t k, bool down) {
  // Logarithms give just the first term, so large factorials do not overflow; later terms follow
  // by the ratio of neighbours. With n = 4, p = 0.5 and j = 2 the step down is 2 * 0.5 / (3 * 0.5)
  // = 2/3, from 6/16 to 4/16.
  double term = std::exp(LogPmf(n, p, k)), sum = 0;
  std::uint64_t j = k;
  for (;;) {
    sum += term;
    // A first term that underflows to 0 stops here too, as 0 <= 0.
    if (term <= sum * 1e-17) break;
    if (down) {
      if (j == 0) break;
      term *= static_cast<double>(j) * (1 - p) / (static_cast<double>(n - j + 1) * p);
      --j;
    } else {
      if (j == n) break;
      term *= static_cast<double>(n - j) * p / (static_cast<double>(j + 1) * (1 - p));
      ++j;
    }
  }
  return sum;
}

}  // namespace

double WideSquares::Value() const {
  return static_cast<double>(low) + std::ldexp(static_cast<double>(wraps), 128);
}

double BinomialCdf(std::uint64_t n, double p, std::int64_t k) {
  if (k < 0) return 0;
  const auto uk = static_cast<std::uint64_t>(k);
  // With p at 0 or 1 handled here, Tail never divides by zero.
  if (uk >= n || p <= 0) return 1;
  if (p >= 1) return 0;
  // From the side of k that lies away from the mean, so the terms shrink.
  if (static_cast<double>(uk) < static_cast<double>(n) * p) return std::min(1.0, Tail(n, p, uk, true));
  return std::clamp(1 - Tail(n, p, uk + 1, false), 0.0, 1.0);
}

double BinomialTwoSided(std::uint64_t n, double p, std::uint64_t k) {
  const double below = BinomialCdf(n, p, static_cast<std::int64_t>(k));
  // Both tails count k itself, so they add up to 1 plus its chance, and twice the smaller can pass
  // 1.
  const double above = 1 - BinomialCdf(n, p, static_cast<std::int64_t>(k) - 1);
  return std::min(1.0, 2 * std::min(below, above));
}

Ranks QuantileRanks(std::uint64_t n, double q) {
  const double dn = static_cast<double>(n), sd = std::sqrt(dn * q * (1 - q));
  auto below = [&](std::uint64_t r) {  // P(B <= r - 1)
    return BinomialCdf(n, q, static_cast<std::int64_t>(r) - 1);
  };
  auto guess = [&](double x) {
    return static_cast<std::uint64_t>(std::clamp(std::floor(x), 0.0, dn + 1));
  };
  // lo: the highest rank with P(B < lo) <= 2.5 %.
  std::uint64_t lo = guess(dn * q - kZ95 * sd);
  while (lo > 0 && below(lo) > 0.025) --lo;
  while (lo < n && below(lo + 1) <= 0.025) ++lo;
  // hi: the lowest rank with P(B <= hi - 1) >= 97.5 %.
  std::uint64_t hi = std::max<std::uint64_t>(1, guess(dn * q + kZ95 * sd + 1));
  while (hi <= n && below(hi) < 0.975) ++hi;
  while (hi > 1 && below(hi - 1) >= 0.975) --hi;
  return {lo, std::min(hi, n + 1)};
}

double KolmogorovDistance(const std::vector<std::uint64_t>& sorted,
                          const std::function<double(std::uint64_t)>& cdf) {
  const double m = static_cast<double>(sorted.size());
  double d = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    // One step for every value, however often it comes.
    const std::uint64_t x = sorted[i];
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == x) ++j;
    // In the sample 3, 3, 5 the value 3 has i = 0 and j = 2: its step from 0 to 2/3 is held
    // against cdf(2) and cdf(3).
    const double before = x > 0 ? cdf(x - 1) : 0;
    d = std::max({d, std::abs(static_cast<double>(i) / m - before), std::abs(static_cast<double>(j) / m - cdf(x))});
    i = j;
  }
  return d;
}

double KolmogorovP(double d, std::uint64_t n) {
  if (n == 0 || d <= 0) return 1;
  const double rn = std::sqrt(static_cast<double>(n));
  const double lambda = (rn + 0.12 + 0.11 / rn) * d;
  // The series converges slowly for small lambda, where the chance is 1 to about 1e-12.
  if (lambda < 0.2) return 1;
  double sum = 0, sign = 1;
  for (int k = 1; k <= 100; ++k) {
    const double term = std::exp(-2.0 * k * k * lambda * lambda);
    sum += sign * term;
    if (term < 1e-18) break;
    sign = -sign;
  }
  return std::clamp(2 * sum, 0.0, 1.0);
}

}  // namespace kelbo
