/*
 * Compares the results of three text formatters with literal strings: the time of day, integers
 * grouped by commas, and text in capitals. The time test has to start the fake platform and set
 * its clock, because that formatter takes no argument; the other two work on their arguments
 * alone.
 */
#include "screenlib/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/fakes.h"

namespace kelbo {
namespace {

using testing::FakePlatform;

TEST(TimeOfDayTextTest, TwoDigitsEachJoinedByColons) {
  FakePlatform fp;
  fp.Start();
  struct Case {
    TimeOfDay t;
    const char* want;
  } cases[] = {
      {{0, 0, 0, 0}, "00:00:00:00"},
      {{23, 59, 59, 99}, "23:59:59:99"},
      {{10, 30, 0, 5}, "10:30:00:05"},
      {{9, 5, 7, 3}, "09:05:07:03"},
  };
  for (const Case& c : cases) {
    // The time reaches TimeOfDayText only through the platform's clock, so it must be set before
    // the call.
    fp.clock.local = c.t;
    EXPECT_EQ(TimeOfDayText().str(), c.want);
  }
}

TEST(GroupThousandsTest, CommasBetweenGroupsOfThree) {
  // Held in 64 bits so that kMax32 + 1 in the table gives 2,147,483,648 instead of overflowing.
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

TEST(UpperTextTest, OnlyTheLettersAToZChange) {
  EXPECT_EQ(UpperText("r n").str(), "R N");
  EXPECT_EQ(UpperText("").str(), "");
  // The characters ` and { enclose a to z, as @ and [ enclose A to Z; a range test off by one
  // would change one of them.
  EXPECT_EQ(UpperText("azAZ09 {`@[}~").str(), "AZAZ09 {`@[}~");
  EXPECT_EQ(UpperText("\x81\xA4\xE1z").str(), "\x81\xA4\xE1Z");  // accented letters stay
  const std::string arg = "i";
  EXPECT_EQ(UpperText(arg).str(), "I");
  EXPECT_EQ(arg, "i");
}

}  // namespace
}  // namespace kelbo
