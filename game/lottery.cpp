/*
 * Supplies the built-in lotteries, checks any lottery against the rules, works out its exact odds,
 * and turns amounts and outcomes into text and back. CheckLottery is the gate: the odds functions
 * do not call it, yet they count on the limits it sets to stay exact within their integer widths.
 * ExactOdds walks the outcomes, weighs each prize by its number of drawings and keeps the results
 * as whole-number fractions. Rounding is left to the last step, in FractionText or
 * Fraction::Value.
 */
#include "game/lottery.h"

#include <algorithm>
#include <array>

#include "game/game_state.h"

namespace kelbo {

namespace {

constexpr std::int64_t kCents = 100;

Prize Amount(std::int64_t units, bool estimate = false) { return {PrizeKind::kAmount, units, estimate}; }
Prize Jackpot() { return {PrizeKind::kJackpot, 0, false}; }
Prize FreeTicket() { return {PrizeKind::kFreeTicket, 0, false}; }
// An estimate in cents.
Prize Average(std::int64_t cents) { return Amount(cents, true); }

std::vector<Lottery> MakeBuiltins() {
  std::vector<Lottery> games;
  {
    // The interactive program's own game, from its prize table.
    Lottery g;
    // This game must stay the first in the list, since KelboLottery returns the front.
    g.name = "kelbo";
    g.currency = "$";
    g.units = kCents;
    g.price = kTicketPrice * kCents;
    g.draws_per_week = 1;
    g.tickets = kSetsPerWeek;
    g.drums = kSixFromFortyNine;
    g.prizes = {{{6, 0}, Jackpot()},
                {{5, 0}, Amount(kPrizeFive * kCents)},
                {{4, 0}, Amount(kPrizeFour * kCents)},
                {{3, 0}, Amount(kPrizeThree * kCents)}};
    games.push_back(std::move(g));
  }
  {
    Lottery g;
    g.name = "powerball";
    g.currency = "$";
    g.units = kCents;
    g.price = 2 * kCents;
    g.draws_per_week = 3;
    // C(69, 5) = 11,238,513 main draws times 26 bonus balls make 292,201,338 drawings.
    g.drums = {69, 5, BonusKind::kDrum, 26, 1};
    g.prizes = {{{5, 1}, Jackpot()},
                {{5, 0}, Amount(1'000'000 * kCents)},
                {{4, 1}, Amount(50'000 * kCents)},
                {{4, 0}, Amount(100 * kCents)},
                {{3, 1}, Amount(100 * kCents)},
                {{3, 0}, Amount(7 * kCents)},
                {{2, 1}, Amount(7 * kCents)},
                {{1, 1}, Amount(4 * kCents)},
                {{0, 1}, Amount(4 * kCents)}};
    games.push_back(std::move(g));
  }
  {
    Lottery g;
    g.name = "uk-lotto";
    g.currency = "\u00A3";
    g.units = kCents;
    g.price = 2 * kCents;
    g.draws_per_week = 2;
    // The bonus ball comes from the 53 numbers the main draw leaves, so the two bonus drum fields
    // are unused and stay 0.
    g.drums = {59, 6, BonusKind::kFromMain, 0, 0};
    g.prizes = {{{6, 0}, Jackpot()},
                {{5, 1}, Amount(1'000'000 * kCents)},
                {{5, 0}, Amount(1'750 * kCents)},
                {{4, 0}, Amount(140 * kCents)},
                {{3, 0}, Amount(30 * kCents)},
                {{2, 0}, FreeTicket()}};
    games.push_back(std::move(g));
  }
  {
    Lottery g;
    g.name = "euromillions";
    g.currency = "\u20AC";
    g.units = kCents;
    // Amounts are in cents here as well: 250 is 2.50, and the average 433 below is 4.33.
    g.price = 250;
    g.draws_per_week = 2;
    g.drums = {50, 5, BonusKind::kDrum, 12, 2};
    g.prizes = {{{5, 2}, Jackpot()},         {{5, 1}, Average(41'683'430)}, {{5, 0}, Average(5'984'666)},
                {{4, 2}, Average(315'381)},  {{4, 1}, Average(16'306)},     {{3, 2}, Average(10'162)},
                {{4, 0}, Average(5'656)},    {{2, 2}, Average(1'886)},      {{3, 1}, Average(1'406)},
                {{3, 0}, Average(1'175)},    {{1, 2}, Average(996)},        {{2, 1}, Average(770)},
                {{2, 0}, Average(433)}};
    // CheckLottery refuses a game that has estimated prizes and leaves this empty.
    g.estimates = "average prizes published by a results service for Irish players, as carried over in January 2027";
    games.push_back(std::move(g));
  }
  return games;
}

// Counts the divisions by ten down to 1: 100 gives 2 and 1 gives 0. This is right only for powers
// of ten, the only units CheckLottery lets through.
int Decimals(std::int64_t units) {
  int d = 0;
  for (std::int64_t u = units; u > 1; u /= 10) ++d;
  return d;
}

WideSum PowerOfTen(int d) {
  WideSum p = 1;
  for (int i = 0; i < d; ++i) p *= 10;
  return p;
}

// A whole amount grouped, and `decimals` digits of `fraction` after a point.
std::string WithDecimals(WideSum whole, WideSum fraction, int decimals) {
  std::string s = GroupedNumber(whole);
  if (decimals > 0) {
    std::string digits = DecimalNumber(fraction);
    // Pads with leading zeros, so that 5 with two decimals is written ".05". The min keeps the
    // unsigned subtraction from wrapping if there are more digits than decimals.
    s += "." + std::string(static_cast<std::size_t>(decimals) - std::min(digits.size(), static_cast<std::size_t>(decimals)), '0') + digits;
  }
  return s;
}

WideSum Gcd(WideSum a, WideSum b) {
  while (b != 0) {
    const WideSum r = a % b;
    a = b;
    b = r;
  }
  return a;
}

bool ValidName(std::string_view s, std::size_t longest) {
  if (s.empty() || s.size() > longest) return false;
  // The bytes are read as unsigned, so those of a UTF-8 sign such as the euro, all above 0x7F,
  // pass the control test. The length limit counts bytes too, and the euro sign takes three.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

const std::vector<Lottery>& BuiltinLotteries() {
  // Built on the first call and never changed afterwards, so the references and pointers handed
  // out into it stay good until the program ends.
  static const std::vector<Lottery> games = MakeBuiltins();
  return games;
}

const Lottery* FindBuiltinLottery(std::string_view name) {
  for (const Lottery& g : BuiltinLotteries())
    if (g.name == name) return &g;
  return nullptr;
}

const Lottery& KelboLottery() { return BuiltinLotteries().front(); }

std::string OutcomeText(const Drums& d, Outcome o) {
  std::string s = std::to_string(o.main);
  if (o.bonus == 0) return s;
  // A bonus ball from the main drum can match only once, so the word stands in place of a count.
  return s + (d.bonus == BonusKind::kFromMain ? "+bonus" : "+" + std::to_string(o.bonus));
}

// Needs no drums, so "5+bonus" and "5+1" both give {5, 1}, and "5+0" is the same as "5". An empty
// part, as in "+1" or "5+", gives none.
std::optional<Outcome> ParseOutcome(std::string_view text) {
  auto digits = [](std::string_view s) -> std::optional<unsigned> {
    if (s.empty() || s.size() > 2) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
  };
  const std::size_t plus = text.find('+');
  // With no plus sign, plus is npos and substr takes the whole text.
  const std::optional<unsigned> main = digits(text.substr(0, plus));
  if (!main) return std::nullopt;
  if (plus == std::string_view::npos) return Outcome{*main, 0};
  const std::string_view rest = text.substr(plus + 1);
  if (rest == "bonus") return Outcome{*main, 1};
  const std::optional<unsigned> bonus = digits(rest);
  if (!bonus) return std::nullopt;
  return Outcome{*main, *bonus};
}

Outcome TopOutcome(const Drums& d) {
  // A bonus ball from the main drum cannot match a ticket all of whose numbers were drawn.
  return {d.main_drawn, d.bonus == BonusKind::kDrum ? d.bonus_drawn : 0};
}

Prize PrizeOf(const Lottery& game, Outcome o) {
  // The first row that fits wins; CheckLottery refuses a second row for the same outcome, so the
  // order of the rows does not matter.
  for (const PrizeRow& r : game.prizes)
    if (r.outcome == o) return r.prize;
  return {};
}

// Stops at the first fault, and the order counts: the units are checked before they scale a limit,
// and the drums before any ways or tickets are counted from them.
std::optional<LotteryFault> CheckLottery(const Lottery& game) {
  using Part = LotteryFault::Part;
  auto fault = [](Part part, std::string what, std::size_t prize = 0) {
    return std::optional<LotteryFault>(LotteryFault{part, prize, std::move(what)});
  };
  if (!ValidName(game.name, 40)) return fault(Part::kName, "the name must be 1 to 40 characters, none of them a control");
  if (!ValidName(game.currency, 8)) return fault(Part::kCurrency, "the currency must be a sign of 1 to 8 bytes, no control");
  if (game.units != 1 && game.units != 10 && game.units != 100 && game.units != 1000)
    return fault(Part::kUnits, "the smallest unit must be 1, 0.1, 0.01 or 0.001 of the currency");
  if (game.price <= 0) return fault(Part::kPrice, "the price of a ticket must be more than 0");
  // The units are at most 1000 by now, so the product is at most 10^18 and fits 64 bits.
  if (game.price > kMaxAmount * game.units) return fault(Part::kPrice, "the price of a ticket must be at most 10^15");
  if (game.draws_per_week < 1 || game.draws_per_week > kMaxDrawsPerWeek)
    return fault(Part::kDraws, "the draws a week must be from 1 to 14");

  const Drums& d = game.drums;
  if (d.main_numbers > kMaxMainNumbers)
    return fault(Part::kMainNumbers, "the main drum may hold at most 90 numbers, not " + std::to_string(d.main_numbers));
  if (d.main_drawn < 1 || d.main_drawn > kMaxMainDrawn)
    return fault(Part::kMainDrawn, "the main drum may draw 1 to 7 numbers, not " + std::to_string(d.main_drawn));
  // An empty main drum is caught here too, since at least one number is drawn. Equality is refused
  // because there would be only one possible draw, and nothing left for a bonus ball from the main
  // drum.
  if (d.main_drawn >= d.main_numbers)
    return fault(Part::kMainDrawn, "the main drum draws " + std::to_string(d.main_drawn) + " of " +
                                  std::to_string(d.main_numbers) + " numbers: it must hold more than it draws");
  if (d.bonus == BonusKind::kDrum) {
    if (d.bonus_numbers > kMaxBonusNumbers)
      return fault(Part::kBonusNumbers, "the bonus drum may hold at most 30 numbers, not " + std::to_string(d.bonus_numbers));
    if (d.bonus_drawn < 1 || d.bonus_drawn > kMaxBonusDrawn)
      return fault(Part::kBonusDrawn, "the bonus drum may draw 1 or 2 numbers, not " + std::to_string(d.bonus_drawn));
    if (d.bonus_drawn >= d.bonus_numbers)
      return fault(Part::kBonusDrawn, "the bonus drum draws " + std::to_string(d.bonus_drawn) + " of " +
                                     std::to_string(d.bonus_numbers) + " numbers: it must hold more than it draws");
  }
  if (game.tickets < 1 || game.tickets > Tickets(d))
    return fault(Part::kTickets, "the tickets held must be from 1 to " + GroupedNumber(Tickets(d)) +
                                     ", the different tickets there are");

  const Outcome top = TopOutcome(d);
  std::vector<std::size_t> jackpots;
  bool estimated = false;
  for (std::size_t i = 0; i < game.prizes.size(); ++i) {
    const PrizeRow& r = game.prizes[i];
    const std::string named = OutcomeText(d, r.outcome);
    // Zero ways covers counts above what is drawn and also combinations that exclude each other,
    // such as all six plus a bonus ball from the main drum, which needs an unmatched number on the
    // ticket.
    if (OutcomeWays(d, r.outcome.main, r.outcome.bonus) == 0)
      return fault(Part::kPrize, "a prize for " + named + ", which cannot happen", i);
    for (std::size_t j = 0; j < i; ++j)
      if (game.prizes[j].outcome == r.outcome) return fault(Part::kPrize, "a second prize for " + named, i);
    if (r.prize.kind == PrizeKind::kAmount && (r.prize.amount < 0 || r.prize.amount > kMaxAmount * game.units))
      return fault(Part::kPrize, "the prize for " + named + " must be from 0 to 10^15", i);
    if (r.prize.estimate && r.prize.kind != PrizeKind::kAmount)
      return fault(Part::kPrize, "only an amount can be an estimate", i);
    estimated = estimated || r.prize.estimate;
    if (r.prize.kind == PrizeKind::kJackpot) {
      // Comes before the top outcome test, which a second jackpot would fail as well, so that the
      // message can name both rows.
      if (!jackpots.empty())
        return fault(Part::kPrize, "two jackpots, " + OutcomeText(d, game.prizes[jackpots[0]].outcome) + " and " + named,
                     i);
      if (!(r.outcome == top))
        return fault(Part::kPrize, "the jackpot must be the top outcome, " + OutcomeText(d, top) + ", not " + named, i);
      jackpots.push_back(i);
    }
  }
  if (jackpots.empty()) return fault(Part::kPrizes, "no jackpot: the top outcome, " + OutcomeText(d, top) + ", needs one");
  if (!game.estimates.empty() && !ValidName(game.estimates, 400))
    return fault(Part::kPrizes, "where the estimates come from must be at most 400 characters, none of them a control");
  if (estimated && game.estimates.empty())
    return fault(Part::kPrizes, "estimated prizes need where they come from and when (estimates = \"...\")");
  return std::nullopt;
}

double Fraction::Value() const {
  // Reduced first, so that a fraction of two exact doubles gives the one
  // correctly rounded quotient, whatever its units.
  const WideSum g = Gcd(num, den);
  // The divisor is 0 only when both parts are 0; the test keeps that case out of integer division.
  const WideSum n = g != 0 ? num / g : num, d = g != 0 ? den / g : den;
  return static_cast<double>(n) / static_cast<double>(d);
}

LotteryOdds ExactOdds(const Lottery& game, std::optional<WideSum> jackpot) {
  LotteryOdds odds;
  const Drums& d = game.drums;
  odds.drawings = Drawings(d);
  WideSum returned = 0, others = 0;
  // Counting down puts the top outcome first. The test comes before the decrement takes effect in
  // the body, so m runs from main_drawn to 0 although it is unsigned.
  for (unsigned m = d.main_drawn + 1; m-- > 0;) {
    for (unsigned b = MaxBonusMatches(d) + 1; b-- > 0;) {
      const std::uint64_t ways = OutcomeWays(d, m, b);
      if (ways == 0) continue;
      OutcomeOdds o;
      o.outcome = {m, b};
      o.ways = ways;
      o.prize = PrizeOf(game, o.outcome);
      WideSum value = 0;
      switch (o.prize.kind) {
        case PrizeKind::kAmount: value = static_cast<WideSum>(o.prize.amount); break;
        // A free ticket is counted at the price of a ticket, not at what that ticket could win in
        // turn.
        case PrizeKind::kFreeTicket: value = static_cast<WideSum>(game.price); break;
        case PrizeKind::kJackpot: value = jackpot.value_or(0); break;
        case PrizeKind::kNothing: break;
      }
      o.adds = {value * ways, odds.drawings};
      returned += value * ways;
      if (o.prize.kind == PrizeKind::kJackpot) {
        odds.jackpot_ways += ways;
      } else {
        // Kept apart from the jackpot, so that the break-even point is the same whatever jackpot
        // value the caller gives.
        others += value * ways;
      }
      if (o.prize.kind != PrizeKind::kNothing) odds.prize_ways += ways;
      odds.estimated = odds.estimated || o.prize.estimate;
      odds.outcomes.push_back(o);
    }
  }
  // The cost of holding one ticket through every possible drawing once, the same base over which
  // returned was summed.
  const WideSum spent = static_cast<WideSum>(game.price) * odds.drawings;
  odds.return_per_unit = {returned, spent};
  // The first test also keeps the subtraction from going below zero, the second keeps the
  // denominator from being 0. For the kelbo game this is 1,398,381,600 - 352,385,000 =
  // 1,045,996,600 cents over 1 way, a jackpot of $10,459,966.
  if (others < spent && odds.jackpot_ways != 0) odds.break_even = Fraction{spent - others, odds.jackpot_ways};
  return odds;
}

Fraction JackpotWaitDraws(const Lottery& game, std::uint64_t tickets) {
  // Different tickets win the jackpot in different drawings.
  const LotteryOdds odds = ExactOdds(game);
  // The mean wait is one over the chance of a win in a draw. Five kelbo tickets give 13,983,816 /
  // 5, about 2,796,763 draws. No tickets would give a denominator of 0.
  return {odds.drawings, WideSum{odds.jackpot_ways} * tickets};
}

std::string FractionText(const Fraction& f, int decimals) {
  const WideSum scale = PowerOfTen(decimals);
  // Rounds before splitting, so that a carry reaches the whole part: 0.99996 to four decimals
  // becomes 10000 and is written "1.0000". The denominator must not be 0.
  const WideSum scaled = RoundedDiv(f.num * scale, f.den);
  return WithDecimals(scaled / scale, scaled % scale, decimals);
}

std::string AmountText(const Lottery& game, WideSum units) {
  const auto per = static_cast<WideSum>(game.units);
  const WideSum fraction = units % per;
  return game.currency + WithDecimals(units / per, fraction, fraction != 0 ? Decimals(game.units) : 0);
}

std::string AmountText(const Lottery& game, std::int64_t units) {
  if (units >= 0) return AmountText(game, static_cast<WideSum>(units));
  // The negation is done in 128 bits, so even the smallest 64-bit value, which has no positive
  // 64-bit counterpart, is written right. The minus goes before the currency sign.
  return "-" + AmountText(game, WideSum(0) - static_cast<WideSum>(units));
}

std::string AmountText(const Lottery& game, const Fraction& units, int decimals) {
  // Multiplying the denominator by the units turns cents into whole currency without rounding
  // twice.
  return game.currency + FractionText({units.num, units.den * static_cast<WideSum>(game.units)}, decimals);
}

std::optional<std::int64_t> ParseAmount(const Lottery& game, std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const int decimals = Decimals(game.units);
  // Sixteen digits are enough for 10^15 and cannot overflow 64 bits in the loop below, so the
  // range can be tested after it.
  if (whole.empty() || whole.size() > 16) return std::nullopt;
  // A point must have digits after it, so "5." is refused, and a currency with units of 1 takes no
  // point at all.
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > static_cast<std::size_t>(decimals)))
    return std::nullopt;
  std::int64_t value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxAmount) return std::nullopt;
  std::int64_t cents = 0;
  for (int i = 0; i < decimals; ++i) {
    // Missing decimals count as zeros: with cents, "2.5" is read as 2 and 50, which makes 250.
    const char c = static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    cents = cents * 10 + (c - '0');
  }
  return value * game.units + cents;
}

}  // namespace kelbo
