// Number texts: every screen, summary, report and file writes its numbers
// through these.
#include "toolkit/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kelbo {
namespace {

TEST(GroupThousandsTest, CommasBetweenGroupsOfThree) {
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int64_t n;
    const char* want;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {98765432, "98,765,432"},
      {123456789, "123,456,789"},
      {kMax32, "2,147,483,647"},
      {kMax32 + 1, "2,147,483,648"},
      {10000000000, "10,000,000,000"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
      {-1, "-1"},
      {-999, "-999"},
      {-1000, "-1,000"},
      {-123456, "-123,456"},
      {-2147483648LL, "-2,147,483,648"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupThousands(c.n).str(), c.want) << c.n;
}

TEST(NumberTextTest, FiguresOfAnySize) {
  EXPECT_EQ(GroupedText(0).str(), "0");
  EXPECT_EQ(GroupedText(1'234'567).str(), "1,234,567");
  EXPECT_EQ(GroupedText(WideSum{1} << 64).str(), "18,446,744,073,709,551,616");
  EXPECT_EQ(DecimalNumber(WideSum{1} << 64), "18446744073709551616");
  EXPECT_EQ(DecimalNumber(0), "0");
  EXPECT_EQ(TenthsText(12'345).str(), "1,234.5");
  EXPECT_EQ(TenthsText(7).str(), "0.7");
  EXPECT_EQ(RatioText(63, 250).str(), "0.2520");
  EXPECT_EQ(RatioText(1, 3).str(), "0.3333");
  EXPECT_EQ(RatioText(2, 3).str(), "0.6667");
  EXPECT_EQ(RatioText(5, 1).str(), "5.0000");
}

TEST(NumberTextTest, DollarsPluralsAndPadding) {
  EXPECT_EQ(DollarText(-1250).str(), "-$1,250");
  EXPECT_EQ(DollarText(0).str(), "$0");
  EXPECT_EQ(DollarText(std::numeric_limits<std::int64_t>::min()).str(), "-$9,223,372,036,854,775,808");
  EXPECT_EQ(DollarText(WideSum{1'000}, true).str(), "-$1,000");
  EXPECT_EQ(Plural(1, "run", "runs"), "1 run");
  EXPECT_EQ(Plural(1'234, "run", "runs"), "1,234 runs");
  EXPECT_EQ(Plural(0, "week"), "0 weeks");
  EXPECT_EQ(Plural(1, "year"), "1 year");
  EXPECT_EQ(PadLeft("ab", 4), "  ab");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadLeft("abcde", 4), "abcde");
  EXPECT_EQ(FixedText(0.25204, 4), "0.2520");
  const struct {
    double v;
    int decimals;
    const char* text;
  } grouped[] = {{0.25204, 4, "0.2520"},          {999.5, 0, "1,000"},   {71511238.67224, 4, "71,511,238.6722"},
                 {-1234567.25, 2, "-1,234,567.25"}, {123456, 1, "123,456.0"}, {-0.5, 1, "-0.5"}};
  for (const auto& g : grouped) EXPECT_EQ(GroupedFixedText(g.v, g.decimals), g.text) << g.v;
}

}  // namespace
}  // namespace kelbo
