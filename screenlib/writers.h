// The program's own writers over the toolkit: texts, boxes, labels, panels,
// drop shadows, the cursor switch and the one-slot save around pop-ups.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbo {

// ShadeCell counts from 0: column 0..79, row 0..24.
void ShadeCell(std::int16_t col0, std::int16_t row0);
// Takes the frame's own corners, counted from 1. It recolours cells already there, so draw it
// after whatever the shadow falls on.
void DrawShadow(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void SetCursorVisible(bool visible);
// Every call uses the same slot, so call RestoreMainScreen before saving again.
void SaveMainScreen();
void RestoreMainScreen();
// With fill_char 0 the inside stays as it was and the fill colours go unused.
void DrawPanel(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t frame_fg, std::uint8_t frame_bg, std::uint8_t frame_style,
               std::uint8_t fill_char, std::uint8_t fill_fg, std::uint8_t fill_bg);
void WriteText(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
               std::string_view text);
void WriteTextBetween(std::uint8_t x1, std::uint8_t x2, std::uint8_t row, std::uint8_t fg,
                      std::uint8_t bg, std::string_view text);
void ClearBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t fg,
              std::uint8_t bg);
// For texts of up to 79 characters; a longer one has no column on the screen to start at.
std::uint8_t CenterColumn(std::string_view text);
std::uint8_t WriteCentered(std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
                           std::string_view text);
// col and row place the first character. The frame starts two columns left and one row up, so it
// needs col >= 3 and row >= 2.
void LabelBox(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
              std::int16_t frame_style, std::string_view text);
void TwoLineLabelBox(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                     std::int16_t frame_style, std::string_view first, std::string_view second);
// The frame needs room as well: at most 75 characters fit.
void CenteredLabelBox(std::int16_t row, std::int16_t fg, std::int16_t bg,
                      std::int16_t frame_style, std::string_view text);
bool IsEven(std::int16_t n);

}  // namespace kelbo
