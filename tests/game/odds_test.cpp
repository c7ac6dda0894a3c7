// The exact odds that every screen, summary and report reads: the waits
// for the jackpot, their law and what a dollar brings back.
#include "game/odds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelbo {
namespace {

TEST(ExactWaitsTest, FiveDifferentSetsWaitAsTheGeometricLawSays) {
  ExactWaits five;
  five.Add(5, 1000);
  // The smallest w with 1 - (1 - p)^w >= q, p = 5 / 13,983,816.
  EXPECT_EQ(five.Quantile(0.1), 294'669u);
  EXPECT_EQ(five.Quantile(0.5), 1'938'569u);
  EXPECT_EQ(five.Quantile(0.9), 6'439'785u);
  EXPECT_NEAR(five.Mean(), 2'796'763.2, 1e-6);
  EXPECT_LT(five.Cdf(294'668), 0.1);
  EXPECT_GE(five.Cdf(294'669), 0.1);
  // A run of at most one week plays one week; a long cap nears the mean.
  EXPECT_NEAR(five.MeanCapped(1), 1.0, 1e-12);
  EXPECT_NEAR(five.MeanCapped(2600), 2598.8, 0.05);
  EXPECT_NEAR(five.MeanCapped(1'000'000'000), five.Mean(), 1e-3);
}

TEST(ExactWaitsTest, RunsWithCoincidingSetsCountUnderTheirOwnOdds) {
  ExactWaits mix;
  mix.Add(5, 3);
  mix.Add(1, 1);  // five copies of one set: one drawing in 13,983,816
  EXPECT_NEAR(mix.Mean(), (3 * 2'796'763.2 + 13'983'816.0) / 4, 1e-6);
  ExactWaits one;
  one.Add(1);
  ExactWaits five;
  five.Add(5);
  const std::uint64_t w = 2'000'000;
  EXPECT_NEAR(mix.Cdf(w), (3 * five.Cdf(w) + one.Cdf(w)) / 4, 1e-12);
  EXPECT_GT(mix.Quantile(0.5), five.Quantile(0.5));
}

// Another game's drawings, and runs of many tickets: p = d / drawings for
// any d, a hundred distinct tickets a hundred times as likely as one.
TEST(ExactWaitsTest, AnyGamesDrawingsAndAnyNumberOfDistinctTickets) {
  constexpr std::uint64_t kPowerball = 292'201'338;  // C(69, 5) 26
  const struct {
    std::uint64_t drawings, d;
  } cases[] = {{kPowerball, 1}, {kPowerball, 2}, {kPowerball, 100}, {13'983'816, 5}, {13'983'816, 40}, {8'145'060, 7}};
  for (const auto& c : cases) {
    ExactWaits law(c.drawings);
    law.Add(c.d, 1000);
    const double p = static_cast<double>(c.d) / static_cast<double>(c.drawings);
    EXPECT_NEAR(law.Mean(), 1 / p, 1e-6 / p) << c.drawings << " " << c.d;
    // The median: the smallest w with (1 - p)^w <= 1/2.
    const auto median = static_cast<std::uint64_t>(std::ceil(std::log(0.5) / std::log1p(-p)));
    EXPECT_EQ(law.Quantile(0.5), median) << c.drawings << " " << c.d;
    EXPECT_NEAR(law.Cdf(median), 0.5, p) << c.drawings << " " << c.d;
  }
  // A mixture of one ticket and a hundred: the mean of the two means.
  ExactWaits mix(kPowerball);
  mix.Add(100);
  mix.Add(1);
  EXPECT_NEAR(mix.Mean(), (kPowerball + kPowerball / 100.0) / 2, 1e-3);
}

TEST(ExactWaitsTest, ReturnPerDollarAndBreakEven) {
  EXPECT_NEAR(ExpectedReturnPerDollar(0), 3'523'850.0 / 13'983'816.0, 1e-12);
  EXPECT_EQ(BreakEvenJackpot(), 10'459'966u);
  EXPECT_NEAR(ExpectedReturnPerDollar(BreakEvenJackpot()), 1.0, 1e-12);
  // The very double of the sum over the prizes, whatever the jackpot: the
  // batch's stored report prints it.
  for (const std::uint64_t jackpot : {0ull, 1ull, 10'459'966ull, 123'456'789'012ull, 1'000'000'000'000'000ull}) {
    const double plain =
        (246'820.0 * 5 + 13'545.0 * 150 + 258.0 * 1000 + static_cast<double>(jackpot)) / 13'983'816.0;
    EXPECT_EQ(ExpectedReturnPerDollar(jackpot), plain) << jackpot;
  }
  // Past what a double holds exactly, as near as a double can say; any 64-bit jackpot.
  EXPECT_DOUBLE_EQ(ExpectedReturnPerDollar(UINT64_MAX), (3'523'850.0 + 18446744073709551615.0) / 13'983'816.0);
}

// The law of the wait, in both its readings, against (1 - p)^w computed
// plainly (which loses digits in 1 - p: the bound allows for that).
TEST(ExactWaitsTest, TheLawOfTheWaitInBothReadings) {
  const struct {
    double p, w;
  } cases[] = {{0.5, 3}, {5.0 / 13'983'816, 2'796'763}, {1.0 / 13'983'816, 1}, {0.25, 0}};
  for (const auto& c : cases) {
    const double longer = std::pow(1 - c.p, c.w);
    EXPECT_NEAR(ChanceWaitLonger(c.p, c.w), longer, 1e-9) << c.p << " " << c.w;
    EXPECT_NEAR(ChanceWaitWithin(c.p, c.w), 1 - longer, 1e-9) << c.p << " " << c.w;
  }
  // Within a week at one in 14 million: the complement keeps its digits.
  EXPECT_NEAR(ChanceWaitWithin(1.0 / 13'983'816, 1) * 13'983'816, 1.0, 1e-9);
}

TEST(PrizeTableTest, WinningsAndSpendingInEachCallersWidth) {
  EXPECT_EQ(Winnings<std::int64_t>(1, 1, 1), 1155);
  EXPECT_EQ(Winnings<std::int64_t>(2, 0, 0, 1, 7), 17);
  EXPECT_TRUE(Winnings<WideSum>(WideSum{1} << 64, 0, 0) == (WideSum{5} << 64));
  EXPECT_DOUBLE_EQ(Winnings<double>(0.5, 0, 0), 2.5);
  EXPECT_EQ(Spending<std::int64_t>(3), 15);
  EXPECT_EQ(SixNumberWays(6), 1u);
  EXPECT_EQ(SixNumberWays(3), 246'820u);
}

}  // namespace
}  // namespace kelbo
