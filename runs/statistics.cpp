/*
 * Collects the results of a batch run by run into integer tallies and exact sums, then derives
 * quantiles, means, money figures, intervals and tests from them. A shape and its cap must be set
 * before the first run is added, and Finish comes after the last. Both kinds of run meet in
 * AddPlayed, so the later figures don't depend on which game was played. Finish sorts the waits
 * first, since the quantiles, the bounds and the distance test read them by rank, and leaves the
 * uncertainty for last because it builds on the means. Histogram bins are cut separately from the
 * sorted waits.
 */
#include "runs/statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelbo {

namespace {

// The k-th smallest wait for k = ceil(q n), q = tenths / 10 (at least the
// first); none when fewer than k runs had their jackpot.
std::optional<std::uint64_t> SampleQuantile(const std::vector<std::uint64_t>& sorted, std::uint64_t n,
                                            unsigned tenths) {
  // The product is taken in 128 bits, and adding 9 rounds the division up: n = 25 with tenths = 1
  // gives 34 / 10 = 3.
  const auto k = std::max<std::uint64_t>(1, static_cast<std::uint64_t>((WideSum{n} * tenths + 9) / 10));
  // Runs without a jackpot rank after all the waits: with 10 played and 6 won, the 90th percentile
  // needs k = 9 and has no value.
  if (k > sorted.size()) return std::nullopt;
  return sorted[k - 1];
}

// total / n rounded half away from zero.
SignedAmount PerRun(SignedAmount total, std::uint64_t n) {
  // n must not be 0. A total of 7 over 2 runs gives (7 + 1) / 2 = 4; a result of zero drops its
  // sign.
  const WideSum m = (total.magnitude + n / 2) / n;
  return {m, total.negative && m != 0};
}

// A run's net in dollars, kept within +-INT64_MAX so that its magnitude
// never overflows.
std::int64_t ClampedNet(WideSum spent, WideSum gained) {
  // The limit is applied before the cast, while the difference is still 128 bits wide. Both
  // branches subtract the smaller from the larger, as WideSum has no negative values.
  constexpr WideSum kMost = INT64_MAX;
  return gained >= spent ? static_cast<std::int64_t>(std::min(gained - spent, kMost))
                         : -static_cast<std::int64_t>(std::min(spent - gained, kMost));
}

// Works the net out again from the stored counts. The jackpot must be the one Add used, or the
// median would not fit the other figures.
std::int64_t NetOf(const RunResult& r, std::uint64_t jackpot) {
  return ClampedNet(Spending(WideSum{r.weeks}), Winnings<WideSum>(r.three, r.four, r.five, r.six, jackpot));
}

// The k-th smallest (from 0) of the nets of the runs played, found among
// the results without a copy of the nets: a byte of the key at a time, from
// the top, each pass counting the runs whose higher bytes are those found.
std::int64_t KthNet(const std::vector<RunResult>& results, std::uint64_t jackpot, std::uint64_t k) {
  // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFF... and 0
  // becomes 0x8000..., just above it.
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;  // keys in the order of the nets
  std::uint64_t prefix = 0;
  for (int shift = 56; shift >= 0; shift -= 8) {
    // Masks the bytes already settled. The top byte has none, and needs its own case because a
    // shift by 64 is undefined.
    const std::uint64_t high = shift == 56 ? 0 : ~std::uint64_t{0} << (shift + 8);
    std::array<std::uint64_t, 256> count{};
    for (const RunResult& r : results) {
      // The same skip as in Add, so that ranks here run over exactly the runs counted in played.
      if (r.end == RunEnd::kNone) continue;
      const std::uint64_t key = static_cast<std::uint64_t>(NetOf(r, jackpot)) ^ kSign;
      if ((key & high) == prefix) ++count[(key >> shift) & 0xFF];
    }
    // Walks to the byte value that holds rank k and leaves k as the rank within it: with counts 3
    // and 4, k = 5 becomes 2 in the second bucket.
    std::size_t b = 0;
    while (b < 255 && k >= count[b]) k -= count[b++];
    prefix |= std::uint64_t{b} << shift;
  }
  return static_cast<std::int64_t>(prefix ^ kSign);
}

SignedAmount AmountOf(std::int64_t net) {
  // Negated as unsigned, which is defined for every value, INT64_MIN included.
  return {static_cast<WideSum>(net < 0 ? 0u - static_cast<std::uint64_t>(net) : static_cast<std::uint64_t>(net)),
          net < 0};
}

}  // namespace

void BatchStatistics::Add(std::uint64_t index, const RunResult& r) {
  if (r.end == RunEnd::kNone) return;
  exact.Add(r.jackpot_drawings);
  // Five different sets would win in five drawings, so fewer means that some of them coincide.
  if (r.jackpot_drawings < 5) ++coinciding;
  AddPlayed(index, r.weeks, r.end, Spending(WideSum{r.weeks}),
            Winnings<WideSum>(r.three, r.four, r.five, r.six, shape.jackpot.value_or(0)));
}

// shape.game must be set. tallies holds one count per prize row, in the order of the game's rows,
// and is summed into tiers by position.
void BatchStatistics::AddGame(std::uint64_t index, const GameRunResult& r, std::span<const std::uint64_t> tallies) {
  if (r.end == RunEnd::kNone) return;
  const GameShape& g = *shape.game;
  // Distinct tickets win the jackpot in different drawings.
  const Outcome top = TopOutcome(g.game.drums);
  exact.Add(std::uint64_t{r.jackpot_tickets} * OutcomeWays(g.game.drums, top.main, top.bonus));
  if (r.jackpot_tickets < g.tickets) ++coinciding;
  if (tiers.size() < tallies.size()) tiers.resize(tallies.size());
  for (std::size_t i = 0; i < tallies.size(); ++i) tiers[i] += tallies[i];
  if (g.interest) {
    // Each run is compounded over its own number of draws, so the sum can't be worked out from the
    // total of draws.
    saved += GameSaved(g, r.draws);
    draws_played.push_back(r.draws);
  }
  AddPlayed(index, r.draws, r.end, GameSpending(g, r.draws), GameWinnings(g, tallies, shape.jackpot.value_or(0)));
}

// Takes a run's draws with its money spent (s) and gained (g). Stopped and capped runs count in
// the totals and sums too; only a jackpot adds to won, waits and the extremes.
void BatchStatistics::AddPlayed(std::uint64_t index, std::uint64_t draws, RunEnd end, WideSum s, WideSum g) {
  ++played;
  weeks += draws;
  spent += s;
  gained += g;
  weeks_squared.Add(WideSum{draws} * draws);
  spent_squared.Add(s * s);
  gained_squared.Add(g * g);
  spent_gained.Add(s * g);
  if (keep_nets) nets.push_back(ClampedNet(s, g));
  if (g > s) ++ahead;  // a run that broke even is not ahead
  if (end == RunEnd::kStopped) ++stopped;
  if (end != RunEnd::kJackpot) return;
  ++won;
  waits.push_back(draws);
  // Ties go to the lower run, whatever order the runs come in.
  const std::uint64_t run = shape.first + index;
  if (draws < shortest || (draws == shortest && run < shortest_run)) shortest = draws, shortest_run = run;
  if (draws > longest || (draws == longest && run < longest_run)) longest = draws, longest_run = run;
}

std::uint64_t CapOf(const BatchShape& shape) {
  // Zero years gives 0, which the rest of the code reads as no cap. Ten years at 2 draws a week
  // give 1040.
  return shape.years * 52 * (shape.game ? shape.game->game.draws_per_week : 1);
}

WideSum GameSpending(const GameShape& g, std::uint64_t draws) {
  // Starting from a WideSum keeps the whole product in 128 bits.
  return WideSum{draws} * g.tickets * static_cast<WideSum>(g.game.price);
}

WideSum GameWinnings(const GameShape& g, std::span<const std::uint64_t> tallies, std::uint64_t jackpot) {
  WideSum won = 0;
  for (std::size_t i = 0; i < tallies.size() && i < g.game.prizes.size(); ++i) {
    const Prize& p = g.game.prizes[i].prize;
    switch (p.kind) {
      case PrizeKind::kAmount: won += WideSum{tallies[i]} * static_cast<WideSum>(p.amount); break;
      case PrizeKind::kFreeTicket: won += WideSum{tallies[i]} * static_cast<WideSum>(g.game.price); break;
      case PrizeKind::kJackpot:
        // jackpot is in whole currency units, and units turns it into the smallest ones. A jackpot
        // not given arrives as 0, so these rows then add nothing.
        won += WideSum{tallies[i]} * jackpot * static_cast<WideSum>(g.game.units);
        break;
      case PrizeKind::kNothing: break;
    }
  }
  return won;
}

WideSum GameSaved(const GameShape& g, std::uint64_t draws) {
  if (!g.interest) return 0;
  // One draw's payment covers all the tickets, and the year has the same 52 weeks of draws as in
  // CapOf.
  return SavedValue(g.tickets * static_cast<std::uint64_t>(g.game.price), draws, *g.interest,
                    std::uint64_t{52} * g.game.draws_per_week);
}

void BatchStatistics::Finish() {
  std::sort(waits.begin(), waits.end());
  if (played == 0) return;
  // Set before the means below, which choose their form by it.
  censored = won < played;
  const unsigned tenths[3] = {1, 5, 9};
  for (int i = 0; i < 3; ++i) {
    WaitQuantile& q = quantiles[i];
    q.tenths = tenths[i];
    q.batch = SampleQuantile(waits, played, tenths[i]);
    const std::uint64_t e = exact.Quantile(tenths[i] / 10.0);
    // An exact quantile past the cap is left empty, as the batch could not show it either.
    if (cap_weeks == 0 || e <= cap_weeks) q.exact = e;
  }
  // Past a cap or a stop the mean of the waits is not known: the mean of
  // the weeks played stands beside the mean of min(wait, cap).
  mean_played = static_cast<double>(weeks) / static_cast<double>(played);
  // With every run won the plain mean is comparable. Under a cap it is the capped mean, and after
  // a stop there is none, since the runs under way ended at no fixed limit.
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
  // With 2 runs, 5 gained and 8 spent, the rounded figures are 3 and 4 and the net -1; rounding -3
  // / 2 directly would give -2.
  net_per_run = w >= c ? SignedAmount{w - c, false} : SignedAmount{c - w, true};
  ahead_percent = 100.0 * static_cast<double>(ahead) / static_cast<double>(played);
  back_per_dollar = spent != 0 ? static_cast<double>(gained) / static_cast<double>(spent) : 0;
  if (shape.game) {
    const GameShape& g = *shape.game;
    odds = ExactOdds(g.game, WideSum{shape.jackpot.value_or(0)} * static_cast<WideSum>(g.game.units));
    exact_back_per_dollar = odds.return_per_unit.Value();
    // Gives every prize row an entry, even when no run brought tallies.
    tiers.resize(g.game.prizes.size());
    tier_expected.assign(g.game.prizes.size(), 0.0);
    // The table's ways over its drawings, times every ticket of every draw.
    const double chances = static_cast<double>(weeks) * static_cast<double>(g.tickets);
    for (std::size_t i = 0; i < g.game.prizes.size(); ++i) {
      const Outcome o = g.game.prizes[i].outcome;
      tier_expected[i] = static_cast<double>(OutcomeWays(g.game.drums, o.main, o.bonus)) /
                         static_cast<double>(odds.drawings) * chances;
    }
    if (g.interest) {
      saved_per_run = (saved + played / 2) / played;
      // The value grows with the draws: the median run's draws give it.
      const auto mid = draws_played.begin() + static_cast<std::ptrdiff_t>(MedianRank() - 1);
      // Only the element at mid is needed, so a full sort is spared; the order of draws_played is
      // lost.
      std::nth_element(draws_played.begin(), mid, draws_played.end());
      saved_median = GameSaved(g, *mid);
    }
  } else {
    exact_back_per_dollar = ExpectedReturnPerDollar(shape.jackpot.value_or(0));
  }
  // Empty when keep_nets is false; the overload of StatisticsOf for plain results then sets
  // median_net itself, after this returns.
  if (!nets.empty()) {
    const auto mid = nets.begin() + static_cast<std::ptrdiff_t>(MedianRank() - 1);
    std::nth_element(nets.begin(), mid, nets.end());
    median_net = AmountOf(*mid);
  }
  FinishUncertainty();
}

// Ranks count from 1. With 100 played and 60 won, rank 55 gives the 55th wait, rank 70 a run that
// did not win, and rank 101 no bound.
WaitBound BatchStatistics::BoundAt(std::uint64_t rank) const {
  if (rank == 0 || rank > played) return {};
  if (rank > waits.size()) return {WaitBound::kNotWon, 0};
  return {WaitBound::kWeeks, waits[rank - 1]};
}

void BatchStatistics::FinishUncertainty() {
  // The spread divides by n - 1, so one run is not enough.
  if (played < 2 || stopped != 0) return;
  has_intervals = true;
  const double n = static_cast<double>(played);
  for (int i = 0; i < 3; ++i) {
    const Ranks r = QuantileRanks(played, quantiles[i].tenths / 10.0);
    quantile_intervals[i] = {BoundAt(r.lo), BoundAt(r.hi)};
  }
  // The mean from the sample's spread, exact sums turned to doubles once.
  auto spread = [&](double squares, double sum) {
    // The sample variance from two sums: draws 2 and 4 give (20 - 36 / 2) / 1 = 2. Rounding could
    // leave a tiny negative value, whose square root would be NaN, hence the floor at 0.
    return std::max(0.0, (squares - sum * sum / n) / (n - 1));
  };
  const double w = static_cast<double>(weeks);
  const double half = kZ95 * std::sqrt(spread(weeks_squared.Value(), w) / n);
  mean_interval = {mean_played - half, mean_played + half};
  // The ratio of two means: the spread of gained - R spent (the delta method).
  if (spent != 0) {
    const double r = back_per_dollar, mean_spent = static_cast<double>(spent) / n;
    // The sum of (gained - r spent) squared, multiplied out so that the stored sums suffice
    // without another pass over the runs. These differences average zero because r is the ratio of
    // the totals.
    const double residual =
        std::max(0.0, gained_squared.Value() - 2 * r * spent_gained.Value() + r * r * spent_squared.Value());
    const double se = std::sqrt(residual / (n * (n - 1))) / mean_spent;
    back_interval = {back_per_dollar - kZ95 * se, back_per_dollar + kZ95 * se};
  }

  if (!censored) {
    has_test = true;
    tested = played;
    ks_distance = KolmogorovDistance(waits, [&](std::uint64_t x) { return exact.Cdf(x); });
    ks_p = KolmogorovP(ks_distance, tested);
  } else if (cap_weeks != 0) {
    // Under a cap two things are tested apart: how many runs won, and how the waits of the winners
    // are spread.
    has_test = true;
    const double within = exact.Cdf(cap_weeks);
    won_p = BinomialTwoSided(played, within, won);
    tested = won;
    if (won > 0) {
      // Dividing by within makes the law reach 1 at the cap: if 0.4 of runs should win in time and
      // 0.1 by x, the law at x is 0.25.
      ks_distance = KolmogorovDistance(waits, [&](std::uint64_t x) { return exact.Cdf(std::min(x, cap_weeks)) / within; });
      ks_p = KolmogorovP(ks_distance, tested);
    }
  }
}

std::uint64_t RoundStep(std::uint64_t at_least) {
  for (std::uint64_t unit = 1;; unit *= 10)
    for (std::uint64_t m : {1u, 2u, 5u}) {
      // Dividing instead of multiplying finds an overflow before it happens; a request past the
      // last step gets UINT64_MAX. Otherwise 37 gives 50, and 0 gives 1.
      if (unit > UINT64_MAX / m) return UINT64_MAX;
      if (unit * m >= at_least) return unit * m;
    }
}

// sorted must be in ascending order, as the counts come from binary searches.
WaitBins BinWaits(const std::vector<std::uint64_t>& sorted, const ExactWaits& exact, std::uint64_t cap,
                  std::uint64_t about, double upper) {
  std::uint64_t top = std::max<std::uint64_t>(exact.runs() != 0 ? exact.Quantile(upper) : 1, 1);
  if (cap != 0) top = std::min(top, cap);
  WaitBins out;
  about = std::max<std::uint64_t>(about, 1);
  // Both divisions round up: top = 3900 and about = 40 ask for 98, which becomes a width of 100
  // and 39 steps.
  out.width = RoundStep((top + about - 1) / about);
  out.steps = (top + out.width - 1) / out.width;
  // Under a cap the extra bin is needed only if the steps stop short of it.
  out.rest = cap == 0 || out.steps * out.width < cap;
  for (std::uint64_t b = 0; b < out.steps; ++b) {
    const std::uint64_t lo = b * out.width;
    out.bins.push_back({lo, cap != 0 ? std::min(cap, lo + out.width) : lo + out.width});
  }
  if (out.rest) out.bins.push_back({out.steps * out.width, cap != 0 ? cap : UINT64_MAX});
  // A wait on an edge belongs to the bin below it.
  const double runs = static_cast<double>(exact.runs());
  for (WaitBin& b : out.bins) {
    // Waits up to hi less waits up to lo: with a width of 100, a wait of 100 falls in the first
    // bin.
    b.count = static_cast<std::uint64_t>(std::upper_bound(sorted.begin(), sorted.end(), b.hi) -
                                         std::upper_bound(sorted.begin(), sorted.end(), b.lo));
    // The open bin takes all the probability that is left, so the expected counts add up to the
    // number of runs.
    b.expected = runs * ((b.hi == UINT64_MAX ? 1.0 : exact.Cdf(b.hi)) - exact.Cdf(b.lo));
    out.tallest = std::max({out.tallest, static_cast<double>(b.count), b.expected});
  }
  return out;
}

BatchStatistics EmptyStatistics(const BatchShape& shape) {
  BatchStatistics s;
  s.shape = shape;
  s.cap_weeks = CapOf(shape);
  if (shape.game) s.exact = ExactWaits(Drawings(shape.game->game.drums));
  return s;
}

BatchStatistics StatisticsOf(const BatchShape& shape, const GameBatch& batch) {
  BatchStatistics s = EmptyStatistics(shape);
  // The index is the run's place in the batch; AddPlayed adds shape.first to it.
  for (std::size_t i = 0; i < batch.Results().size(); ++i) s.AddGame(i, batch.Result(i), batch.Tallies(i));
  s.Finish();
  return s;
}

BatchStatistics StatisticsOf(const BatchShape& shape, const std::vector<RunResult>& results) {
  BatchStatistics s;
  s.shape = shape;
  s.cap_weeks = shape.years * 52;
  // Must be set before the first Add, or the nets would be stored after all.
  s.keep_nets = false;
  for (std::size_t i = 0; i < results.size(); ++i) s.Add(i, results[i]);
  s.Finish();
  // Follows Finish because the rank depends on played. With no run played the rank is 0, and
  // taking 1 from it would wrap.
  if (s.played != 0) s.median_net = AmountOf(KthNet(results, shape.jackpot.value_or(0), s.MedianRank() - 1));
  return s;
}

}  // namespace kelbo
