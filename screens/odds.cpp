#include "screens/odds.h"

#include <bit>

namespace kelbo {

std::uint64_t Choose(unsigned n, unsigned k) {
  if (k > n) return 0;
  if (k > n - k) k = n - k;
  std::uint64_t c = 1;
  // Each step's product is divisible by i; for n <= 49 it stays far below 2^64.
  for (unsigned i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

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

struct Ledger {
  ExpectedWays closed{};    // the stretches before the current one
  MatchWays weekly{};       // the sets held now, in one week
  std::int64_t since = 0;   // Game.GamesPlayed when the current stretch began
};
Ledger g_ledger;

MatchWays SumOfSets() {
  MatchWays w{};
  for (std::size_t s = 1; s <= 5; ++s) {
    const MatchWays one = SetMatchWays(Game.PickSets[s]);
    for (std::size_t m = 0; m <= 6; ++m) w[m] += one[m];
  }
  return w;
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
  const std::uint64_t prizes = 5 * Choose(6, 3) * Choose(43, 3) + 150 * Choose(6, 4) * Choose(43, 2) +
                               1000 * Choose(6, 5) * Choose(43, 1);
  return kDrawings - prizes;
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

void ResetExpectations() {
  g_ledger = Ledger{};
  g_ledger.weekly = SumOfSets();
  g_ledger.since = Game.GamesPlayed;
}

void ResetOddsLedger() { g_ledger = Ledger{}; }

void NoteSetsChanged() {
  g_ledger.closed = ExpectedSince();
  g_ledger.weekly = SumOfSets();
  g_ledger.since = Game.GamesPlayed;
}

ExpectedWays ExpectedSince() {
  ExpectedWays e = g_ledger.closed;
  const std::int64_t weeks = Game.GamesPlayed - g_ledger.since;
  if (weeks <= 0) return e;
  for (std::size_t m = 0; m <= 6; ++m)
    e[m] += WaysSum{g_ledger.weekly[m]} * static_cast<std::uint64_t>(weeks);
  return e;
}

MatchWays WeeklyWays() { return g_ledger.weekly; }

}  // namespace kelbo
