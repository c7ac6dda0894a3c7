// A lottery as data: its drums, its price and its prize table, the lotteries
// people play built in by name, and the exact odds of any of them. Every
// amount is a whole number of the game's smallest unit (cents, pence), so
// that sums stay exact; ways are counted in integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/number_text.h"

namespace kelbo {

// C(n, k), exact while it fits 64 bits (every case within the limits below).
constexpr std::uint64_t Choose(unsigned n, unsigned k) {
  if (k > n) return 0;
  if (k > n - k) k = n - k;
  std::uint64_t c = 1;
  // Each step's product is divisible by i.
  for (unsigned i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

// The bonus of a game: none; a second drum (1 to m, j drawn, j on a ticket);
// or one more number drawn from what the main drum has left, matched against
// the ticket's main numbers.
enum class BonusKind : std::uint8_t { kNone, kDrum, kFromMain };

struct Drums {
  unsigned main_numbers = 0;  // n: the main drum holds 1..n
  unsigned main_drawn = 0;    // k drawn, k on a ticket
  BonusKind bonus = BonusKind::kNone;
  unsigned bonus_numbers = 0;  // m, a bonus drum only
  unsigned bonus_drawn = 0;    // j, a bonus drum only
};

// What a game may be, so that the engine that plays it can: numbers past 64
// and a second drum of two included.
inline constexpr unsigned kMaxMainNumbers = 90;
inline constexpr unsigned kMaxMainDrawn = 7;
inline constexpr unsigned kMaxBonusNumbers = 30;
inline constexpr unsigned kMaxBonusDrawn = 2;

// The bonus matches a ticket can have at most.
constexpr unsigned MaxBonusMatches(const Drums& d) {
  switch (d.bonus) {
    case BonusKind::kDrum: return d.bonus_drawn;
    case BonusKind::kFromMain: return 1;
    case BonusKind::kNone: break;
  }
  return 0;
}

// The different drawings, each as likely as any other.
constexpr std::uint64_t Drawings(const Drums& d) {
  const std::uint64_t main = Choose(d.main_numbers, d.main_drawn);
  switch (d.bonus) {
    case BonusKind::kDrum: return main * Choose(d.bonus_numbers, d.bonus_drawn);
    case BonusKind::kFromMain: return main * (d.main_numbers - d.main_drawn);
    case BonusKind::kNone: break;
  }
  return main;
}

// The different tickets a player can hold.
constexpr std::uint64_t Tickets(const Drums& d) {
  const std::uint64_t main = Choose(d.main_numbers, d.main_drawn);
  return d.bonus == BonusKind::kDrum ? main * Choose(d.bonus_numbers, d.bonus_drawn) : main;
}

// The drawings in which one ticket matches exactly `main` main numbers and
// `bonus` bonus numbers: C(k, main) C(n - k, k - main) for the main drum,
// times C(j, bonus) C(m - j, j - bonus) for a bonus drum, or for a bonus
// ball from the main drum the numbers left that it can be (one of the
// ticket's k - main unmatched, or one of the others).
constexpr std::uint64_t OutcomeWays(const Drums& d, unsigned main, unsigned bonus) {
  const unsigned n = d.main_numbers, k = d.main_drawn;
  if (main > k || bonus > MaxBonusMatches(d) || k > n) return 0;
  const std::uint64_t ways = Choose(k, main) * Choose(n - k, k - main);
  switch (d.bonus) {
    case BonusKind::kDrum:
      if (d.bonus_drawn > d.bonus_numbers) return 0;
      return ways * Choose(d.bonus_drawn, bonus) * Choose(d.bonus_numbers - d.bonus_drawn, d.bonus_drawn - bonus);
    case BonusKind::kFromMain: {
      const unsigned unmatched = k - main;
      if (bonus == 1) return ways * unmatched;
      return n - k >= unmatched ? ways * (n - k - unmatched) : 0;
    }
    case BonusKind::kNone: break;
  }
  return bonus == 0 ? ways : 0;
}

struct Outcome {
  unsigned main = 0;
  unsigned bonus = 0;
  friend constexpr bool operator==(const Outcome&, const Outcome&) = default;
};

// "5+1", "3", "5+bonus" for a bonus ball, as the prize charts write them;
// a bonus match of 0 is left out ("5" is five and no bonus).
std::string OutcomeText(const Drums& d, Outcome o);
// The outcome such a text names ("5+1", "5+bonus", "5"), whether or not it
// can happen; none for another text.
std::optional<Outcome> ParseOutcome(std::string_view text);

enum class PrizeKind : std::uint8_t { kNothing, kAmount, kFreeTicket, kJackpot };

struct Prize {
  PrizeKind kind = PrizeKind::kNothing;
  std::int64_t amount = 0;  // smallest units, kAmount only
  // A prize paid pari-mutuel, given as its published average.
  bool estimate = false;
};

struct PrizeRow {
  Outcome outcome;
  Prize prize;
};

struct Lottery {
  std::string name;
  std::string currency;     // the sign before every amount
  std::int64_t units = 1;   // smallest units to one of the currency: 1, 10, 100, 1000
  std::int64_t price = 0;   // one ticket, in smallest units
  unsigned draws_per_week = 1;
  std::uint64_t tickets = 1;  // held by default
  Drums drums;
  std::vector<PrizeRow> prizes;  // the outcomes not listed pay nothing
  std::string estimates;         // where the estimated prizes come from, and when
};

// The most a price, a prize or a jackpot may be, in the currency: no sum of
// ways times amounts in smallest units can then pass 128 bits.
inline constexpr std::int64_t kMaxAmount = 1'000'000'000'000'000;
inline constexpr unsigned kMaxDrawsPerWeek = 14;

// The games built in, by name: "kelbo" (the default) first.
const std::vector<Lottery>& BuiltinLotteries();
// The built-in game of that name, or nullptr.
const Lottery* FindBuiltinLottery(std::string_view name);
// The 6-from-49 game the interactive program plays.
const Lottery& KelboLottery();

// The drums of the 6-from-49 game, the same as KelboLottery's.
inline constexpr Drums kSixFromFortyNine{49, 6};

// What is wrong with a game, and which part of it: the first problem found.
struct LotteryFault {
  enum class Part : std::uint8_t { kName, kCurrency, kUnits, kPrice, kDraws, kTickets, kMainNumbers, kMainDrawn, kBonusNumbers, kBonusDrawn,
                                kPrize, kPrizes };
  Part part = Part::kName;
  std::size_t prize = 0;  // the row, for kPrize
  std::string what;
};
// Every rule a game must keep: drums within their limits, k < n, outcomes
// that can happen and each given once, exactly one jackpot, on the top
// outcome, amounts within kMaxAmount, a price above nothing.
std::optional<LotteryFault> CheckLottery(const Lottery& game);

// The prize of an outcome (nothing when the table does not list it).
Prize PrizeOf(const Lottery& game, Outcome o);
// The top outcome: every main number, and every bonus number that can then match.
Outcome TopOutcome(const Drums& d);

// An exact non-negative fraction.
struct Fraction {
  WideSum num = 0;
  WideSum den = 1;
  double Value() const;
};

struct OutcomeOdds {
  Outcome outcome;
  std::uint64_t ways = 0;
  Prize prize;
  // What the outcome adds to one ticket's expected return, in smallest units
  // (ways * prize / drawings); the jackpot's is 0 unless it is given a value.
  Fraction adds;
};

// The exact table of a game: every outcome that can happen, the top first.
struct LotteryOdds {
  std::uint64_t drawings = 0;
  std::vector<OutcomeOdds> outcomes;
  std::uint64_t prize_ways = 0;    // any prize, the jackpot and free tickets included
  std::uint64_t jackpot_ways = 0;
  bool estimated = false;          // some prize is an estimate
  // The expected return of one unit of money spent.
  Fraction return_per_unit;
  // The jackpot at which a ticket's expected return reaches its price, in
  // smallest units; none when the other prizes already reach it.
  std::optional<Fraction> break_even;
};
// The jackpot counted as `jackpot` smallest units, none: as nothing (128
// bits, so that any 64-bit jackpot of whole currency fits).
LotteryOdds ExactOdds(const Lottery& game, std::optional<WideSum> jackpot = std::nullopt);

// The expected wait for the jackpot, in draws, with `tickets` different
// tickets a draw (1 to Tickets(drums)).
Fraction JackpotWaitDraws(const Lottery& game, std::uint64_t tickets);

// An amount as the game writes it: the sign, the whole part grouped, the
// decimals of the smallest unit when they are not all 0 ("$5", "€2.50",
// "£1,000,000").
std::string AmountText(const Lottery& game, std::int64_t units);
std::string AmountText(const Lottery& game, WideSum units);
// An amount in smallest units given as a fraction, to `decimals` decimals of
// the currency, rounded half up ("$0.2520").
std::string AmountText(const Lottery& game, const Fraction& units, int decimals);
// A decimal amount of the currency ("1500000", "2.50"), at most as many
// decimals as the smallest unit has, up to kMaxAmount; in smallest units.
std::optional<std::int64_t> ParseAmount(const Lottery& game, std::string_view text);

// A fraction to `decimals` decimals, grouped in thousands, rounded half up.
std::string FractionText(const Fraction& f, int decimals);

}  // namespace kelbo
