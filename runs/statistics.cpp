#include "runs/statistics.h"

#include <algorithm>

namespace kelbo {

namespace {

// The k-th smallest wait for k = ceil(q n), q = tenths / 10 (at least the
// first); none when fewer than k runs had their jackpot.
std::optional<std::uint64_t> SampleQuantile(const std::vector<std::uint64_t>& sorted, std::uint64_t n,
                                            unsigned tenths) {
  const auto k = std::max<std::uint64_t>(1, static_cast<std::uint64_t>((WideSum{n} * tenths + 9) / 10));
  if (k > sorted.size()) return std::nullopt;
  return sorted[k - 1];
}

// total / n rounded half away from zero.
SignedAmount PerRun(SignedAmount total, std::uint64_t n) {
  const WideSum m = (total.magnitude + n / 2) / n;
  return {m, total.negative && m != 0};
}

}  // namespace

void BatchStatistics::Add(std::uint64_t index, const RunResult& r) {
  if (r.end == RunEnd::kNone) return;
  ++played;
  exact.Add(r.jackpot_drawings);
  if (r.jackpot_drawings < 5) ++coinciding;
  weeks += r.weeks;
  const WideSum s = Spending(WideSum{r.weeks});
  const WideSum g = Winnings<WideSum>(r.three, r.four, r.five, r.six, shape.jackpot.value_or(0));
  spent += s;
  gained += g;
  if (g > s) ++ahead;  // a run that broke even is not ahead
  if (r.end == RunEnd::kStopped) ++stopped;
  if (r.end != RunEnd::kJackpot) return;
  ++won;
  waits.push_back(r.weeks);
  if (r.weeks < shortest) shortest = r.weeks, shortest_run = shape.first + index;
  if (r.weeks > longest) longest = r.weeks, longest_run = shape.first + index;
}

void BatchStatistics::Finish() {
  std::sort(waits.begin(), waits.end());
  if (played == 0) return;
  censored = won < played;
  const unsigned tenths[3] = {1, 5, 9};
  for (int i = 0; i < 3; ++i) {
    WaitQuantile& q = quantiles[i];
    q.tenths = tenths[i];
    q.batch = SampleQuantile(waits, played, tenths[i]);
    const std::uint64_t e = exact.Quantile(tenths[i] / 10.0);
    if (cap_weeks == 0 || e <= cap_weeks) q.exact = e;
  }
  // Past a cap or a stop the mean of the waits is not known: the mean of
  // the weeks played stands beside the mean of min(wait, cap).
  mean_played = static_cast<double>(weeks) / static_cast<double>(played);
  if (!censored)
    exact_mean = exact.Mean();
  else if (stopped == 0)
    exact_mean = exact.MeanCapped(cap_weeks);
  if (censored && cap_weeks != 0 && stopped == 0) {
    expected_won = exact.Cdf(cap_weeks) * static_cast<double>(played);
    expected_not_won = (1 - exact.Cdf(cap_weeks)) * static_cast<double>(played);
  }

  spent_per_run = PerRun({spent, false}, played);
  won_per_run = PerRun({gained, false}, played);
  // The net from the two rounded figures, so that the lines printed add up.
  const WideSum w = won_per_run.magnitude, c = spent_per_run.magnitude;
  net_per_run = w >= c ? SignedAmount{w - c, false} : SignedAmount{c - w, true};
  ahead_percent = 100.0 * static_cast<double>(ahead) / static_cast<double>(played);
  back_per_dollar = spent != 0 ? static_cast<double>(gained) / static_cast<double>(spent) : 0;
  exact_back_per_dollar = ExpectedReturnPerDollar(shape.jackpot.value_or(0));
}

BatchStatistics StatisticsOf(const BatchShape& shape, const std::vector<RunResult>& results) {
  BatchStatistics s;
  s.shape = shape;
  s.cap_weeks = shape.years * 52;
  for (std::size_t i = 0; i < results.size(); ++i) s.Add(i, results[i]);
  s.Finish();
  return s;
}

}  // namespace kelbo
