/*
 * Draws text, panels, label boxes and shadows on the character screen through the toolkit. Columns
 * and rows count from 1, except in ShadeCell, which takes them from 0. Frames and fills go down
 * before the text that belongs on them, because a later write replaces what stands in the cell.
 * SaveMainScreen and RestoreMainScreen share screen slot 1, and the restore also gives the slot
 * up, so a restore needs a save before it.
 */
#include "screenlib/writers.h"

#include "toolkit/screen.h"
#include "toolkit/core/text.h"

namespace kelbo {

namespace {
// Label boxes compute positions in 16 bits; the toolkit takes bytes.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }
// The first 255 characters, as a text would hold them, without the copy.
std::string_view AsText(std::string_view s) { return s.substr(0, Text::kMax); }
}  // namespace

void ShadeCell(std::int16_t col0, std::int16_t row0) {
  // A shadow may run past the right or bottom edge; the cells outside are skipped, so At gets only
  // positions on the screen.
  if (col0 < 0 || col0 >= kScreenCols || row0 < 0 || row0 >= kScreenRows) return;
  Cell& cell = Screen().At(col0 + 1, row0 + 1);
  // 176 to 178 are the shade characters of code page 437. Attribute 0x1C is masked to 0x04, then
  // becomes 0x05 for a shade and 0x07 for another character.
  const bool shade_char = cell.ch >= 176 && cell.ch <= 178;
  // Black background, no intensity, blink kept; shades keep a hint of their colour.
  cell.attr = static_cast<std::uint8_t>((cell.attr & 0x87) | (shade_char ? 0x01 : 0x07));
}

void DrawShadow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  // The shadow lies one row below and two columns to the right. A box from (5,3) to (10,6) darkens
  // row 7 in columns 7 to 12, and columns 11 and 12 in rows 4 to 7. The two corner cells are
  // shaded twice, which changes nothing the second time.
  for (int col = x1 + 2; col <= x2 + 2; ++col)
    ShadeCell(static_cast<std::int16_t>(col - 1), static_cast<std::int16_t>(y2));
  for (int row = y1 + 1; row <= y2 + 1; ++row) {
    ShadeCell(static_cast<std::int16_t>(x2), static_cast<std::int16_t>(row - 1));
    ShadeCell(static_cast<std::int16_t>(x2 + 1), static_cast<std::int16_t>(row - 1));
  }
}

void SetCursorVisible(bool visible) { SetCursorShape(visible ? kCursorThin : kCursorHidden); }

void SaveMainScreen() { SaveScreen(1); }

void RestoreMainScreen() {
  RestoreScreen(1);
  DisposeScreen(1);
}

void DrawPanel(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t frame_fg, std::uint8_t frame_bg, std::uint8_t frame_style,
               std::uint8_t fill_char, std::uint8_t fill_fg, std::uint8_t fill_bg) {
  // The fill covers the border cells too, so the frame must follow it. A fill_char of 0 leaves the
  // inside as it was.
  if (fill_char != 0) FillArea(x1, y1, x2, y2, fill_fg, fill_bg, static_cast<char>(fill_char));
  DrawFrame(x1, y1, x2, y2, frame_fg, frame_bg, frame_style);
}

void WriteText(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
               std::string_view text) {
  PutText(col, row, fg, bg, AsText(text));
}

void WriteTextBetween(std::uint8_t x1, std::uint8_t x2, std::uint8_t row, std::uint8_t fg,
                      std::uint8_t bg, std::string_view text) {
  PutTextBetween(x1, x2, row, fg, bg, AsText(text));
}

void ClearBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t fg,
              std::uint8_t bg) {
  ClearArea(x1, y1, x2, y2, fg, bg);
}

std::uint8_t CenterColumn(std::string_view text) {
  const Text t(text);
  // Ten characters start at column 35 and end at 44. The text may have at most 79 characters: 80
  // give column 0, and from 82 on the result wraps round to a high byte.
  return static_cast<std::uint8_t>(40u - t.size() / 2);
}

std::uint8_t WriteCentered(std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
                           std::string_view text) {
  const Text t(text);
  const std::uint8_t col = CenterColumn(t);
  WriteText(col, row, fg, bg, t);
  return col;
}

void LabelBox(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
              std::int16_t frame_style, std::string_view text) {
  const Text t(text);
  const int len = static_cast<int>(t.size());
  // One blank column separates the text from the frame on each side: five characters at column 10
  // fill 10 to 14, with the frame at 8 and 16.
  DrawFilledFrame(Byte(col - 2), Byte(row - 1), Byte(col + len + 1), Byte(row + 1), Byte(fg),
                  Byte(bg), Byte(frame_style));
  PutText(Byte(col), Byte(row), Byte(fg), Byte(bg), t);
}

void TwoLineLabelBox(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                     std::int16_t frame_style, std::string_view first, std::string_view second) {
  const Text t1(first), t2(second);
  const int len1 = static_cast<int>(t1.size()), len2 = static_cast<int>(t2.size());
  const bool first_longer = len1 > len2;
  const int width = first_longer ? len1 : len2;
  DrawFilledFrame(Byte(col - 2), Byte(row - 1), Byte(col + width + 1), Byte(row + 2), Byte(fg),
                  Byte(bg), Byte(frame_style));
  // The shorter line sits roughly centred under the longer one, never flush with it.
  int indent = width / 2 - (first_longer ? len2 : len1) / 2;
  // Lengths 10 and 4 give an indent of 5 - 2 = 3. With equal lengths the first line counts as the
  // shorter and its indent of 0 becomes 1; its last character then takes the blank column at col +
  // width, still inside the frame.
  if (indent < 1) indent = 1;
  const int col1 = first_longer ? col : col + indent;
  const int col2 = first_longer ? col + indent : col;
  PutText(Byte(col1), Byte(row), Byte(fg), Byte(bg), t1);
  PutText(Byte(col2), Byte(row + 1), Byte(fg), Byte(bg), t2);
}

void CenteredLabelBox(std::int16_t row, std::int16_t fg, std::int16_t bg,
                      std::int16_t frame_style, std::string_view text) {
  const Text t(text);
  LabelBox(CenterColumn(t), row, fg, bg, frame_style, t);
}

// Works for negative numbers too: -3 % 2 is -1, not 0.
bool IsEven(std::int16_t n) { return n % 2 == 0; }

}  // namespace kelbo
