/*
 * Turns drawing calls into writes on one shared grid in memory; the terminal gets it only when
 * PresentScreen hands it over. Text goes through PutTextAttr, which stops at the end of the grid,
 * while frames and rectangles go through PutCell and FillCells, which clip at its edges. A saved
 * slot is a full copy of that model, so restoring one replaces everything drawn since. ResetScreen
 * records the cursor shape that RestoreStartupMode later puts back.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include "toolkit/frame_cap.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

constexpr std::uint8_t kBlankAttr = 0x07;  // light grey on black
constexpr int kSlots = 10;
// The number of cells, 2000, which is one past the last index, 1999.
constexpr int kLastCell = kScreenCols * kScreenRows;

ScreenModel g_screen;
// Fixed storage: saving a screen never allocates.
std::optional<ScreenModel> g_slots[kSlots];
CursorShape g_startup_shape = kCursorUnderline;

static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);

void WriteCells(Cell* out, const char* text, std::size_t n, std::uint8_t attr) {
  for (std::size_t i = 0; i < n; ++i) out[i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
}

bool InGrid(int x, int y) { return x >= 1 && x <= kScreenCols && y >= 1 && y <= kScreenRows; }

void PutCell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (!InGrid(x, y)) return;
  g_screen.At(x, y) = Cell{ch, attr};
}

// The int parameters let DrawFilledFrame pass x2 - 1 for x2 = 0 without wrapping to 255. After the
// clamping, a rectangle that is reversed or wholly off the grid has its end before its start, so
// the loops write nothing.
void FillCells(int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr) {
  if (x1 < 1) x1 = 1;
  if (y1 < 1) y1 = 1;
  if (x2 > kScreenCols) x2 = kScreenCols;
  if (y2 > kScreenRows) y2 = kScreenRows;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) g_screen.At(x, y) = Cell{ch, attr};
}

struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameChars FrameStyle(std::uint8_t style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {218, 191, 192, 217, 196, 179};
    case 2: return {201, 187, 200, 188, 205, 186};
    case 3: return {214, 183, 211, 189, 196, 186};
    case 4: return {213, 184, 212, 190, 205, 179};
    // Any other style is itself the character drawn all round: style 42 gives a frame of
    // asterisks.
    default: return {style, style, style, style, style, style};
  }
}

// A horizontal run of the frame, made like any repeated text but kept to its
// own row: a frame reaching past column 80 is cut there, not wrapped.
void PutRun(int x, int y, int count, std::uint8_t ch, std::uint8_t attr) {
  if (count <= 0) return;  // a frame one column wide has no run
  const Text run = RepeatChar(static_cast<std::uint8_t>(count > 255 ? 255 : count),
                              static_cast<char>(ch));
  // The run's length decides how many cells are written, and PutCell drops those beyond the grid.
  for (std::size_t i = 0; i < run.size(); ++i) PutCell(x + static_cast<int>(i), y, ch, attr);
}

std::string_view Cut80(std::string_view s) { return s.substr(0, 80); }

}  // namespace

ScreenModel& Screen() { return g_screen; }

std::uint8_t ColorAttr(std::uint8_t f, std::uint8_t b) {
  // The foreground 14 on background 1 gives 14 + 16 = 30. Only the low eight bits are kept, and an
  // f above 15 carries into the background part.
  return static_cast<std::uint8_t>(static_cast<unsigned>(f) + 16u * b);
}

Text RepeatChar(std::uint8_t n, char ch) {
  Text t;
  if (n == 0) return t;
  // A count above 80 falls to one character, not to 80: n = 80 gives eighty, n = 81 gives one.
  const std::size_t count = n > 80 ? 1 : n;
  for (std::size_t i = 0; i < count; ++i) t += ch;
  return t;
}

void PutTextAttr(std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view s) {
  if (!InGrid(x, y)) return;
  // Cells run on row by row; what would pass the last cell is dropped.
  const int cell = (y - 1) * kScreenCols + (x - 1);
  // Five characters from (79, 3) start at cell 238, so two land on row 3 and three on row 4. From
  // (80, 25) the cell is 1999 and there is room for one.
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(kLastCell - cell));
  WriteCells(&g_screen.cells[static_cast<std::size_t>(cell)], s.data(), n, attr);
}

void PutText(std::uint8_t x, std::uint8_t y, std::uint8_t f, std::uint8_t b, std::string_view s) {
  // The cut limits the length, not the column: 80 characters from column 41 still put 40 on the
  // next row.
  PutTextAttr(x, y, ColorAttr(f, b), Cut80(s));
}

void PutTextBetween(std::uint8_t x1, std::uint8_t x2, std::uint8_t y, std::uint8_t f,
                    std::uint8_t b, std::string_view s) {
  const std::string_view t = Cut80(s);
  const int width = x2 - x1 + 1;
  const int len = static_cast<int>(t.size());
  // Five characters between columns 1 and 10 start at 1 + 5 / 2 = 3, the odd blank going to the
  // right. A text as wide as the space or wider starts at x1 and may run past x2.
  const int x = len >= width ? x1 : x1 + (width - len) / 2;
  PutText(static_cast<std::uint8_t>(x), y, f, b, t);
}

void ClearArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
               std::uint8_t b) {
  FillCells(x1, y1, x2, y2, ' ', ColorAttr(f, b));
}

void FillArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
              std::uint8_t b, char ch) {
  FillCells(x1, y1, x2, y2, static_cast<std::uint8_t>(ch), ColorAttr(f, b));
}

void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
               std::uint8_t b, std::uint8_t style) {
  const std::uint8_t attr = ColorAttr(f, b);
  const FrameChars fc = FrameStyle(style);
  const int run = x2 - x1 - 1;
  PutCell(x1, y1, fc.top_left, attr);
  PutRun(x1 + 1, y1, run, fc.horizontal, attr);
  PutCell(x2, y1, fc.top_right, attr);
  // The sides cover only the rows strictly between the corners, so a frame one or two rows high
  // skips this loop. With y1 equal to y2, the bottom corners and run overwrite the top ones.
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    PutCell(x1, y, fc.vertical, attr);
    PutCell(x2, y, fc.vertical, attr);
  }
  PutCell(x1, y2, fc.bottom_left, attr);
  PutRun(x1 + 1, y2, run, fc.horizontal, attr);
  PutCell(x2, y2, fc.bottom_right, attr);
}

void DrawFilledFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                     std::uint8_t f, std::uint8_t b, std::uint8_t style) {
  DrawFrame(x1, y1, x2, y2, f, b, style);
  // Only the inside is blanked, so the border just drawn stays.
  FillCells(x1 + 1, y1 + 1, x2 - 1, y2 - 1, ' ', ColorAttr(f, b));
}

void SaveScreen(std::uint8_t n) {
  if (n < 1 || n > kSlots) return;
  g_slots[n - 1] = g_screen;
}

void RestoreScreen(std::uint8_t n) {
  if (n < 1 || n > kSlots || !g_slots[n - 1]) return;
  // The cursor, its shape and the spare row come back with the cells. The slot stays filled and
  // can be restored again.
  g_screen = *g_slots[n - 1];
}

void DisposeScreen(std::uint8_t n) {
  if (n < 1 || n > kSlots) return;
  g_slots[n - 1].reset();
}

void ClearScreen() {
  g_screen.cells.fill(Cell{' ', kBlankAttr});
  g_screen.cursor_col = 1;
  g_screen.cursor_row = 1;
  g_screen.spare_row = kScreenRows;
}

void SetSpareRow(std::uint8_t row) {
  if (row >= 1 && row <= kScreenRows) g_screen.spare_row = row;
}

void ResetScreen() {
  // A terminal shows its normal cursor at start-up; that is the shape to hand back.
  g_startup_shape = kCursorUnderline;
  for (auto& slot : g_slots) slot.reset();
  ClearScreen();
  // ClearScreen leaves the cursor shape alone, so it has to be set here.
  g_screen.shape = g_startup_shape;
}

void RestoreStartupMode() {
  ClearScreen();
  g_screen.shape = g_startup_shape;
}

std::uint8_t CursorCol() { return g_screen.cursor_col; }
std::uint8_t CursorRow() { return g_screen.cursor_row; }
CursorShape GetCursorShape() { return g_screen.shape; }

void GotoXY(std::uint8_t col, std::uint8_t row) {
  if (!InGrid(col, row)) return;
  g_screen.cursor_col = col;
  g_screen.cursor_row = row;
}

void SetCursorShape(CursorShape shape) { g_screen.shape = shape; }

void PresentScreen(bool force) {
  Terminal* t = CurrentPlatform().terminal;
  // The null test comes first, so the frame cap is not consulted when there is no terminal.
  if (t == nullptr || !FrameDue(force)) return;
  t->Present(g_screen, force);
}

}  // namespace kelbo
