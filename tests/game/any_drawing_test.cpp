// The drawing of any game shown exact: the run-time cut tried on every input
// of a narrower width, the 6-from-49 game drawn as the week's drawing is,
// every index placed as the i-th number left (past 64 too), a refused word
// thrown away with the words before it kept, random tickets, and seeded
// draws of every game held to the exact odds.
#include "game/any_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "game/drawing.h"

namespace kelbo {
namespace {

// ---- The cut, on every input of a narrower width ----

struct CutCase {
  unsigned bits;
  std::vector<std::uint32_t> radices;
};

// Every x of `bits` bits: each tuple comes exactly floor(2^bits / R) times
// among the x taken, and the x refused are exactly the 2^bits mod R of the
// zone. A zone tested wrong, a radix skipped or a carry lost breaks one.
TEST(AnyDrawingCutTest, EveryTupleEquallyOftenOnEveryInputOfANarrowerWidth) {
  const CutCase cases[] = {{20, {90, 89, 88}}, {20, {49, 48, 47}}, {20, {46, 45, 44}}, {20, {69, 68, 67}},
                           {16, {66, 65, 26}}, {12, {12, 11}},     {8, {26}},           {14, {30, 29}},
                           {12, {7, 6, 5, 4}}, {18, {53}}};
  for (const CutCase& c : cases) {
    std::uint64_t product = 1;
    for (const std::uint32_t r : c.radices) product *= r;
    const std::uint64_t span = std::uint64_t{1} << c.bits;
    std::vector<std::uint64_t> counts(product);
    std::vector<std::uint32_t> out(c.radices.size());
    std::uint64_t refused = 0;
    for (std::uint64_t x = 0; x < span; ++x) {
      if (!CutHalf(x, c.bits, c.radices, out)) {
        ++refused;
        continue;
      }
      std::uint64_t q = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_LT(out[i], c.radices[i]);
        q = q * c.radices[i] + out[i];
      }
      ++counts[q];
    }
    EXPECT_EQ(refused, span % product) << c.bits << " bits, radix " << c.radices[0];
    for (std::uint64_t q = 0; q < product; ++q) ASSERT_EQ(counts[q], span / product) << "tuple " << q;
  }
}

// The run-time cut is the compile-time one of the week: same indices, same
// refusals, on every input of 20 bits.
TEST(AnyDrawingCutTest, TheRunTimeCutIsTheWeeksCut) {
  using Cut = WordCut<20, 49, 48, 47>;
  Cut::Indices want{};
  std::vector<std::uint32_t> got(3);
  const std::vector<std::uint32_t> radices = {49, 48, 47};
  for (std::uint64_t x = 0; x < Cut::kSpan; ++x) {
    const bool taken = Cut::Cut(x, want);
    ASSERT_EQ(CutHalf(x, 20, radices, got), taken) << x;
    if (taken) {
      ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2]) << x;
    }
  }
}

// ---- The drawing from words ----

// Words given in turn: the drawing's side of a scripted source.
class Words : public NumberSource {
 public:
  std::deque<std::uint64_t> words;
  std::uint32_t Below(std::uint32_t) override { return 0; }
  std::uint64_t Next64() override {
    const std::uint64_t w = words.front();
    words.pop_front();
    return w;
  }
};

// The smallest half outside the zone whose indices in these radices are these.
std::uint64_t HalfFor(std::span<const std::uint32_t> radices, std::span<const std::uint32_t> indices) {
  std::uint64_t q = 0, product = 1;
  for (std::size_t i = 0; i < radices.size(); ++i) {
    q = q * radices[i] + indices[i];
    product *= radices[i];
  }
  const std::uint64_t span = std::uint64_t{1} << 32;
  return (q * span + span % product + product - 1) / product;
}

// The words of a draw whose indices are these, by the rule of groups.
std::vector<std::uint64_t> WordsFor(const Drums& d, const std::vector<std::uint32_t>& index) {
  const DrawRadices r = RadicesOf(d);
  const std::span<const std::uint32_t> radix(r.radix.data(), r.count);
  const std::span<const std::uint32_t> in(index);
  std::vector<std::uint64_t> words;
  for (unsigned g = 0; g < r.Groups(); ++g) {
    const unsigned from = 3 * g, n = std::min(3u, r.count - from);
    const std::uint64_t half = HalfFor(radix.subspan(from, n), in.subspan(from, n));
    if (g % 2 == 0) {
      words.push_back(half);
    } else {
      words.back() |= half << 32;
    }
  }
  return words;
}

// The draw of these indices, placed by hand: each the i-th of a list of the
// numbers left.
GameDrawing ReferenceDraw(const Drums& d, const std::vector<std::uint32_t>& index) {
  std::vector<unsigned> left;
  for (unsigned n = 1; n <= d.main_numbers; ++n) left.push_back(n);
  GameDrawing w;
  std::size_t at = 0;
  for (unsigned i = 0; i < d.main_drawn; ++i, ++at) {
    w.main |= MainMask{1} << left[index[at]];
    left.erase(left.begin() + index[at]);
  }
  if (d.bonus == BonusKind::kFromMain) w.ball = static_cast<std::uint8_t>(left[index[at]]);
  if (d.bonus == BonusKind::kDrum) {
    std::vector<unsigned> bonus_left;
    for (unsigned n = 1; n <= d.bonus_numbers; ++n) bonus_left.push_back(n);
    for (unsigned i = 0; i < d.bonus_drawn; ++i, ++at) {
      w.bonus |= BonusMask{1} << bonus_left[index[at]];
      bonus_left.erase(bonus_left.begin() + index[at]);
    }
  }
  return w;
}

// The built-in games, and games of a file's reach: 90 numbers, a bonus ball
// past 64, a bonus drum of 30.
std::vector<Drums> GamesToDraw() {
  std::vector<Drums> games;
  for (const Lottery& g : BuiltinLotteries()) games.push_back(g.drums);
  games.push_back({90, 7, BonusKind::kDrum, 30, 2});
  games.push_back({90, 7, BonusKind::kFromMain, 0, 0});
  games.push_back({80, 5, BonusKind::kNone, 0, 0});
  return games;
}

// Indices at both ends and between, each placed as the i-th number left,
// from as many words as the rule says.
TEST(AnyDrawingTest, EachIndexIsPlacedAsTheIthNumberLeftFromTheRulesWords) {
  Xoshiro256 gen;
  gen.Seed(7);
  for (const Drums& d : GamesToDraw()) {
    const DrawRadices r = RadicesOf(d);
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<std::uint32_t> index(r.count);
      for (unsigned i = 0; i < r.count; ++i)
        index[i] = trial == 0 ? 0 : trial == 1 ? r.radix[i] - 1 : gen.Below(r.radix[i]);
      Words source;
      const std::vector<std::uint64_t> words = WordsFor(d, index);
      ASSERT_EQ(words.size(), r.Words());
      source.words.assign(words.begin(), words.end());
      const GameDrawing got = DrawGame(d, source);
      ASSERT_EQ(got, ReferenceDraw(d, index)) << d.main_numbers << "/" << d.main_drawn << " trial " << trial;
      ASSERT_TRUE(source.words.empty());
      ASSERT_EQ(Popcount(got.main), d.main_drawn);
    }
  }
}

// The 6-from-49 game drawn here is the week's drawing: the same numbers from
// the same generator, which stays in step.
TEST(AnyDrawingTest, TheDefaultGameDrawsTheWeeksDrawing) {
  Xoshiro256 a, b;
  a.Seed(2027);
  b.Seed(2027);
#if defined(KELBO_SANITIZED)
  constexpr int kDraws = 100'000;
#else
  constexpr int kDraws = 1'000'000;
#endif
  for (int i = 0; i < kDraws; ++i) {
    const GameDrawing w = DrawGame(kSixFromFortyNine, a);
    const drawing::Six six = drawing::DrawSix<drawing::PortablePlace>(b);
    ASSERT_EQ(w.main, MainMask{six.mask}) << "draw " << i;
  }
  EXPECT_EQ(a.Next(), b.Next());
}

// A word with a half in its zone is thrown away and the next one cut for the
// same groups; the draw's words already taken stay; a half that carries no
// group is not looked at.
TEST(AnyDrawingTest, ARefusedWordIsThrownAwayAndTheWordsBeforeKept) {
  const Drums euro = FindBuiltinLottery("euromillions")->drums;  // (50 49 48)(47 46 12) | (11)
  const std::vector<std::uint32_t> index = {3, 0, 47, 12, 45, 11, 10};
  const std::vector<std::uint64_t> words = WordsFor(euro, index);
  ASSERT_EQ(words.size(), 2u);
  // Low half 0 lies in every zone here (2^32 mod R is not 0); the high half
  // of the second word carries nothing and may be anything.
  const std::uint64_t low_in_zone = words[1] & ~std::uint64_t{0xFFFFFFFF};
  const std::uint64_t high_in_zone = words[0] & 0xFFFFFFFFu;
  Words source;
  source.words = {high_in_zone, words[0], low_in_zone, words[1] | 0xFFFFFFFF00000000u};
  EXPECT_EQ(DrawGame(euro, source), ReferenceDraw(euro, index));
  EXPECT_TRUE(source.words.empty());
}

// ---- Tickets ----

// A random ticket has k different main numbers and j different bonus ones,
// each within its drum; the default game's are its random sets.
TEST(AnyDrawingTest, RandomTicketsAreTicketsOfTheGame) {
  Xoshiro256 gen;
  gen.Seed(11);
  for (const Drums& d : GamesToDraw()) {
    const MainMask all = ((MainMask{1} << (d.main_numbers + 1)) - 1) & ~MainMask{1};
    for (int i = 0; i < 2000; ++i) {
      const GameTicket t = RandomTicket(d, gen);
      ASSERT_EQ(Popcount(t.main), d.main_drawn);
      ASSERT_EQ(t.main & ~all, 0u);
      if (d.bonus == BonusKind::kDrum) {
        ASSERT_EQ(static_cast<unsigned>(std::popcount(t.bonus)), d.bonus_drawn);
        ASSERT_EQ(t.bonus & ~(((BonusMask{1} << d.bonus_numbers) - 1) << 1), 0u);
      } else {
        ASSERT_EQ(t.bonus, 0u);
      }
    }
  }
}

TEST(AnyDrawingTest, TypedTicketsComeFirstAndEqualTicketsCountOnce) {
  const Drums pb = FindBuiltinLottery("powerball")->drums;
  GameTicket a{MainMask{0b111110}, 1u << 7};
  GameTicket b = a;
  b.bonus = 1u << 8;  // another bonus: another ticket
  const TicketPlan plan{6, {a, b, a}};
  Xoshiro256 gen;
  gen.Seed(3);
  const std::vector<GameTicket> tickets = RunTicketsFrom(pb, plan, gen);
  ASSERT_EQ(tickets.size(), 6u);
  EXPECT_EQ(tickets[0], a);
  EXPECT_EQ(tickets[1], b);
  EXPECT_EQ(tickets[2], a);
  Xoshiro256 again;
  again.Seed(3);
  EXPECT_EQ(tickets[3], RandomTicket(pb, again)) << "the random ones drawn first from the run's generator";
  const struct {
    std::vector<GameTicket> tickets;
    unsigned distinct;
  } cases[] = {{{}, 0}, {{a}, 1}, {{a, a, a}, 1}, {{a, b}, 2}, {{a, b, a, b, a}, 2}, {tickets, 5}};
  for (const auto& c : cases) EXPECT_EQ(DistinctTickets(c.tickets), c.distinct) << c.tickets.size();
}

// ---- Seeded draws against the exact odds ----

// Bernstein's inequality for a sum of W independent draws each adding X in
// [0, b] with W Var X <= variance: the deviation past which the chance is alpha.
double BernsteinBound(double variance, double b, double alpha) {
  const double l = std::log(2 / alpha);
  return l * b / 3 + std::sqrt(l * l * b * b / 9 + 2 * l * variance);
}

// Every game, five random tickets, many draws: each outcome's count of
// ticket-draws beside W·5·ways/drawings, each main number's count beside
// W·k/n, each bonus number's beside W·j/m, the bonus ball's beside W/n. At
// most 2,000 sums, each within its bound at 1e-6 / 2,000: a correct program
// fails below one time in a million.
TEST(AnyDrawingTest, SeededDrawsOfEveryGameAgreeWithTheExactOdds) {
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kDraws = 100'000;
#else
  constexpr std::uint64_t kDraws = 600'000;
#endif
  constexpr double kAlpha = 1e-6 / 2000;
  unsigned sums = 0;
  const double w = static_cast<double>(kDraws);
  for (const Drums& d : GamesToDraw()) {
    Xoshiro256 gen;
    gen.Seed(2026 + d.main_numbers);
    std::vector<GameTicket> tickets;
    for (int i = 0; i < 5; ++i) tickets.push_back(RandomTicket(d, gen));
    std::vector<std::uint64_t> outcomes((kMaxMainDrawn + 1) * (kMaxBonusDrawn + 1));
    std::vector<std::uint64_t> mains(d.main_numbers + 1), bonuses(d.bonus_numbers + 1), balls(d.main_numbers + 1);
    for (std::uint64_t i = 0; i < kDraws; ++i) {
      const GameDrawing draw = DrawGame(d, gen);
      for (const GameTicket& t : tickets) {
        const Outcome o = Match(d, t, draw);
        ++outcomes[o.main * (kMaxBonusDrawn + 1) + o.bonus];
      }
      for (unsigned n = 1; n <= d.main_numbers; ++n) mains[n] += static_cast<unsigned>((draw.main >> n) & 1);
      for (unsigned n = 1; n <= d.bonus_numbers; ++n) bonuses[n] += (draw.bonus >> n) & 1;
      ++balls[draw.ball];
    }
    const double drawings = static_cast<double>(Drawings(d));
    for (unsigned m = 0; m <= d.main_drawn; ++m)
      for (unsigned b = 0; b <= MaxBonusMatches(d); ++b) {
        const double p = static_cast<double>(OutcomeWays(d, m, b)) / drawings;
        const double count = static_cast<double>(outcomes[m * (kMaxBonusDrawn + 1) + b]);
        EXPECT_NEAR(count, 5 * w * p, BernsteinBound(w * 25 * p, 5, kAlpha)) << d.main_numbers << ": " << m << "+" << b;
        ++sums;
      }
    const auto expect_even = [&](const std::vector<std::uint64_t>& counts, unsigned numbers, double p) {
      for (unsigned n = 1; n <= numbers; ++n) {
        EXPECT_NEAR(static_cast<double>(counts[n]), w * p, BernsteinBound(w * p * (1 - p), 1, kAlpha))
            << d.main_numbers << ": number " << n;
        ++sums;
      }
    };
    expect_even(mains, d.main_numbers, static_cast<double>(d.main_drawn) / d.main_numbers);
    if (d.bonus == BonusKind::kDrum) expect_even(bonuses, d.bonus_numbers, static_cast<double>(d.bonus_drawn) / d.bonus_numbers);
    if (d.bonus == BonusKind::kFromMain) expect_even(balls, d.main_numbers, 1.0 / d.main_numbers);
  }
  EXPECT_LE(sums, 2000u) << "the bound's share of the chance assumes at most 2,000 sums";
}

}  // namespace
}  // namespace kelbo
