// Number texts: every screen, summary, report and file writes its numbers
// through these, and every whole number read back comes through one parser.
#include "toolkit/core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "toolkit/backend/system.h"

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

// ---- Whole numbers read back ----

// The one parser as each reader uses it: the batch's command line takes all
// of the text, a CSV field of the join at most 20 characters (2^64 - 1 has
// 20 digits), and KELBO_SEED lets blanks around its number be.
TEST(WholeNumberTest, OneParserAndWhatEachReaderTakes) {
  constexpr std::optional<std::uint64_t> no;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* text;
    std::optional<std::uint64_t> option, field, seed;
  } cases[] = {
      {"", no, no, no},
      {"0", 0, 0, 0},
      {"42", 42, 42, 42},
      // A sign is no digit.
      {"+1", no, no, no},
      {"-1", no, no, no},
      {"-0", no, no, no},
      // Blanks.
      {" 7", no, no, 7},
      {"7\t", no, no, 7},
      {" \t7  ", no, no, 7},
      {"   ", no, no, no},
      {"1 2", no, no, no},
      // Leading zeros, up to and past the field's 20 characters.
      {"007", 7, 7, 7},
      {"00000000000000000042", 42, 42, 42},
      {"000000000000000000042", 42, no, 42},
      {"0000000000000000000000042", 42, no, 42},
      {"1234567890123456789012345", no, no, no},
      // Around 2^64: every 20-digit text at or past it is refused, none wraps.
      {"9999999999999999999", 9999999999999999999u, 9999999999999999999u, 9999999999999999999u},
      {"18446744073709551615", kMax, kMax, kMax},
      {"18446744073709551616", no, no, no},
      {"18446744073709551619", no, no, no},
      {"18446744073709551620", no, no, no},
      {"36893488147419103232", no, no, no},
      {"99999999999999999999", no, no, no},
      {"100000000000000000000", no, no, no},
      {"018446744073709551615", kMax, no, kMax},
      // Text after the digits.
      {"12a", no, no, no},
      {"12 a", no, no, no},
      {"0x10", no, no, no},
      {"1.5", no, no, no},
      {"1e3", no, no, no},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholeNumber(c.text), c.option) << "option \"" << c.text << '"';
    EXPECT_EQ(WholeNumber(c.text, 20), c.field) << "field \"" << c.text << '"';
    EXPECT_EQ(ParseSeed(c.text), c.seed) << "KELBO_SEED \"" << c.text << '"';
  }
}

TEST(WholeNumberTest, TheQuoterCutsALongTextToItsLimit) {
  const std::string x24(24, 'x'), x25(25, 'x');
  EXPECT_EQ(QuotedText(""), "\"\"");
  EXPECT_EQ(QuotedText("ten"), "\"ten\"");
  EXPECT_EQ(QuotedText(x25), "\"" + x25 + "\"");
  EXPECT_EQ(QuotedText(x24, 24), "\"" + x24 + "\"");
  EXPECT_EQ(QuotedText("y" + x24, 24), "\"y" + std::string(20, 'x') + "...\"");
}

// A refusal stays one line whatever it quotes: a NUL would cut it short, a
// newline break it, an Esc start a terminal's sequence.
TEST(WholeNumberTest, WhatAMessageQuotesStaysOneLine) {
  EXPECT_EQ(OneLine(std::string("a\0b\nc\rd\x1b[2Je\x7f", 13)), "a?b?c?d?[2Je?");
  EXPECT_EQ(OneLine("caf\xC3\xA9 1 2"), "caf\xC3\xA9 1 2");
  EXPECT_EQ(QuotedText(std::string("pdep\n\0", 6)), "\"pdep??\"");
  EXPECT_EQ(QuotedText("\t" + std::string(30, 'x'), 24), "\"?" + std::string(20, 'x') + "...\"");
}

}  // namespace
}  // namespace kelbo
