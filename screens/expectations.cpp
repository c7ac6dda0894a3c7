#include "screens/expectations.h"

namespace kelbo {

namespace {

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
    e[m] += WideSum{g_ledger.weekly[m]} * static_cast<std::uint64_t>(weeks);
  return e;
}

MatchWays WeeklyWays() { return g_ledger.weekly; }

}  // namespace kelbo
