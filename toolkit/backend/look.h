// How a cell of the model looks on a curses terminal: colour pairs and
// attributes for the PC attribute byte, the glyph for the code page 437 byte,
// the cursor for a scan-line shape. Pure functions, so that the tables can be
// checked without a terminal; terminal_render.cpp turns them into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/cp437.h"
#include "toolkit/screen.h"

namespace kelbo::backend {

enum class ColorMode : std::uint8_t {
  kSixteen,  // foregrounds 8..15 as colours 8..15
  kEight,    // colours 0..7, bright foregrounds in bold
  kMono,     // no colours: bold and reverse
};

// The richest mode the terminal's colour and pair counts allow.
ColorMode ChooseColorMode(bool has_colors, int colors, int color_pairs);

// PC palette index 0..15 to the terminal's: bits 0 and 2 swap (PC 1 blue is
// the terminal's 4, PC 4 red its 1).
constexpr short PcToTerminalColor(int pc) {
  return static_cast<short>((pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1));
}

struct CellLook {
  short pair = 0;        // colour pair; 0 in mono mode
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // mono mode: a light background
  bool blank = false;    // mono mode: the text is in its background colour
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook LookOf(std::uint8_t attr, ColorMode mode);

struct PairColors {
  short fg = 0, bg = 0;
};
// The pairs LookOf uses, 1..PairCount(mode), with their terminal colours.
// In eight-colour mode black on black takes pair 7 and light grey on black
// pair 0, so that 64 combinations fit terminals that have 64 pairs; pair 0
// must then be set to white on black (assume_default_colors).
int PairCount(ColorMode mode);
PairColors ColorsOfPair(int pair, ColorMode mode);

struct Glyph {
  char32_t wide = U' ';                        // UTF-8 terminals
  LineDrawing line = LineDrawing::kNone;       // others: a line-drawing character,
  char ascii = ' ';                            // or else this stand-in
};
Glyph GlyphOf(std::uint8_t ch, bool utf8);

struct CursorLook {
  int visibility = 1;  // curs_set: 0 hidden, 1 normal, 2 very visible
  int decscusr = 0;    // ESC [ n SP q: 0 default, 1 blinking block, 3 blinking underline
};
CursorLook CursorLookOf(CursorShape shape);

// The fewest rows that show a screen: one without its spare row.
constexpr int kLeastRows = kScreenRows - 1;

// The notice shown while the terminal is smaller than the screen, broken into
// lines that fit `cols` columns without breaking a figure; shorter wordings
// where `rows` cannot hold the longer ones.
std::vector<std::string> SizeNotice(int cols, int rows);

}  // namespace kelbo::backend
