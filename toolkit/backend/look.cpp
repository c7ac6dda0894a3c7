#include "toolkit/backend/look.h"

#include <algorithm>
#include <array>
#include <string>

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

namespace {

// A word of the notice; a size ("80 x 24;") is one word that may lose its
// blanks ("80x24;") or break after the "x", never inside a figure.
struct NoticeWord {
  std::string text;
  bool size = false;
};

std::vector<NoticeWord> NoticeWords(const std::string& text) {
  std::vector<NoticeWord> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (text[i] == '{') {
      const std::size_t end = text.find('}', i);
      std::size_t after = end + 1;
      while (after < text.size() && text[after] != ' ') ++after;
      words.push_back({text.substr(i + 1, end - i - 1) + text.substr(end + 1, after - end - 1), true});
      i = after;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', i), text.size());
    words.push_back({text.substr(i, end - i), false});
    i = end;
  }
  return words;
}

std::vector<std::string> Wrap(const std::vector<NoticeWord>& words, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  auto put = [&](const std::string& w) {
    if (!line.empty() && line.size() + 1 + w.size() <= width) {
      line += " " + w;
      return;
    }
    if (!line.empty()) lines.push_back(line);
    line = w;
    // Only a figure wider than the whole terminal is ever cut.
    while (line.size() > width) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  };
  for (const NoticeWord& w : words) {
    if (!w.size || w.text.size() <= width) {
      put(w.text);
      continue;
    }
    std::string compact;
    for (char ch : w.text)
      if (ch != ' ') compact += ch;
    if (compact.size() <= width) {
      put(compact);
      continue;
    }
    const std::size_t x = compact.find('x');
    put(compact.substr(0, x + 1));
    put(compact.substr(x + 1));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> SizeNotice(int cols, int rows) {
  const std::string need = "{" + std::to_string(kScreenCols) + " x " + std::to_string(kLeastRows) + "}";
  const std::string have = "{" + std::to_string(cols) + " x " + std::to_string(rows) + "}";
  const std::string texts[] = {
      "KELBO needs a terminal of at least " + need + "; this one is " + have + ".",
      "KELBO needs " + need + "; this is " + have + ".",
      "KELBO needs " + need,
      need,
  };
  const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    lines = Wrap(NoticeWords(text), width);
    if (static_cast<int>(lines.size()) <= rows) break;
  }
  // The way out, where there is room for it.
  constexpr std::string_view kQuit = "Esc or Ctrl-C: quit";
  if (static_cast<int>(lines.size()) < rows && kQuit.size() <= width) lines.emplace_back(kQuit);
  return lines;
}

}  // namespace kelbo::backend
