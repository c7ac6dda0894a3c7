#include "toolkit/backend/look.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace kelbo::backend {

namespace {

// Rough brightness of the sixteen PC colours, to decide on a monochrome
// terminal whether a cell reads as light text on dark or the other way round.
constexpr std::array<int, 16> kBrightness = {0, 1, 4, 5, 2, 3, 5, 8, 4, 6, 8, 9, 6, 7, 10, 11};

// Eight-colour pairs: index bg * 8 + fg, with black on black and light grey on
// black trading places so that the everyday colours take the fixed pair 0.
constexpr int kDefaultIndex = 7;  // light grey (7) on black (0)
int SwapDefault(int index) {
  if (index == 0) return kDefaultIndex;
  if (index == kDefaultIndex) return 0;
  return index;
}

}  // namespace

ColorMode ChooseColorMode(bool has_colors, int colors, int color_pairs) {
  if (!has_colors || colors < 8) return ColorMode::kMono;
  if (colors >= 16 && color_pairs > PairCount(ColorMode::kSixteen)) return ColorMode::kSixteen;
  if (color_pairs > PairCount(ColorMode::kEight)) return ColorMode::kEight;
  return ColorMode::kMono;
}

CellLook LookOf(std::uint8_t attr, ColorMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColorMode::kSixteen:
      look.pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColorMode::kEight:
      look.pair = static_cast<short>(SwapDefault(bg * 8 + (fg & 7)));
      look.bold = (fg & 8) != 0;
      break;
    case ColorMode::kMono:
      look.bold = (fg & 8) != 0;
      look.reverse = kBrightness[static_cast<std::size_t>(bg)] >
                     kBrightness[static_cast<std::size_t>(fg)];
      look.blank = fg == bg;
      break;
  }
  return look;
}

int PairCount(ColorMode mode) {
  switch (mode) {
    case ColorMode::kSixteen: return 128;
    case ColorMode::kEight: return 63;
    case ColorMode::kMono: return 0;
  }
  return 0;
}

PairColors ColorsOfPair(int pair, ColorMode mode) {
  switch (mode) {
    case ColorMode::kSixteen:
      if (pair < 1 || pair > 128) break;
      return {PcToTerminalColor((pair - 1) % 16), PcToTerminalColor((pair - 1) / 16)};
    case ColorMode::kEight: {
      if (pair < 0 || pair > 63) break;
      const int index = SwapDefault(pair);
      return {PcToTerminalColor(index % 8), PcToTerminalColor(index / 8)};
    }
    case ColorMode::kMono:
      break;
  }
  return {7, 0};
}

Glyph GlyphOf(std::uint8_t ch, bool utf8) {
  Glyph g;
  if (utf8) {
    g.wide = Cp437ToUnicode(ch);
    return g;
  }
  g.line = Cp437LineDrawing(ch);
  g.ascii = Cp437ToAscii(ch);
  g.wide = static_cast<unsigned char>(g.ascii);
  return g;
}

CursorLook CursorLookOf(CursorShape shape) {
  if (shape.top >= 8) return {0, 0};
  // A cursor reaching up to the middle of the cell (or a split one) is a block.
  if (shape.top <= 4 || shape.bottom < shape.top) return {2, 1};
  return {1, 3};
}

std::vector<std::string> SizeNotice(int cols, int rows) {
  std::ostringstream text;
  text << "KELBO needs a terminal of at least " << kScreenCols << " x " << kScreenRows
       << "; this one is " << cols << " x " << rows << ".";
  const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::string> lines;
  std::istringstream words(text.str());
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line += line.empty() ? word : " " + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kelbo::backend
