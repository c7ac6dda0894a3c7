// Exact odds of the weekly drawing, and what they lead a player to expect
// over the weeks since the last reset.
#pragma once

#include <array>
#include <cstdint>

#include "sim/game_state.h"

namespace kelbo {

// C(n, k), exact while it fits 64 bits (every case of six from 49 does).
std::uint64_t Choose(unsigned n, unsigned k);

// The number of different drawings: C(49, 6).
inline constexpr std::uint64_t kDrawings = 13'983'816;

// The jackpot at which a dollar on one six-number set expects a dollar back:
// the drawings less what three, four and five matches pay over all of them
// (13,983,816 - 3,523,850).
std::uint64_t BreakEvenJackpot();

// The expected wait for a jackpot that `drawings` of the kDrawings drawings
// bring (more than 0), in whole weeks, rounded.
std::uint64_t ExpectedJackpotWeeks(std::uint64_t drawings);

// Of the kDrawings drawings, ways[m] give the set exactly m matches, counted
// as ScoreWeek counts them: each entry that is the text of a drawn number
// matches once. A set of k different numbers gets C(k, m) * C(49 - k, 6 - m).
using MatchWays = std::array<std::uint64_t, 7>;
MatchWays SetMatchWays(const PickSet& set);
// The drawings that give at least one of sets 1..5 six matches (two equal
// sets count once).
std::uint64_t JackpotDrawings(const std::array<PickSet, 6>& sets);

// Sums of ways over set-weeks: divided by kDrawings, the expected tally.
// 128 bits, so that no count of weeks a 64-bit tally can reach overflows it.
__extension__ typedef unsigned __int128 WaysSum;
using ExpectedWays = std::array<WaysSum, 7>;

// The ledger of expectations since the last reset, summed per stretch of
// weeks with the same sets (exact, and nothing to do per week).
// After ResetTallies, with the sets the next weeks are played with:
void ResetExpectations();
// An empty ledger, as before the first ResetExpectations: the odds module's
// part of ResetScreens.
void ResetOddsLedger();
// After the sets change: the weeks so far are counted with the old sets.
void NoteSetsChanged();
// For the Game.GamesPlayed weeks played since the reset.
ExpectedWays ExpectedSince();
// The ways of sets 1..5 together in one week, as the ledger holds them now.
MatchWays WeeklyWays();

}  // namespace kelbo
