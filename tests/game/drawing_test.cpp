// The week's drawing from one word, shown exact: the cut of a half-word
// tried on every input of a narrower width, the rejection of the biased zone
// taken on a scripted word, the placing a one-to-one map onto ordered
// numbers, the scripted source's words giving the numbers queued, and a
// seeded run's matches and counts held to the exact odds.
#include "game/drawing.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "game/game_state.h"
#include "game/week_cut.h"
#include "tests/support/fakes.h"

namespace kelbo {
namespace {

// ---- The cut, on every input of a narrower width ----

// Every input word of kBits bits cut into its indices: how often each tuple
// comes, with the biased zone rejected or not.
template <unsigned kBits, std::uint32_t... kRadices>
std::vector<std::uint64_t> TupleCounts(bool reject) {
  using Cut = WordCut<kBits, kRadices...>;
  std::vector<std::uint64_t> counts(Cut::kProduct);
  typename Cut::Indices idx{};
  for (std::uint64_t x = 0; x < Cut::kSpan; ++x) {
    const bool taken = reject ? Cut::template Cut<true>(x, idx) : Cut::template Cut<false>(x, idx);
    if (!taken) continue;
    std::uint64_t q = 0;
    std::size_t i = 0;
    for (const std::uint32_t r : {kRadices...}) {
      EXPECT_LT(idx[i], r);
      q = q * r + idx[i++];
    }
    ++counts[q];
  }
  return counts;
}

template <unsigned kBits, std::uint32_t... kRadices>
void ExpectEvenOnlyWithTheRejection() {
  using Cut = WordCut<kBits, kRadices...>;
  const std::vector<std::uint64_t> with = TupleCounts<kBits, kRadices...>(true);
  const std::vector<std::uint64_t> without = TupleCounts<kBits, kRadices...>(false);
  const std::uint64_t each = Cut::kSpan / Cut::kProduct;
  // With the rejection: every tuple exactly floor(2^bits / R) times.
  for (std::uint64_t q = 0; q < Cut::kProduct; ++q) ASSERT_EQ(with[q], each) << "tuple " << q;
  // Without it: kZone tuples come once more than the others.
  std::map<std::uint64_t, std::uint64_t> spread;
  for (const std::uint64_t c : without) ++spread[c];
  ASSERT_EQ(spread.size(), 2u);
  EXPECT_EQ(spread[each], Cut::kProduct - Cut::kZone);
  EXPECT_EQ(spread[each + 1], Cut::kZone);
}

// The program's radices at 20 bits instead of 32: the same code, every one
// of the 2^20 inputs tried.
TEST(WordCutTest, EveryTupleEquallyOftenWithTheRejectionAndUnequallyWithout) {
  ExpectEvenOnlyWithTheRejection<20, 49, 48, 47>();
  ExpectEvenOnlyWithTheRejection<20, 46, 45, 44>();
  ExpectEvenOnlyWithTheRejection<12, 7, 6, 5, 4>();
}

TEST(WordCutTest, TheZonesOfTheWeeksHalves) {
  EXPECT_EQ(LowHalfCut::kProduct, 49u * 48 * 47);
  EXPECT_EQ(HighHalfCut::kProduct, 46u * 45 * 44);
  EXPECT_EQ(LowHalfCut::kZone, 1264u);
  EXPECT_EQ(HighHalfCut::kZone, 89896u);
  // x·R mod 2^32 is what the zone is tested on: 0 lies in it, and the
  // smallest x of every tuple outside it.
  LowHalfCut::Indices idx{};
  EXPECT_FALSE(LowHalfCut::Cut(0, idx));
  EXPECT_TRUE(LowHalfCut::Cut(1, idx));  // 110,544 is above the zone
  HighHalfCut::Indices high{};
  EXPECT_FALSE(HighHalfCut::Cut(0, high));
  EXPECT_TRUE(HighHalfCut::Cut(1, high)) << "91,080 is above the zone of 89,896";
}

// The inverse the scripted source uses: every tuple of the program's halves
// back from its word.
TEST(WordCutTest, WordForGivesBackEveryTuple) {
  LowHalfCut::Indices got{};
  for (std::uint32_t a = 0; a < 49; ++a)
    for (std::uint32_t b = 0; b < 48; ++b)
      for (std::uint32_t c = 0; c < 47; ++c) {
        const LowHalfCut::Indices want = {a, b, c};
        const std::uint64_t x = LowHalfCut::WordFor(want);
        ASSERT_LT(x, std::uint64_t{1} << 32);
        ASSERT_TRUE(LowHalfCut::Cut(x, got));
        ASSERT_EQ(got, want);
      }
  HighHalfCut::Indices high{};
  for (std::uint32_t a = 0; a < 46; ++a)
    for (std::uint32_t b = 0; b < 45; ++b)
      for (std::uint32_t c = 0; c < 44; ++c) {
        const HighHalfCut::Indices want = {a, b, c};
        ASSERT_TRUE(HighHalfCut::Cut(HighHalfCut::WordFor(want), high));
        ASSERT_EQ(high, want);
      }
}

// ---- The placing ----

// The numbers not in drawn, ascending: the k-th is where index k goes.
unsigned KthLeft(NumberMask drawn, unsigned k) {
  for (unsigned n = 1; n <= 49; ++n)
    if (((drawn >> n) & 1) == 0 && k-- == 0) return n;
  return 0;
}

// The six numbers of these indices, placed by Place, one by one.
template <typename Place>
std::array<unsigned, 6> Placed6(const std::array<unsigned, 6>& k) {
  Place place;
  std::array<unsigned, 6> n{};
  n[0] = place.template Next<0>(k[0]).number;
  n[1] = place.template Next<1>(k[1]).number;
  n[2] = place.template Next<2>(k[2]).number;
  n[3] = place.template Next<3>(k[3]).number;
  n[4] = place.template Next<4>(k[4]).number;
  n[5] = place.template Next<5>(k[5]).number;
  return n;
}

#if defined(__x86_64__)
[[gnu::target("bmi,bmi2")]] std::array<unsigned, 6> PdepPlaced6(const std::array<unsigned, 6>& k) {
  return Placed6<drawing::PdepPlace>(k);
}
bool HasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2");
}
#endif

// Index k of each number goes to the k-th number not yet drawn, by either
// place, and the bit given is the number's.
void ExpectPlacedAsTheKthLeft(const std::array<unsigned, 6>& k) {
  const std::array<unsigned, 6> got = Placed6<drawing::PortablePlace>(k);
  NumberMask drawn = 0;
  for (std::size_t j = 0; j < 6; ++j) {
    ASSERT_EQ(got[j], KthLeft(drawn, k[j])) << "number " << j;
    drawn |= NumberMask{1} << got[j];
  }
#if defined(__x86_64__)
  if (HasBmi2()) {
    ASSERT_EQ(PdepPlaced6(k), got);
  }
#endif
}

// Every first triple of indices, each with a few last triples, and a second
// triple of every kind after a few first ones: each placed as the k-th
// number left, the tuples to ordered numbers one to one.
TEST(PlaceTest, EachIndexGoesToTheKthNumberLeftOneToOne) {
  std::set<std::array<unsigned, 3>> firsts;
  for (unsigned a = 0; a < 49; ++a)
    for (unsigned b = 0; b < 48; ++b)
      for (unsigned c = 0; c < 47; ++c) {
        const std::array<unsigned, 6> k = {a, b, c, (a + b) % 46, (b + c) % 45, (a + c) % 44};
        ExpectPlacedAsTheKthLeft(k);
        if (HasFatalFailure()) return;
        const std::array<unsigned, 6> n = Placed6<drawing::PortablePlace>(k);
        firsts.insert({n[0], n[1], n[2]});
      }
  EXPECT_EQ(firsts.size(), 49u * 48 * 47) << "distinct ordered triples";
  for (const std::array<unsigned, 3>& first : {std::array<unsigned, 3>{0, 0, 0}, {48, 47, 46}, {20, 33, 5}}) {
    std::set<std::array<unsigned, 3>> lasts;
    for (unsigned d = 0; d < 46; ++d)
      for (unsigned e = 0; e < 45; ++e)
        for (unsigned f = 0; f < 44; ++f) {
          const std::array<unsigned, 6> k = {first[0], first[1], first[2], d, e, f};
          ExpectPlacedAsTheKthLeft(k);
          if (HasFatalFailure()) return;
          const std::array<unsigned, 6> n = Placed6<drawing::PortablePlace>(k);
          lasts.insert({n[3], n[4], n[5]});
        }
    EXPECT_EQ(lasts.size(), 46u * 45 * 44);
  }
}

// ---- The drawing on the scripted source ----

NumberMask DrawnMaskOf(std::initializer_list<int> numbers) {
  NumberMask m = 0;
  for (const int n : numbers) m |= NumberMask{1} << n;
  return m;
}

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }
  testing::ScriptedRandom random;
};

// The numbers queued come out in the order queued, from one word each week.
TEST_F(DrawingTest, TheScriptedSourcesWordDrawsTheNumbersQueued) {
  const std::vector<std::array<int, 6>> weeks = {
      {40, 3, 49, 12, 7, 25}, {1, 2, 3, 4, 5, 6}, {49, 48, 47, 46, 45, 44}, {7, 14, 21, 28, 35, 42}};
  for (const auto& w : weeks) random.QueueNumbers({w[0], w[1], w[2], w[3], w[4], w[5]});
  for (const auto& w : weeks) {
    const drawing::Six six = DrawSixNumbers(Game, random);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(six.numbers[j], static_cast<unsigned>(w[j])) << j;
  }
  EXPECT_TRUE(random.script.empty());
}

// A word in a half's biased zone is thrown away whole, the next one taken;
// a word just outside both zones is taken.
TEST_F(DrawingTest, AWordInTheBiasedZoneIsRejectedAndTheNextTaken) {
  // Low half 0: 0·110,544 mod 2^32 is 0, below 1,264. High half 0: below 89,896.
  const std::uint64_t low_in_zone = std::uint64_t{12345} << 32;
  const std::uint64_t high_in_zone = 0x0ABCDEF0u;
  // Each word's other half lies outside its own zone: one half alone rejects it.
  LowHalfCut::Indices low{};
  HighHalfCut::Indices high{};
  ASSERT_TRUE(HighHalfCut::Cut(12345, high));
  ASSERT_FALSE(LowHalfCut::Cut(0, low));
  ASSERT_TRUE(LowHalfCut::Cut(0x0ABCDEF0u, low));
  ASSERT_FALSE(HighHalfCut::Cut(0, high));
  random.QueueWords({low_in_zone, high_in_zone});
  random.QueueNumbers({5, 10, 15, 20, 25, 30});
  DrawSixNumbers(Game, random);
  EXPECT_EQ(Game.DrawnMask, DrawnMaskOf({5, 10, 15, 20, 25, 30}));
  EXPECT_TRUE(random.script.empty()) << "both rejected words and the numbers' word were taken";
  std::uint64_t counted = 0;
  for (const std::uint64_t c : Game.DrawCounts) counted += c;
  EXPECT_EQ(counted, 6u) << "a rejected word counts no number";

  // The smallest x outside the zone of the low half's first tuple is taken as
  // it is: the word for indices 0 everywhere, the numbers 1 to 6.
  const std::uint64_t first = WordForSixIndices({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(first & 0xFFFFFFFFu, (LowHalfCut::kZone + LowHalfCut::kProduct - 1) / LowHalfCut::kProduct);
  random.QueueWords({first - 1, first});  // the one below lies in the zone
  DrawSixNumbers(Game, random);
  EXPECT_EQ(Game.DrawnMask, DrawnMaskOf({1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(random.script.empty());
}

// ---- A seeded run against the exact odds ----

double Choose(int n, int k) {
  double c = 1;
  for (int i = 0; i < k; ++i) c = c * (n - i) / (i + 1);
  return c;
}

// Bernstein's inequality for a sum S of W independent weeks, each adding
// X in [0, b] with E[X] = p: P(|S - Wp| >= t) <= 2 exp(-t^2 / (2(V + bt/3)))
// for V >= W Var X. The t at which that bound is alpha.
double BernsteinBound(double variance, double b, double alpha) {
  const double l = std::log(2 / alpha);
  return l * b / 3 + std::sqrt(l * l * b * b / 9 + 2 * l * variance);
}

// Four million weeks of five random sets. Each set's matches in a week
// (0 to 6) has the exact law C(6,m)·C(43,6-m)/C(49,6), and each number is
// drawn in a week with probability 6/49. The test bounds the 7 sums of
// set-weeks by matches and the 49 counts of the numbers so that a correct
// program fails it with a probability below one in a million: each sum
// within its Bernstein bound at 1e-6 / 56 (a week's count of sets with m
// matches, X in 0..5, has Var X <= E[X^2] <= 5 E[X]).
TEST_F(DrawingTest, ASeededRunsMatchesAndCountsAgreeWithTheExactOdds) {
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kWeeks = 400'000;
#else
  constexpr std::uint64_t kWeeks = 4'000'000;
#endif
  constexpr double kAlpha = 1e-6 / 56;
  Xoshiro256 gen;
  gen.Seed(2025);
  RandomPickSets(Game, gen);
  std::array<NumberMask, 5> sets{};
  for (int s = 0; s < 5; ++s) sets[s] = Game.SetMasks[s];
  std::array<std::uint64_t, 7> by_matches{};
  for (std::uint64_t w = 0; w < kWeeks; ++w) {
    const NumberMask drawn = DrawSixNumbers(Game, gen).mask;
    for (const NumberMask set : sets) ++by_matches[std::popcount(drawn & set)];
  }
  const double weeks = static_cast<double>(kWeeks);
  for (int m = 0; m <= 6; ++m) {
    const double p = Choose(6, m) * Choose(43, 6 - m) / Choose(49, 6);
    const double expected = 5 * weeks * p;
    const double bound = BernsteinBound(weeks * 25 * p, 5, kAlpha);
    EXPECT_NEAR(static_cast<double>(by_matches[m]), expected, bound) << m << " matches";
  }
  const double p = 6.0 / 49;
  const double bound = BernsteinBound(weeks * p * (1 - p), 1, kAlpha);
  for (int n = 1; n <= 49; ++n)
    EXPECT_NEAR(static_cast<double>(Game.DrawCounts[n]), weeks * p, bound) << "number " << n;
}

}  // namespace
}  // namespace kelbo
