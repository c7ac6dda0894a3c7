/*
 * Checks the toolkit's mapping between code page 437 bytes, Unicode and UTF-8 against the system's
 * iconv and a written-out list of pictures. Convert reads bytes through iconv, so those expected
 * values do not come from the code under test. Bytes 32 to 255 except 127 are compared with iconv,
 * the others with pictures, and the last test asks for characters that have no byte.
 */
#include "toolkit/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelbo {
namespace {

// The system's own converter, as an independent reading of the code page and
// of UTF-8: the characters of `bytes` in encoding `from`, or nullopt.
std::optional<std::u32string> Convert(const char* from, std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-32LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // One input byte makes at most one character of four bytes, so three bytes need at most 12 and
  // get 16; a full buffer cannot be the cause of a failure.
  std::string in(bytes), out(4 * bytes.size() + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  const std::size_t r = iconv(cd, &inp, &in_left, &outp, &out_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  std::u32string chars;
  for (std::size_t i = 0; i + 4 <= out.size() - out_left; i += 4) {
    const auto b = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(out[i + k]));
    };
    // Puts the low byte first: 92 25 00 00 gives 0x92 | 0x25 << 8, which is U+2592. The cast
    // through unsigned char in b keeps bytes above 127 from being sign-extended.
    chars += static_cast<char32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
  }
  return chars;
}

TEST(Cp437, EveryByteReadsBackThroughItsGlyphAndItsUtf8) {
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto ch = static_cast<std::uint8_t>(b);
    // Byte 0 is drawn as a space, and a space reads back as 32, so 0 is the one byte that cannot
    // return to itself.
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(ch)), b == 0 ? 32 : static_cast<int>(b));
    const std::optional<std::u32string> decoded = Convert("UTF-8", Cp437ToUtf8(ch));
    ASSERT_TRUE(decoded.has_value()) << "not UTF-8";
    EXPECT_EQ(*decoded, std::u32string(1, Cp437ToUnicode(ch)));
  }
}

TEST(Cp437, TheUpperHalfAndAsciiAgreeWithTheSystemsCodePage) {
  std::string bytes;
  for (unsigned b = 32; b < 256; ++b)
    if (b != 127) bytes += static_cast<char>(b);
  const std::optional<std::u32string> want = Convert("CP437", bytes);
  if (!want) GTEST_SKIP() << "no CP437 converter on this system";
  ASSERT_EQ(want->size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto ch = static_cast<std::uint8_t>(bytes[i]);
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(ch)),
              static_cast<std::uint32_t>((*want)[i]))
        << "byte " << unsigned{ch};
  }
}

// The system converter gives control codes for these; the screen shows pictures.
TEST(Cp437, ControlBytesShowTheirPictures) {
  const std::u32string pictures =
      U" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
      U"\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc";
  ASSERT_EQ(pictures.size(), 32u);
  for (unsigned b = 0; b < 32; ++b)
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b))),
              static_cast<std::uint32_t>(pictures[b]))
        << "byte " << b;
  EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
}

TEST(Cp437, GlyphsOutsideThePageHaveNoByte) {
  for (char32_t cp : {U'\0', U'\x7f', U'\u20ac', U'\u2603', U'\uffff', U'\U0001F600'})
    EXPECT_EQ(Cp437FromUnicode(cp), -1) << static_cast<std::uint32_t>(cp);
}

}  // namespace
}  // namespace kelbo
