// The tables that turn a model cell into what the terminal is told: colour
// pairs and attributes, glyphs, cursor shapes, the too-small notice.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "toolkit/backend/look.h"

namespace kelbo::backend {
namespace {

TEST(BackendColorMode, FromTheTerminalsCounts) {
  struct Case {
    bool has_colors;
    int colors, pairs;
    ColorMode want;
  };
  for (const Case& c : {Case{true, 256, 65536, ColorMode::kSixteen},  // xterm-256color
                        Case{true, 16, 256, ColorMode::kSixteen},
                        Case{true, 16, 64, ColorMode::kEight},  // too few pairs for 16 x 8
                        Case{true, 8, 64, ColorMode::kEight},   // xterm, linux, screen
                        Case{true, 8, 32, ColorMode::kMono},
                        Case{true, 2, 4, ColorMode::kMono},
                        Case{false, -1, -1, ColorMode::kMono}}) {  // vt100
    EXPECT_EQ(ChooseColorMode(c.has_colors, c.colors, c.pairs), c.want)
        << c.colors << " colours, " << c.pairs << " pairs";
  }
}

TEST(BackendColorMode, PcColoursSwapBlueAndRed) {
  const short want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcToTerminalColor(pc), want[pc]) << pc;
}

// Every attribute byte, in both colour modes: the pair it gets must hold the
// foreground and background it stands for, within the pairs that are set up.
TEST(BackendLook, EveryAttributeGetsItsColours) {
  for (ColorMode mode : {ColorMode::kSixteen, ColorMode::kEight}) {
    std::set<std::pair<short, bool>> seen;
    for (int a = 0; a < 256; ++a) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " attr " << a);
      const auto attr = static_cast<std::uint8_t>(a);
      const CellLook look = LookOf(attr, mode);
      const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
      ASSERT_GE(look.pair, 0);
      ASSERT_LE(look.pair, PairCount(mode));
      const PairColors colors = ColorsOfPair(look.pair, mode);
      EXPECT_EQ(colors.bg, PcToTerminalColor(bg));
      if (mode == ColorMode::kSixteen) {
        EXPECT_GE(look.pair, 1);  // pair 0 is the terminal's own colours
        EXPECT_EQ(colors.fg, PcToTerminalColor(fg));
        EXPECT_FALSE(look.bold);
      } else {
        EXPECT_EQ(colors.fg, PcToTerminalColor(fg & 7));
        EXPECT_EQ(look.bold, (fg & 8) != 0);
        if (look.pair == 0) {
          EXPECT_EQ(fg & 7, 7) << "pair 0 is light grey on black";
          EXPECT_EQ(bg, 0);
        }
      }
      EXPECT_EQ(look.blink, (a & 0x80) != 0);
      EXPECT_FALSE(look.reverse);
      EXPECT_FALSE(look.blank);
      seen.insert({look.pair, look.bold});
    }
    // Each foreground and background combination keeps a look of its own.
    EXPECT_EQ(seen.size(), 128u);
  }
  // What pair 0 must be set to in eight-colour mode: white on black.
  EXPECT_EQ(ColorsOfPair(0, ColorMode::kEight).fg, 7);
  EXPECT_EQ(ColorsOfPair(0, ColorMode::kEight).bg, 0);
}

TEST(BackendLook, MonochromeReadsByBoldAndReverse) {
  struct Case {
    std::uint8_t attr;
    bool bold, reverse, blank, blink;
  };
  for (const Case& c : {Case{0x07, false, false, false, false},  // light grey on black
                        Case{0x0F, true, false, false, false},   // white on black
                        Case{0x1E, true, false, false, false},   // yellow on blue
                        Case{0x17, false, false, false, false},  // light grey on blue
                        Case{0x70, false, true, false, false},   // black on light grey
                        Case{0x71, false, true, false, false},   // blue on light grey
                        Case{0x74, false, true, false, false},   // red on light grey
                        Case{0x30, false, true, false, false},   // black on cyan
                        Case{0x11, false, false, true, false},   // blue on blue: nothing to read
                        Case{0x9F, true, false, false, true},    // blinking white on blue
                        Case{0x08, true, false, false, false}}) {
    const CellLook look = LookOf(c.attr, ColorMode::kMono);
    EXPECT_EQ(look.pair, 0) << int(c.attr);
    EXPECT_EQ(look.bold, c.bold) << int(c.attr);
    EXPECT_EQ(look.reverse, c.reverse) << int(c.attr);
    EXPECT_EQ(look.blank, c.blank) << int(c.attr);
    EXPECT_EQ(look.blink, c.blink) << int(c.attr);
  }
}

// On a UTF-8 terminal each byte must take exactly one column, or the rest of
// its row would shift.
TEST(BackendGlyph, Utf8GlyphsAreOneColumnEach) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph g = GlyphOf(static_cast<std::uint8_t>(ch), true);
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g.wide)), 1) << ch;
  }
  std::setlocale(LC_CTYPE, "C");
  struct Case {
    std::uint8_t ch;
    char32_t want;
  };
  for (const Case& c : {Case{0, U' '}, Case{32, U' '}, Case{17, U'\u25C4'}, Case{217, U'\u2518'},
                        Case{127, U'\u2302'}, Case{1, U'\u263A'}, Case{250, U'\u00B7'},
                        Case{177, U'\u2592'}, Case{205, U'\u2550'}, Case{'A', U'A'}}) {
    EXPECT_EQ(GlyphOf(c.ch, true).wide, c.want) << int(c.ch);
  }
}

TEST(BackendGlyph, FallbackIsLineDrawingOrPrintableAscii) {
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph g = GlyphOf(static_cast<std::uint8_t>(ch), false);
    if (g.line != LineDrawing::kNone) continue;
    EXPECT_GE(g.ascii, 0x20) << ch;
    EXPECT_LE(g.ascii, 0x7E) << ch;
    EXPECT_EQ(g.wide, static_cast<char32_t>(g.ascii)) << ch;
  }
  struct Case {
    std::uint8_t ch;
    LineDrawing line;
    char ascii;
  };
  for (const Case& c : {Case{196, LineDrawing::kHorizontal, '-'}, Case{186, LineDrawing::kVertical, '|'},
                        Case{201, LineDrawing::kTopLeft, '+'}, Case{217, LineDrawing::kBottomRight, '+'},
                        Case{177, LineDrawing::kShade, '#'}, Case{17, LineDrawing::kNone, '<'},
                        Case{0, LineDrawing::kNone, ' '}, Case{'7', LineDrawing::kNone, '7'}}) {
    const Glyph g = GlyphOf(c.ch, false);
    EXPECT_EQ(g.line, c.line) << int(c.ch);
    EXPECT_EQ(g.ascii, c.ascii) << int(c.ch);
  }
}

TEST(BackendCursor, ShapesAsNearAsATerminalAllows) {
  struct Case {
    CursorShape shape;
    int visibility, decscusr;
  };
  for (const Case& c : {Case{kCursorHidden, 0, 0}, Case{{8, 8}, 0, 0}, Case{{32, 7}, 0, 0},
                        Case{kCursorThin, 1, 3}, Case{kCursorUnderline, 1, 3},
                        Case{kCursorHalfBlock, 2, 1}, Case{{0, 7}, 2, 1},
                        Case{{7, 2}, 2, 1}}) {  // a split cursor: shown as a block
    const CursorLook look = CursorLookOf(c.shape);
    EXPECT_EQ(look.visibility, c.visibility) << int(c.shape.top) << "-" << int(c.shape.bottom);
    if (c.visibility != 0) {
      EXPECT_EQ(look.decscusr, c.decscusr) << int(c.shape.top);
    }
  }
}

// The figures found in a notice line, as whole numbers.
std::vector<std::string> Figures(const std::string& line) {
  std::vector<std::string> out;
  std::string run;
  for (char ch : line + " ") {
    if (ch >= '0' && ch <= '9') {
      run += ch;
    } else if (!run.empty()) {
      out.push_back(run);
      run.clear();
    }
  }
  return out;
}

TEST(BackendNotice, FitsAnyWidthWithoutBreakingAFigure) {
  struct Case {
    int cols, rows;
    const char* want;  // the words of the notice, blanks aside
  };
  const Case cases[] = {
      {79, 24, "KELBO needs a terminal of at least 80 x 24; this one is 79 x 24."},
      {60, 20, "KELBO needs a terminal of at least 80 x 24; this one is 60 x 20."},
      {40, 10, "KELBO needs a terminal of at least 80 x 24; this one is 40 x 10."},
      {20, 10, "KELBO needs a terminal of at least 80 x 24; this one is 20 x 10."},
      {7, 30, "KELBO needs a terminal of at least 80 x 24; this one is 7 x 30."},
      {6, 40, "KELBO needs a terminal of at least 80 x 24; this one is 6 x 40."},
      {60, 1, "KELBO needs 80 x 24; this is 60 x 1."},
      {32767, 1, "KELBO needs a terminal of at least 80 x 24; this one is 32767 x 1."},
      {20, 2, "KELBO needs 80 x 24; this is 20 x 2."},
      {19, 1, "KELBO needs 80 x 24"},
      {12, 1, "80 x 24"},
      {3, 200, "KELBO needs a terminal of at least 80 x 24; this one is 3 x 200."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cols << " x " << c.rows);
    std::vector<std::string> lines = SizeNotice(c.cols, c.rows);
    EXPECT_LE(static_cast<int>(lines.size()), c.rows);
    // The way out comes last wherever a row and the width are left for it.
    const bool quit = !lines.empty() && lines.back() == "Esc or Ctrl-C: quit";
    if (quit) lines.pop_back();
    EXPECT_EQ(quit, c.cols >= 19 && static_cast<int>(lines.size()) < c.rows);
    std::string joined;
    std::vector<std::string> figures;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), c.cols) << line;
      EXPECT_FALSE(line.empty());
      joined += line;
      for (const std::string& f : Figures(line)) figures.push_back(f);
    }
    std::string squeezed;
    for (const char* p = c.want; *p != '\0'; ++p)
      if (*p != ' ') squeezed += *p;
    std::string joined_squeezed;
    for (char ch : joined)
      if (ch != ' ') joined_squeezed += ch;
    // Nothing is lost by the breaking, only blanks.
    EXPECT_EQ(joined_squeezed, squeezed);
    // Each figure stands whole on one line.
    EXPECT_EQ(figures, Figures(c.want));
  }
  EXPECT_EQ(SizeNotice(200, 20).size(), 2u);
  EXPECT_EQ(SizeNotice(60, 20), (std::vector<std::string>{
                                    "KELBO needs a terminal of at least 80 x 24; this one is",
                                    "60 x 20.", "Esc or Ctrl-C: quit"}));
  EXPECT_EQ(SizeNotice(60, 2).size(), 2u) << "no row left for the way out";
}

}  // namespace
}  // namespace kelbo::backend
