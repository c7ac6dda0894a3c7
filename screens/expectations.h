// What the exact odds lead a player to expect over the weeks since the last
// reset: a ledger summed per stretch of weeks with the same sets (exact, and
// nothing to do per week).
#pragma once

#include <array>
#include <cstdint>

#include "game/game_state.h"
#include "game/odds.h"

namespace kelbo {

// Sums of ways over set-weeks: divided by kDrawings, the expected tally.
using ExpectedWays = std::array<WideSum, 7>;

// After ResetTallies, with the sets the next weeks are played with:
void ResetExpectations();
// An empty ledger, as before the first ResetExpectations: this module's
// part of ResetScreens.
void ResetOddsLedger();
// After the sets change: the weeks so far are counted with the old sets.
void NoteSetsChanged();
// For the Game.GamesPlayed weeks played since the reset.
ExpectedWays ExpectedSince();
// The ways of sets 1..5 together in one week, as the ledger holds them now.
MatchWays WeeklyWays();

}  // namespace kelbo
