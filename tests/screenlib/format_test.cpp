/*
 * Checks two formatters: the clock's time as two-digit groups, and upper-casing that touches only
 * the plain letters a to z.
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
    // TimeOfDayText takes no argument and reads the platform's clock, so the fake clock must be
    // set before each call.
    fp.clock.local = c.t;
    EXPECT_EQ(TimeOfDayText().str(), c.want);
  }
}

TEST(UpperTextTest, OnlyTheLettersAToZChange) {
  EXPECT_EQ(UpperText("r n").str(), "R N");
  EXPECT_EQ(UpperText("").str(), "");
  // The characters @, [, ` and { sit directly outside A to Z and a to z, so a range one too wide
  // shows here.
  EXPECT_EQ(UpperText("azAZ09 {`@[}~").str(), "AZAZ09 {`@[}~");
  EXPECT_EQ(UpperText("\x81\xA4\xE1z").str(), "\x81\xA4\xE1Z");  // accented letters stay
  const std::string arg = "i";
  EXPECT_EQ(UpperText(arg).str(), "I");
  EXPECT_EQ(arg, "i");
}

}  // namespace
}  // namespace kelbo
