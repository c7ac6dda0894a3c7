// Code page 437 at the edge: each byte's Unicode glyph, and a plain fallback
// for terminals without UTF-8.
#pragma once

#include <cstdint>

namespace kelbo {

// The Unicode character shown for a byte; 0 and 32 are a blank.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The same as a NUL-terminated UTF-8 string.
const char* Cp437ToUtf8(std::uint8_t ch);
// The byte whose glyph is cp (32 for a blank), or -1 when none shows it.
int Cp437FromUnicode(char32_t cp);

// For a non-UTF-8 terminal: a line-drawing class, or a printable ASCII stand-in.
enum class LineDrawing : std::uint8_t {
  kNone, kHorizontal, kVertical, kTopLeft, kTopRight, kBottomLeft, kBottomRight,
  kTeeLeft, kTeeRight, kTeeUp, kTeeDown, kCross, kShade, kBlock,
};
LineDrawing Cp437LineDrawing(std::uint8_t ch);
char Cp437ToAscii(std::uint8_t ch);

}  // namespace kelbo
