// The screen model and its writers: an 80x25 grid of cells, each a code page
// 437 byte and a PC attribute byte, plus the cursor and ten saved-screen slots.
// Every write works on the model; the terminal backend only renders it.
// Columns 1..80 and rows 1..25; (1, 1) is the top-left cell.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "toolkit/core/text.h"

namespace kelbo {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Cursor shape as top and bottom scan line in a cell of lines 0..7.
// A top line of 8 or more shows no cursor.
struct CursorShape {
  std::uint8_t top = 6;
  std::uint8_t bottom = 7;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

constexpr CursorShape kCursorHidden{16, 0};
constexpr CursorShape kCursorThin{5, 6};        // SetCursorVisible(true)
constexpr CursorShape kCursorUnderline{6, 7};   // field editor, overwrite mode
constexpr CursorShape kCursorHalfBlock{4, 7};   // field editor, insert mode

struct ScreenModel {
  std::array<Cell, kScreenCols * kScreenRows> cells{};
  std::uint8_t cursor_col = 1;
  std::uint8_t cursor_row = 1;
  CursorShape shape{};
  // The row a terminal of 24 rows goes without: the one purely decorative row
  // of the screen being drawn, named by the code that draws it.
  std::uint8_t spare_row = kScreenRows;

  // col and row from 1.
  Cell& At(int col, int row) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& At(int col, int row) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
};

// The toolkit's one screen.
ScreenModel& Screen();

// ---- Operations on the model ----
// Nothing is ever written outside the grid. A text that starts outside it
// (column or row 0, or beyond 80 x 25) writes nothing; one that runs past the
// last cell of row 25 loses the rest. Rectangles and frames write only their
// cells that lie inside the grid, and a frame's edges are cut at column 80.
std::uint8_t ColorAttr(std::uint8_t f, std::uint8_t b);
Text RepeatChar(std::uint8_t n, char ch);
void PutTextAttr(std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view s);
void PutText(std::uint8_t x, std::uint8_t y, std::uint8_t f, std::uint8_t b, std::string_view s);
void PutTextBetween(std::uint8_t x1, std::uint8_t x2, std::uint8_t y, std::uint8_t f, std::uint8_t b,
                    std::string_view s);
void ClearArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
               std::uint8_t b);
void FillArea(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
              std::uint8_t b, char ch);
void DrawFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t f,
               std::uint8_t b, std::uint8_t style);
void DrawFilledFrame(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                     std::uint8_t f, std::uint8_t b, std::uint8_t style);

// Slots 1..10. SaveScreen above 10 saves nothing; empty slots restore nothing.
void SaveScreen(std::uint8_t n);
void RestoreScreen(std::uint8_t n);
void DisposeScreen(std::uint8_t n);

// Clears the whole screen to blanks in light grey on black and puts the
// cursor at (1, 1): the run time's "clear the screen".
void ClearScreen();

// Names the row of the screen now drawn that a 24-row terminal may leave out
// (ClearScreen sets row 25).
void SetSpareRow(std::uint8_t row);

// The screen module's part of the toolkit's start-up (InitToolkit): records
// the start-up cursor shape, empties the slots and clears the model.
void ResetScreen();
// The start-up mode again: a blank screen and the start-up cursor shape.
void RestoreStartupMode();

// Cursor. GotoXY outside the grid leaves the cursor where it is.
std::uint8_t CursorCol();
std::uint8_t CursorRow();
CursorShape GetCursorShape();
void GotoXY(std::uint8_t col, std::uint8_t row);
void SetCursorShape(CursorShape shape);

// Hands the model to the terminal. Without force it keeps to the frame cap
// (toolkit/frame_cap.h); waits for keys call it with force first.
void PresentScreen(bool force);

}  // namespace kelbo
