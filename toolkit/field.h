// The single-line field editor and the text/integer conversions.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "toolkit/core/text.h"

namespace kelbo {

// Field-input settings, made by InitToolkit (ResetFieldState).
extern std::uint8_t FieldFillChar;     // 250 (·)
extern std::uint8_t FieldFg, FieldBg;  // 0 on 7
extern bool FieldErrorBeep;            // 500 Hz for 50 ms
extern std::bitset<256> FieldExitKeys;  // {13, 133}
// The KeyCode that ended the last EditField.
extern std::uint8_t LastExitKey;

void SetFieldDefaults();
// The settings' defaults and no last exit key: the field module's part of
// the toolkit's start-up.
void ResetFieldState();

// Edits text in place at (col, row), width cells wide, and sets LastExitKey.
void EditField(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::string_view prompt,
               std::uint8_t frame_style, Text& text);

std::int16_t TextToInt(std::string_view s);
Text IntToText(std::int64_t n);

}  // namespace kelbo
