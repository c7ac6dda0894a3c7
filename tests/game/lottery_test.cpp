// The games as data and their exact odds: the operators' published odds for
// every game built in, and small games whose every drawing is counted.
#include "game/lottery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace kelbo {
namespace {

// Matches the name exactly and returns the shared built-in game itself, so a test that wants to
// change a game takes a copy first, as EachFaultNamed does.
const Lottery& Builtin(std::string_view name) {
  const Lottery* g = FindBuiltinLottery(name);
  EXPECT_NE(g, nullptr) << name;
  return *g;
}

// Searches the listed outcomes in turn. An outcome that is not listed gives 0 ways, so in the
// table of published odds each row must name an outcome that can happen.
std::uint64_t WaysOf(const LotteryOdds& odds, Outcome o) {
  for (const OutcomeOdds& x : odds.outcomes)
    if (x.outcome == o) return x.ways;
  return 0;
}

// The odds "1 in X" to two decimals, rounded half up.
std::string OneIn(const LotteryOdds& odds, std::uint64_t ways) { return FractionText({odds.drawings, ways}, 2); }

TEST(BuiltinGamesTest, EveryOneKeepsEveryRule) {
  std::vector<std::string> names;
  for (const Lottery& g : BuiltinLotteries()) {
    // The text after << is evaluated only when the expectation fails, so the second CheckLottery
    // call is read through -> only when it holds a fault.
    EXPECT_FALSE(CheckLottery(g).has_value()) << g.name << ": " << CheckLottery(g)->what;
    names.push_back(g.name);
  }
  // The order counts as well as the names: a game added or moved in the built-in list has to be
  // added or moved here.
  EXPECT_EQ(names, (std::vector<std::string>{"kelbo", "powerball", "uk-lotto", "euromillions"}));
  // Addresses are compared, not contents: both ways of reaching the game must give the same
  // object.
  EXPECT_EQ(&KelboLottery(), FindBuiltinLottery("kelbo"));
  // Lookup is case-sensitive, so a capital letter is enough to miss the game.
  EXPECT_EQ(FindBuiltinLottery("Powerball"), nullptr);
}

// The odds the operators publish, outcome by outcome, to two decimals.
TEST(BuiltinGamesTest, TheOddsTheOperatorsPublish) {
  // Each row is compared as text, so digits, commas and rounding must all agree. For powerball 5
  // without the bonus, 25 of the 26 bonus numbers miss: 292,201,338 / 25 = 11,688,053.52.
  const struct {
    const char* game;
    Outcome outcome;
    const char* one_in;
  } cases[] = {
      {"powerball", {5, 1}, "292,201,338.00"}, {"powerball", {5, 0}, "11,688,053.52"},
      {"powerball", {4, 1}, "913,129.18"},     {"powerball", {4, 0}, "36,525.17"},
      {"powerball", {3, 1}, "14,494.11"},      {"powerball", {3, 0}, "579.76"},
      {"powerball", {2, 1}, "701.33"},         {"powerball", {1, 1}, "91.98"},
      {"powerball", {0, 1}, "38.32"},          {"euromillions", {5, 2}, "139,838,160.00"},
      {"euromillions", {5, 1}, "6,991,908.00"}, {"euromillions", {5, 0}, "3,107,514.67"},
      {"euromillions", {4, 2}, "621,502.93"},  {"euromillions", {4, 1}, "31,075.15"},
      {"euromillions", {3, 2}, "14,125.07"},   {"euromillions", {4, 0}, "13,811.18"},
      {"euromillions", {2, 2}, "985.47"},      {"euromillions", {3, 1}, "706.25"},
      {"euromillions", {3, 0}, "313.89"},      {"euromillions", {1, 2}, "187.71"},
      {"euromillions", {2, 1}, "49.27"},       {"euromillions", {2, 0}, "21.90"},
      {"uk-lotto", {6, 0}, "45,057,474.00"},   {"uk-lotto", {5, 1}, "7,509,579.00"},
      {"kelbo", {6, 0}, "13,983,816.00"},      {"kelbo", {5, 0}, "54,200.84"},
      {"kelbo", {4, 0}, "1,032.40"},           {"kelbo", {3, 0}, "56.66"},
  };
  for (const auto& c : cases) {
    const LotteryOdds odds = ExactOdds(Builtin(c.game));
    EXPECT_EQ(OneIn(odds, WaysOf(odds, c.outcome)), c.one_in)
        << c.game << " " << OutcomeText(Builtin(c.game).drums, c.outcome);
  }
  // The chance of winning anything at all: prize_ways adds up the ways of all outcomes that carry
  // a prize.
  EXPECT_EQ(OneIn(ExactOdds(Builtin("powerball")), ExactOdds(Builtin("powerball")).prize_ways), "24.87");
  const LotteryOdds euro = ExactOdds(Builtin("euromillions"));
  EXPECT_NEAR(static_cast<double>(euro.drawings) / static_cast<double>(euro.prize_ways), 13.0, 0.1);
  // The flag tells whether a game's prizes include estimated amounts.
  EXPECT_TRUE(euro.estimated);
  EXPECT_FALSE(ExactOdds(Builtin("powerball")).estimated);
}

// Amounts are held in hundredths of a dollar. The lesser prizes pay $3,523,850 over all 13,983,816
// drawings, 0.2520 of each dollar staked, and the jackpot that makes up the rest is 13,983,816 -
// 3,523,850 = $10,459,966.
TEST(BuiltinGamesTest, TheSixFromFortyNineMoneyAsThePageGivesIt) {
  const Lottery& kelbo = KelboLottery();
  const LotteryOdds odds = ExactOdds(kelbo);
  EXPECT_EQ(FractionText(odds.return_per_unit, 4), "0.2520");
  ASSERT_TRUE(odds.break_even.has_value());
  EXPECT_EQ(AmountText(kelbo, RoundedDiv(odds.break_even->num, odds.break_even->den)), "$10,459,966");
  // At the break-even jackpot a dollar brings a dollar back, exactly.
  const LotteryOdds even = ExactOdds(kelbo, 1'045'996'600);
  // Comparing numerator with denominator tests for exactly 1 without a division that could round.
  EXPECT_TRUE(even.return_per_unit.num == even.return_per_unit.den);
  // The ways to match six, five, four and three: for five, 6 choices of the number missed times 43
  // numbers off the ticket make 258.
  EXPECT_EQ(odds.prize_ways, 1u + 258u + 13'545u + 246'820u);
  // The numerator is checked by itself, so the fraction must stay unreduced, with all the drawings
  // on top. Five different tickets divide the wait by five.
  EXPECT_EQ(JackpotWaitDraws(kelbo, 5).num, 13'983'816u);
  EXPECT_EQ(FractionText(JackpotWaitDraws(kelbo, 5), 2), "2,796,763.20");
}

// A drum small enough to draw every drawing: each ticket number 1..k, each
// bonus 1..j, the outcomes counted one drawing at a time.
std::map<std::pair<unsigned, unsigned>, std::uint64_t> CountEveryDrawing(const Drums& d) {
  // Keyed by main and bonus matches. Only outcomes that occur get an entry, so the map's size is
  // also the number of possible outcomes.
  std::map<std::pair<unsigned, unsigned>, std::uint64_t> counts;
  const unsigned n = d.main_numbers, k = d.main_drawn;
  // Each value of main is a set of numbers, bit 0 standing for number 1. All 2^n sets are tried
  // and those without exactly k bits are skipped: for 10 numbers, 1,024 sets leave 120 drawings.
  // The shift needs n to stay below the width of unsigned.
  for (unsigned main = 0; main < (1u << n); ++main) {
    if (static_cast<unsigned>(__builtin_popcount(main)) != k) continue;
    // The ticket holds 1..k: bits 0..k-1.
    const auto matched = static_cast<unsigned>(__builtin_popcount(main & ((1u << k) - 1)));
    if (d.bonus == BonusKind::kNone) {
      ++counts[{matched, 0}];
    } else if (d.bonus == BonusKind::kFromMain) {
      // The bonus ball is one of the n - k numbers left in the main drum, so each main drawing
      // counts n - k times: 120 * 7 = 840 for 3 of 10. With all k matched, no ticket number is
      // left for the ball, and that outcome with a bonus never gets an entry.
      for (unsigned ball = 0; ball < n; ++ball)
        if (((main >> ball) & 1) == 0) ++counts[{matched, ball < k ? 1u : 0u}];
    } else {
      // A separate drum is walked the same way, and each of its sets pairs with each main set.
      // With 4 bonus numbers, drawing 1 gives 120 * 4 = 480 drawings and drawing 2 gives 120 * 6 =
      // 720.
      for (unsigned bonus = 0; bonus < (1u << d.bonus_numbers); ++bonus) {
        if (static_cast<unsigned>(__builtin_popcount(bonus)) != d.bonus_drawn) continue;
        ++counts[{matched, static_cast<unsigned>(__builtin_popcount(bonus & ((1u << d.bonus_drawn) - 1)))}];
      }
    }
  }
  return counts;
}

// Builds a game around the given drums with one prize of each kind: jackpot, amount and free
// ticket. The price, 150 units, differs from the 100 units in a dollar, so mixing up the two shows
// in the return.
Lottery SmallGame(Drums d) {
  Lottery g;
  g.name = "small";
  g.currency = "$";
  g.units = 100;
  g.price = 150;
  g.draws_per_week = 2;
  g.drums = d;
  const Outcome top = TopOutcome(d);
  // The order matters to NoBreakEvenWhenTheOtherPrizesReachThePrice, which changes the second
  // prize by its index.
  g.prizes = {{top, {PrizeKind::kJackpot, 0, false}},
              {{2, 0}, {PrizeKind::kAmount, 100, false}},
              {{1, d.bonus == BonusKind::kNone ? 0u : 1u}, {PrizeKind::kFreeTicket, 0, false}}};
  return g;
}

// Cross-multiplies, so fractions compare by value whether or not they are reduced: 60/1 equals
// 120/2.
bool Equal(const Fraction& a, const Fraction& b) { return a.num * b.den == b.num * a.den; }

// Checks the formulas against a plain count that shares none of their arithmetic. The expected
// ways, return, break-even and wait are all rebuilt from the counted drawings.
TEST(ExactOddsTest, EveryDrawingOfSmallGamesCounted) {
  const Drums games[] = {{10, 3},
                         {10, 3, BonusKind::kDrum, 4, 1},
                         {10, 3, BonusKind::kDrum, 4, 2},
                         {10, 3, BonusKind::kFromMain, 0, 0}};
  for (const Drums& d : games) {
    const Lottery g = SmallGame(d);
    ASSERT_FALSE(CheckLottery(g).has_value()) << CheckLottery(g)->what;
    const auto counts = CountEveryDrawing(d);
    std::uint64_t all = 0;
    for (const auto& [o, c] : counts) all += c;
    const std::int64_t jackpot = 123'456;
    // The jackpot's size comes in as an argument; the prize itself holds 0.
    const LotteryOdds odds = ExactOdds(g, jackpot);
    SCOPED_TRACE(std::to_string(d.main_numbers) + " " + std::to_string(static_cast<int>(d.bonus)) + " " + std::to_string(d.bonus_drawn));
    EXPECT_EQ(odds.drawings, all);
    // An outcome that cannot happen must not be listed, not even with 0 ways.
    EXPECT_EQ(odds.outcomes.size(), counts.size());
    // Every outcome that happens, its ways, prize and share of the return.
    WideSum returned = 0, others = 0;
    std::uint64_t prize_ways = 0, jackpot_ways = 0;
    for (const OutcomeOdds& o : odds.outcomes) {
      const auto it = counts.find({o.outcome.main, o.outcome.bonus});
      // Must stop the test here, since the next line reads through the iterator.
      ASSERT_NE(it, counts.end());
      EXPECT_EQ(o.ways, it->second) << OutcomeText(d, o.outcome);
      const Prize p = PrizeOf(g, o.outcome);
      EXPECT_EQ(o.prize.kind, p.kind);
      // A free ticket counts as its price, 150 units, and an outcome without a prize as 0.
      const std::int64_t value = p.kind == PrizeKind::kAmount       ? p.amount
                                 : p.kind == PrizeKind::kFreeTicket ? g.price
                                 : p.kind == PrizeKind::kJackpot    ? jackpot
                                                                    : 0;
      // An outcome's share is in units per drawing, not yet divided by the price. In the game
      // without a bonus, two matches happen in 21 of 120 drawings and pay 100, adding 17.5.
      EXPECT_TRUE(Equal(o.adds, {static_cast<WideSum>(value) * it->second, all})) << OutcomeText(d, o.outcome);
      returned += static_cast<WideSum>(value) * it->second;
      if (p.kind == PrizeKind::kJackpot) jackpot_ways += it->second;
      else others += static_cast<WideSum>(value) * it->second;
      if (p.kind != PrizeKind::kNothing) prize_ways += it->second;
    }
    // The top outcome first, then down by main and bonus matches.
    EXPECT_TRUE(odds.outcomes.front().outcome == TopOutcome(d));
    EXPECT_EQ(odds.prize_ways, prize_ways);
    EXPECT_EQ(odds.jackpot_ways, jackpot_ways);
    EXPECT_TRUE(Equal(odds.return_per_unit, {returned, WideSum{all} * 150}));
    ASSERT_TRUE(odds.break_even.has_value());
    // Break-even is the jackpot at which all payments equal all stakes. Without a bonus, stakes
    // are 120 * 150 = 18,000 and the other prizes pay 21 * 100 + 63 * 150 = 11,550, leaving 6,450
    // units for the single jackpot drawing.
    EXPECT_TRUE(Equal(*odds.break_even, {WideSum{all} * 150 - others, jackpot_ways}));
    EXPECT_TRUE(Equal(JackpotWaitDraws(g, 2), {all, WideSum{jackpot_ways} * 2}));
    EXPECT_EQ(Drawings(d), all);
  }
}

TEST(ExactOddsTest, NoBreakEvenWhenTheOtherPrizesReachThePrice) {
  Lottery g = SmallGame({10, 3});
  // Two matches now pay 21 * 1,000 = 21,000, more than the 18,000 staked over all 120 drawings, so
  // no jackpot of 0 or more could bring the return down to the price.
  g.prizes[1].prize.amount = 1'000;
  EXPECT_FALSE(ExactOdds(g).break_even.has_value());
}

// The largest game within the limits counts its drawings in 64 bits.
TEST(ExactOddsTest, TheLimitsFitSixtyFourBits) {
  const Drums d{90, 7, BonusKind::kDrum, 30, 2};
  // C(90, 7) times C(30, 2), about 3.2 million million: far past 32 bits.
  EXPECT_EQ(Drawings(d), 7'471'375'560ull * 435);
  // Each drawing has exactly one outcome, so the ways of all outcomes must add up to the drawings
  // with none lost or counted twice.
  std::uint64_t all = 0;
  for (unsigned m = 0; m <= 7; ++m)
    for (unsigned b = 0; b <= 2; ++b) all += OutcomeWays(d, m, b);
  EXPECT_EQ(all, Drawings(d));
}

// Each row breaks one rule of a sound game and expects both the part blamed and the exact wording,
// so changing a message means changing it here.
TEST(LotteryRulesTest, EachFaultNamed) {
  using Part = LotteryFault::Part;
  const struct {
    const char* why;
    void (*spoil)(Lottery&);
    Part part;
    const char* what;
  } cases[] = {
      {"negative price", [](Lottery& g) { g.price = -100; }, Part::kPrice, "the price of a ticket must be more than 0"},
      {"k > n", [](Lottery& g) { g.drums.main_numbers = 4; g.drums.main_drawn = 5; }, Part::kMainDrawn,
       "the main drum draws 5 of 4 numbers: it must hold more than it draws"},
      {"main drum past 90", [](Lottery& g) { g.drums.main_numbers = 91; }, Part::kMainNumbers,
       "the main drum may hold at most 90 numbers, not 91"},
      {"eight drawn", [](Lottery& g) { g.drums.main_drawn = 8; }, Part::kMainDrawn,
       "the main drum may draw 1 to 7 numbers, not 8"},
      {"bonus drum past 30", [](Lottery& g) { g.drums.bonus_numbers = 31; }, Part::kBonusNumbers,
       "the bonus drum may hold at most 30 numbers, not 31"},
      {"three bonus drawn", [](Lottery& g) { g.drums.bonus_drawn = 3; }, Part::kBonusDrawn,
       "the bonus drum may draw 1 or 2 numbers, not 3"},
      {"impossible outcome", [](Lottery& g) { g.prizes.push_back({{6, 1}, {PrizeKind::kAmount, 100, false}}); },
       Part::kPrize, "a prize for 6+1, which cannot happen"},
      {"outcome twice", [](Lottery& g) { g.prizes.push_back({{4, 1}, {PrizeKind::kAmount, 100, false}}); },
       Part::kPrize, "a second prize for 4+1"},
      {"no jackpot", [](Lottery& g) { g.prizes.erase(g.prizes.begin()); }, Part::kPrizes,
       "no jackpot: the top outcome, 5+1, needs one"},
      {"two jackpots", [](Lottery& g) { g.prizes[1].prize = {PrizeKind::kJackpot, 0, false}; }, Part::kPrize,
       "two jackpots, 5+1 and 5"},
      {"estimate without a source", [](Lottery& g) { g.prizes[2].prize.estimate = true; }, Part::kPrizes,
       "estimated prizes need where they come from and when (estimates = \"...\")"},
      {"too many tickets", [](Lottery& g) { g.tickets = 292'201'339; }, Part::kTickets,
       "the tickets held must be from 1 to 292,201,338, the different tickets there are"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so that one row's damage does not reach the next.
    Lottery g = Builtin("powerball");
    c.spoil(g);
    const std::optional<LotteryFault> f = CheckLottery(g);
    ASSERT_TRUE(f.has_value()) << c.why;
    EXPECT_EQ(f->part, c.part) << c.why;
    EXPECT_EQ(f->what, c.what) << c.why;
  }
  // The top outcome with a bonus ball is the main numbers alone: the ball
  // cannot match a ticket all of whose numbers were drawn.
  Lottery uk = Builtin("uk-lotto");
  // The two outcomes are exchanged rather than one overwritten, which would leave two prizes for
  // 5+bonus and so a second fault.
  uk.prizes[0].outcome = {5, 1};
  uk.prizes[1].outcome = {6, 0};
  ASSERT_TRUE(CheckLottery(uk).has_value());
  EXPECT_EQ(CheckLottery(uk)->what, "the jackpot must be the top outcome, 6, not 5+bonus");
}

TEST(LotteryTextsTest, OutcomesAndAmounts) {
  const Lottery& euro = Builtin("euromillions");
  const Lottery& uk = Builtin("uk-lotto");
  EXPECT_EQ(OutcomeText(euro.drums, {5, 2}), "5+2");
  EXPECT_EQ(OutcomeText(euro.drums, {3, 0}), "3");
  EXPECT_EQ(OutcomeText(uk.drums, {5, 1}), "5+bonus");
  // Both spellings of a bonus match are read without knowing the drums. A missing side, a word for
  // a number or a second plus gives no outcome.
  const struct {
    const char* text;
    std::optional<Outcome> outcome;
  } parsed[] = {{"5+1", Outcome{5, 1}}, {"5+bonus", Outcome{5, 1}}, {"3", Outcome{3, 0}}, {"0+2", Outcome{0, 2}},
                {"", std::nullopt},     {"5+", std::nullopt},       {"+1", std::nullopt}, {"five", std::nullopt},
                {"5+1+1", std::nullopt}};
  for (const auto& c : parsed) {
    const std::optional<Outcome> o = ParseOutcome(c.text);
    EXPECT_EQ(o.has_value(), c.outcome.has_value()) << c.text;
    if (o && c.outcome) {
      EXPECT_TRUE(*o == *c.outcome) << c.text;
    }
  }
  // Amounts are whole hundredths. The decimals are dropped when they are zero, and a fraction of a
  // unit can be shown with more places: a third of a cent is 0.0033.
  EXPECT_EQ(AmountText(euro, std::int64_t{250}), "\u20AC2.50");
  EXPECT_EQ(AmountText(euro, std::int64_t{41'683'430}), "\u20AC416,834.30");
  EXPECT_EQ(AmountText(uk, std::int64_t{100'000'000}), "\u00A31,000,000");
  EXPECT_EQ(AmountText(uk, std::int64_t{5}), "\u00A30.05");
  EXPECT_EQ(AmountText(euro, Fraction{1, 3}, 4), "\u20AC0.0033");
  // At most two decimals, with digits on both sides of the point. The largest amount taken is
  // 10^15, which is 10^17 in hundredths and still fits 64 bits; one more is refused.
  const struct {
    const char* text;
    std::optional<std::int64_t> units;
  } amounts[] = {{"2.50", 250}, {"2.5", 250}, {"1000000", 100'000'000}, {"0", 0},
                 {"1000000000000000", 100'000'000'000'000'000}, {"1000000000000001", std::nullopt},
                 {"2.505", std::nullopt}, {"2.", std::nullopt}, {".5", std::nullopt}, {"-1", std::nullopt},
                 {"1e6", std::nullopt}, {"", std::nullopt}};
  // Compares the optionals themselves, so a refused text must give no value, which is not the same
  // as 0.
  for (const auto& c : amounts) EXPECT_EQ(ParseAmount(euro, c.text), c.units) << c.text;
}

}  // namespace
}  // namespace kelbo
