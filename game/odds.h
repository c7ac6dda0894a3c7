// The exact odds of the weekly drawing: the ways a set matches, the drawings
// that bring a jackpot, the wait for it and what a dollar of tickets brings
// back. Pure arithmetic, shared by the odds page, the summary after the run
// and the batch report.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/game_state.h"
#include "game/lottery.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

// The 6-from-49 game's figures, out of the odds of any game (game/lottery.h).

// The number of different drawings: C(49, 6).
inline constexpr std::uint64_t kDrawings = Drawings(kSixFromFortyNine);

// One six-number set's ways to match exactly m of a drawing:
// C(6, m) * C(43, 6 - m), the odds every player is quoted.
std::uint64_t SixNumberWays(unsigned m);

// The jackpot at which a dollar on one six-number set expects a dollar back,
// in whole dollars: the drawings less what three, four and five matches pay
// over all of them (13,983,816 - 3,523,850).
std::uint64_t BreakEvenJackpot();

// What a dollar of tickets brings back on average: the prizes of one
// six-number set, the jackpot counted as `jackpot` dollars.
double ExpectedReturnPerDollar(std::uint64_t jackpot);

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

// The law of the wait for a jackpot that comes with chance p each week:
// P(wait > w) = (1 - p)^w, kept as its logarithm so that both the chance and
// its complement keep their precision when p is tiny.
double LogChanceWaitLonger(double p, double w);
// P(wait > w).
double ChanceWaitLonger(double p, double w);
// P(wait <= w) = 1 - (1 - p)^w.
double ChanceWaitWithin(double p, double w);

// The waits of a batch's runs as the exact odds give them: the wait of a run
// whose tickets win in d of the game's drawings (kDrawings unless given) is
// geometric with p = d / drawings, and the batch's is the mixture over its
// runs.
class ExactWaits {
 public:
  ExactWaits() = default;
  explicit ExactWaits(std::uint64_t drawings) : drawings_(static_cast<double>(drawings)) {}
  void Add(std::uint64_t jackpot_drawings, std::uint64_t runs = 1);
  std::uint64_t runs() const { return total_; }
  // The share of runs expected to have had their jackpot by draw w.
  double Cdf(std::uint64_t w) const;
  // The smallest w with Cdf(w) >= q, for 0 < q < 1.
  std::uint64_t Quantile(double q) const;
  double Mean() const;
  // The mean of min(wait, cap): the draws a run of at most cap draws plays.
  double MeanCapped(std::uint64_t cap) const;

 private:
  double drawings_ = static_cast<double>(kDrawings);
  std::vector<std::uint64_t> by_drawings_;  // runs by their d, from d = 1
  std::uint64_t total_ = 0;
};

}  // namespace kelbo
