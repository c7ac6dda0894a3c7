#include "game/odds.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelbo {

namespace {

// The numbers 1..49 whose text an entry is, with how often each stands in the set.
struct SetNumbers {
  std::array<unsigned, 6> counts{};
  unsigned distinct = 0;
  std::uint64_t mask = 0;
};

unsigned EntryNumber(const Text& t) {
  for (int n = 1; n <= 49; ++n)
    if (t == NumberText(n)) return static_cast<unsigned>(n);
  return 0;
}

SetNumbers NumbersOf(const PickSet& set) {
  SetNumbers s;
  std::array<unsigned, 6> numbers{};
  for (int j = 1; j <= 6; ++j) {
    const unsigned n = EntryNumber(set.Numbers[static_cast<std::size_t>(j)]);
    if (n == 0) continue;
    unsigned i = 0;
    while (i < s.distinct && numbers[i] != n) ++i;
    if (i == s.distinct) {
      numbers[s.distinct++] = n;
      s.mask |= std::uint64_t{1} << n;
    }
    ++s.counts[i];
  }
  return s;
}

}  // namespace

MatchWays SetMatchWays(const PickSet& set) {
  const SetNumbers s = NumbersOf(set);
  MatchWays ways{};
  // Every subset of the set's numbers that the drawing holds, and no other of them.
  for (unsigned held = 0; held < (1u << s.distinct); ++held) {
    unsigned m = 0;
    for (unsigned i = 0; i < s.distinct; ++i)
      if ((held >> i) & 1) m += s.counts[i];
    const auto size = static_cast<unsigned>(std::popcount(held));
    ways[m] += Choose(49 - s.distinct, 6 - size);
  }
  return ways;
}

std::uint64_t BreakEvenJackpot() {
  const Lottery& game = KelboLottery();
  const Fraction even = *ExactOdds(game).break_even;
  return static_cast<std::uint64_t>(even.num / (even.den * static_cast<WideSum>(game.units)));
}

std::uint64_t ExpectedJackpotWeeks(std::uint64_t drawings) { return (kDrawings + drawings / 2) / drawings; }

std::uint64_t JackpotDrawings(const std::array<PickSet, 6>& sets) {
  // A set matches six only with six valid entries, and then exactly in the
  // drawings that hold all its numbers: count the union of those by
  // inclusion and exclusion.
  std::array<std::uint64_t, 5> needs{};
  unsigned count = 0;
  for (std::size_t s = 1; s <= 5; ++s) {
    const SetNumbers n = NumbersOf(sets[s]);
    unsigned entries = 0;
    for (unsigned c : n.counts) entries += c;
    if (entries == 6) needs[count++] = n.mask;
  }
  std::int64_t total = 0;
  for (unsigned pick = 1; pick < (1u << count); ++pick) {
    std::uint64_t all = 0;
    for (unsigned i = 0; i < count; ++i)
      if ((pick >> i) & 1) all |= needs[i];
    const auto size = static_cast<unsigned>(std::popcount(all));
    if (size > 6) continue;
    const auto ways = static_cast<std::int64_t>(Choose(49 - size, 6 - size));
    total += std::popcount(pick) % 2 == 1 ? ways : -ways;
  }
  return static_cast<std::uint64_t>(total);
}

std::uint64_t SixNumberWays(unsigned m) { return OutcomeWays(kSixFromFortyNine, m, 0); }

double ExpectedReturnPerDollar(std::uint64_t jackpot) {
  const Lottery& game = KelboLottery();
  return ExactOdds(game, WideSum{jackpot} * static_cast<WideSum>(game.units)).return_per_unit.Value();
}

double LogChanceWaitLonger(double p, double w) { return w * std::log1p(-p); }
double ChanceWaitLonger(double p, double w) { return std::exp(LogChanceWaitLonger(p, w)); }
double ChanceWaitWithin(double p, double w) { return -std::expm1(LogChanceWaitLonger(p, w)); }

void ExactWaits::Add(std::uint64_t jackpot_drawings, std::uint64_t runs) {
  // Every run wins in at least one drawing.
  const std::uint64_t d = std::max<std::uint64_t>(jackpot_drawings, 1);
  if (by_drawings_.size() < d) by_drawings_.resize(d);
  by_drawings_[d - 1] += runs;
  total_ += runs;
}

// Each sum runs over d from 1 up, so that the figures do not depend on the
// order the runs came in.
double ExactWaits::Cdf(std::uint64_t w) const {
  if (total_ == 0) return 0;
  double won = 0;
  for (std::size_t i = 0; i < by_drawings_.size(); ++i)
    if (by_drawings_[i] != 0)
      won += static_cast<double>(by_drawings_[i]) *
             ChanceWaitWithin(static_cast<double>(i + 1) / drawings_, static_cast<double>(w));
  return won / static_cast<double>(total_);
}

std::uint64_t ExactWaits::Quantile(double q) const {
  std::uint64_t lo = 0, hi = std::uint64_t{1} << 40;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (Cdf(mid) >= q ? hi : lo) = mid;
  }
  return hi;
}

double ExactWaits::Mean() const {
  if (total_ == 0) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < by_drawings_.size(); ++i)
    sum += static_cast<double>(by_drawings_[i]) * (drawings_ / static_cast<double>(i + 1));
  return sum / static_cast<double>(total_);
}

double ExactWaits::MeanCapped(std::uint64_t cap) const {
  if (total_ == 0) return 0;
  double sum = 0;
  // The sum over k < cap of P(wait > k) = (1 - (1 - p)^cap) / p.
  for (std::size_t i = 0; i < by_drawings_.size(); ++i) {
    const double p = static_cast<double>(i + 1) / drawings_;
    sum += static_cast<double>(by_drawings_[i]) * (ChanceWaitWithin(p, static_cast<double>(cap)) / p);
  }
  return sum / static_cast<double>(total_);
}

}  // namespace kelbo
