// Code page 437 through the real terminal backend and a terminal emulator:
// every byte's glyph, read off the emulator's screen, maps back to the byte.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/e2e/harness.h"
#include "toolkit/cp437.h"

namespace kelbo::e2e {
namespace {

TEST(CodePage, EveryByteReadsBackFromTheTerminal) {
  Options o;
  o.program = KELBO_CP437_PAGE;
  PtySession s(o);
  // Byte 254 (a small square) is the last one with a visible glyph.
  ASSERT_TRUE(s.WaitSettled([&] { return s.Cell(63, 4).ch == Cp437ToUnicode(254); }, 10s))
      << s.ScreenText();
  for (int b = 0; b < 256; ++b) {
    const TermCell cell = s.Cell(1 + b % 64, 1 + b / 64);
    // Byte 0 shows as a blank, like 32.
    EXPECT_EQ(Cp437FromUnicode(cell.ch), b == 0 ? 32 : b)
        << "byte " << b << " shows U+" << std::hex << static_cast<std::uint32_t>(cell.ch) << " \""
        << cell.utf8 << "\"";
  }
  s.Send(" ");
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_EQ(s.RestoreProblems(), "");
}

}  // namespace
}  // namespace kelbo::e2e
