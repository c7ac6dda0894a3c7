// The figures of a batch, computed once into one record: the report, and any
// other output of the same batch, format what is here and compute nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/lottery.h"
#include "game/odds.h"
#include "runs/batch.h"
#include "runs/game_run.h"
#include "runs/intervals.h"
#include "runs/savings.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

// A batch other than the default game's five random sets: its game, its
// tickets and what the money is set beside.
struct GameShape {
  Lottery game;
  std::uint64_t tickets = 0;  // a draw, the typed ones included
  std::uint64_t typed = 0;    // held by every run
  // The typed tickets as the CSV writes them: "1 2 3 4 5 + 6;7 8 9 10 11 + 12".
  std::string typed_text;
  std::optional<InterestRate> interest;
};

// What the statistics need to know of the batch beside its runs.
struct BatchShape {
  std::uint64_t batch_seed = 0;
  std::uint64_t first = 0;        // the number of the batch's first run
  std::uint64_t runs = 0;         // the runs planned
  std::uint64_t years = 0;        // 0: each run to its jackpot
  std::optional<std::uint64_t> jackpot;  // a jackpot's worth in dollars, if given
  // The runs of the whole batch this one is a shard of: none when unstated;
  // runs when it is its own whole.
  std::optional<std::uint64_t> total;
  // Any other batch than the default game's five random sets: then the
  // waits are in draws, the money in the game's smallest units and the
  // jackpot in whole units of its currency.
  std::optional<GameShape> game;
};

// The draws a run may play under the shape's years (52 weeks a year of the
// game's draws), or 0.
std::uint64_t CapOf(const BatchShape& shape);

// A bound of a 95 % interval for a quantile of the waits: an order
// statistic's wait, none (the batch is too small to give one), or past the
// years (a run that did not win).
struct WaitBound {
  enum Kind : std::uint8_t { kNone, kWeeks, kNotWon };
  Kind kind = kNone;
  std::uint64_t weeks = 0;
};
struct QuantileInterval {
  WaitBound lo, hi;
};
struct Range {
  double lo = 0, hi = 0;
};

// A quantile of the waits: the k-th smallest wait of the batch for
// k = ceil(q n) (none when fewer than k runs had their jackpot) beside the
// exact odds' (none when it lies past the years).
struct WaitQuantile {
  unsigned tenths = 0;
  std::optional<std::uint64_t> batch;
  std::optional<std::uint64_t> exact;
};

// An amount with its sign kept apart, so that no 128-bit sum needs a sign.
struct SignedAmount {
  WideSum magnitude = 0;
  bool negative = false;
};

struct BatchStatistics {
  BatchShape shape;
  std::uint64_t cap_weeks = 0;  // 52 years, or 0

  // Tallies over the runs that were played (ended, or stopped under way).
  std::uint64_t played = 0, won = 0, stopped = 0, coinciding = 0, ahead = 0;
  WideSum weeks = 0, spent = 0, gained = 0;
  // Of the runs that won: the shortest and longest waits and the runs (their
  // numbers in the batch, --first counted in) that had them.
  std::uint64_t shortest = UINT64_MAX, longest = 0, shortest_run = 0, longest_run = 0;
  std::vector<std::uint64_t> waits;  // of the runs that won, sorted
  // Of every run played, in dollars (a game's: smallest units), for the
  // median net; a batch of the default game whose results are all at hand
  // leaves it empty (keep_nets false) and finds the median among them
  // instead, saving 8 bytes a run.
  std::vector<std::int64_t> nets;
  bool keep_nets = true;
  ExactWaits exact;
  // Exact sums of squares and products, so that the spread does not depend
  // on the order the runs came in.
  WideSquares weeks_squared, spent_squared, gained_squared, spent_gained;

  // Figures from the tallies, once every run is in.
  bool censored = false;  // some run played did not win
  WaitQuantile quantiles[3];  // 10th, 50th, 90th percentiles
  double mean_played = 0;  // weeks per run played
  std::optional<double> exact_mean;  // of the waits, or of min(wait, cap) under a cap
  // Under a cap: the runs the exact odds expect to win, and not to win.
  std::optional<double> expected_won, expected_not_won;
  // Rounded, half away from zero; the net is the rounded won minus the
  // rounded spent, so that the three agree as printed.
  SignedAmount spent_per_run, won_per_run, net_per_run;
  double ahead_percent = 0;  // of the runs played, those that ended ahead
  double back_per_dollar = 0, exact_back_per_dollar = 0;
  SignedAmount median_net;  // the k-th smallest net for k = ceil(n / 2)

  // The uncertainty of the batch, 95 % intervals; none for a batch stopped
  // under way or of fewer than two runs.
  bool has_intervals = false;
  QuantileInterval quantile_intervals[3];
  Range mean_interval;  // of mean_played
  Range back_interval;  // of back_per_dollar
  // The spread of the waits against the exact odds: the Kolmogorov-Smirnov
  // distance and p-value over `tested` waits (under a cap those that won,
  // against the law cut at the cap) and, under a cap, the binomial p-value of
  // the runs that won.
  bool has_test = false;
  std::uint64_t tested = 0;
  double ks_distance = 0, ks_p = 1;
  std::optional<double> won_p;

  // Of a game's batch (shape.game): each prize row's tally over every run
  // beside the count the exact odds expect over the draws played, in the
  // order of the game's prize rows; the game's exact table; and under
  // --interest what the ticket money saved instead came to, in smallest
  // units (the mean and median per run, rounded half up).
  std::vector<WideSum> tiers;
  std::vector<double> tier_expected;
  LotteryOdds odds;
  WideSum saved = 0, saved_per_run = 0, saved_median = 0;
  std::vector<std::uint64_t> draws_played;  // under --interest, for its median

  // Adds one run, `index` its number within the batch (0-based, --first not
  // counted); runs never begun are skipped.
  void Add(std::uint64_t index, const RunResult& r);
  // The same for a run of a game's batch, with its tallies by prize row.
  void AddGame(std::uint64_t index, const GameRunResult& r, std::span<const std::uint64_t> tallies);
  // The figures, once every run is in.
  void Finish();
  // The rank (from 1) of the median net among the runs played: ceil(n / 2).
  std::uint64_t MedianRank() const { return (played + 1) / 2; }

 private:
  void AddPlayed(std::uint64_t index, std::uint64_t draws, RunEnd end, WideSum spent, WideSum gained);
  WaitBound BoundAt(std::uint64_t rank) const;
  void FinishUncertainty();
};

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least `at_least`: the
// round width of a histogram's bins and the step of a scale.
std::uint64_t RoundStep(std::uint64_t at_least);

// A bin of the waits of the runs that won: those with lo < w <= hi (hi
// UINT64_MAX: every longer wait), beside the count the exact odds expect.
struct WaitBin {
  std::uint64_t lo = 0, hi = 0;
  std::uint64_t count = 0;
  double expected = 0;
};
// A histogram's bins: `steps` bins of one round width from 0 up to where a
// share `upper` of the runs are expected to have won (or to the cap, the
// last cut there), about `about` of them; then, where any wait may lie
// beyond, one bin of all the longer waits (to the cap under one).
struct WaitBins {
  std::uint64_t width = 1, steps = 0;
  bool rest = false;  // the last bin holds the longer waits
  std::vector<WaitBin> bins;
  double tallest = 1;  // the highest count or expected count, at least 1
};
WaitBins BinWaits(const std::vector<std::uint64_t>& sorted_waits, const ExactWaits& exact, std::uint64_t cap,
                  std::uint64_t about, double upper);

BatchStatistics StatisticsOf(const BatchShape& shape, const std::vector<RunResult>& results);
// A game's batch (shape.game set), once joined.
BatchStatistics StatisticsOf(const BatchShape& shape, const GameBatch& batch);
// The statistics ready for a shape's runs: its cap and its game's law.
BatchStatistics EmptyStatistics(const BatchShape& shape);

// A run's money in a game's smallest units: its tickets' price each draw,
// and its tallies times their rows' prizes (a jackpot at `jackpot` whole
// units of the currency, a free ticket at a ticket's price).
WideSum GameSpending(const GameShape& g, std::uint64_t draws);
WideSum GameWinnings(const GameShape& g, std::span<const std::uint64_t> tallies, std::uint64_t jackpot);
// What the ticket money of a run of `draws` draws saved under --interest
// came to, in smallest units (0 without it).
WideSum GameSaved(const GameShape& g, std::uint64_t draws);

}  // namespace kelbo
