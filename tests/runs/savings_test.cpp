// The ticket money saved at interest: the rate read as an exact decimal, the
// value of the savings beside a reference kept to 113 bits draw by draw, and
// the rounding of the whole smallest unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runs/savings.h"

namespace kelbo {
namespace {

TEST(SavingsTest, TheRateIsReadAsAnExactDecimalAndWrittenInItsShortestForm) {
  const struct {
    const char* text;
    std::uint64_t millionths;
    const char* canonical;
  } good[] = {
      {"0", 0, "0"},         {"3", 3'000'000, "3"},          {"3.0", 3'000'000, "3"},
      {"2.5", 2'500'000, "2.5"}, {"0.000001", 1, "0.000001"}, {"100", 100'000'000, "100"},
      {"007.250", 7'250'000, "7.25"},
  };
  for (const auto& c : good) {
    const auto rate = ParseInterestRate(c.text);
    ASSERT_TRUE(rate) << c.text;
    EXPECT_EQ(rate->millionths, c.millionths) << c.text;
    EXPECT_EQ(InterestRateText(*rate), c.canonical) << c.text;
  }
  for (const char* bad : {"", ".", "3.", ".5", "-1", "+3", "100.000001", "101", "1e2", "3 ", "0.0000001",
                          "99999999999999999999", "3%", "nan"})
    EXPECT_FALSE(ParseInterestRate(bad)) << bad;
}

// Draw by draw as the rule says: compounded at each draw, then the draw's
// money put in; 113 bits keep it far past what the value is checked to.
__extension__ typedef __float128 Quad;
Quad Reference(std::uint64_t per_draw, std::uint64_t draws, std::uint64_t millionths, std::uint64_t per_year) {
  const Quad i = Quad(millionths) / 100'000'000 / Quad(per_year);
  Quad balance = 0;
  for (std::uint64_t n = 0; n < draws; ++n) balance = balance * (1 + i) + Quad(per_draw);
  return balance;
}

TEST(SavingsTest, TheValueIsTheDrawByDrawBalanceToTheSmallestUnit) {
  const struct {
    std::uint64_t per_draw, draws, millionths, per_year;
  } cases[] = {
      {500, 1, 3'000'000, 52},          // one draw: its money, no interest yet
      {500, 2'600, 3'000'000, 52},      // fifty years of five dollar tickets
      {400, 10'400, 3'000'000, 104},    // two tickets at $2, two draws a week
      {1, 1'000'000, 1, 52},            // a tiny rate over many draws
      {250, 7'000, 100'000'000, 364},   // the largest rate
      {123'456'789, 3'333, 7'250'000, 156},
  };
  for (const auto& c : cases) {
    const Quad exact = Reference(c.per_draw, c.draws, c.millionths, c.per_year);
    const WideSum got = SavedValue(c.per_draw, c.draws, InterestRate{c.millionths}, c.per_year);
    // Half up from the reference; none of these lies near a half.
    const auto want = static_cast<WideSum>(exact + Quad(0.5));
    EXPECT_EQ(DecimalNumber(got), DecimalNumber(want)) << c.per_draw << " " << c.draws << " " << c.millionths;
  }
  // Past 10^15 units the value stays within its stated relative error.
  const Quad big = Reference(1'000'000'000'000, 20'000, 9'000'000, 52);
  const auto got = static_cast<Quad>(SavedValue(1'000'000'000'000, 20'000, InterestRate{9'000'000}, 52));
  const Quad error = (got - big) / big;
  EXPECT_LT(static_cast<double>(error < 0 ? -error : error), 1e-15);
}

TEST(SavingsTest, NoInterestSavesTheMoneyAndAHalfUnitRoundsUp) {
  EXPECT_EQ(DecimalNumber(SavedValue(500, 2'600, InterestRate{0}, 52)), "1300000");
  EXPECT_EQ(DecimalNumber(SavedValue(500, 0, InterestRate{3'000'000}, 52)), "0");
  // At 50 % with one draw a year the sums are exact: 1 + 1.5 = 2.5 and 2 (1 + 1.5 + 2.25) = 9.5.
  EXPECT_EQ(DecimalNumber(SavedValue(1, 2, InterestRate{50'000'000}, 1)), "3");
  EXPECT_EQ(DecimalNumber(SavedValue(2, 3, InterestRate{50'000'000}, 1)), "10");
  // 100 % a year, one draw: 2^N - 1, exact while it fits 64 bits.
  EXPECT_EQ(DecimalNumber(SavedValue(1, 60, InterestRate{100'000'000}, 1)), "1152921504606846975");
  // Beyond 2^127 units the value is held there.
  EXPECT_EQ(SavedValue(UINT64_MAX, 200, InterestRate{100'000'000}, 1), WideSum{1} << 127);
}

}  // namespace
}  // namespace kelbo
