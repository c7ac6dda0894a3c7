// Warning dialog, key wait, beep, hot-key status line, banner and exit.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbo {

// Draws the warning box and waits for one key press, which it consumes whole.
// Returns the key's character, or 0 for a function or cursor key. Lines are
// cut to 64 characters, so that the box, its margin and shadow fit the screen.
std::uint8_t WarningBox(std::string_view s1, std::string_view s2, std::string_view s3);
// Waits for one key press and discards it (the whole key).
void WaitKey();
void Beep(std::int16_t count, std::int16_t hz, std::int16_t ms);
void WriteHotKeyLine(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                     std::int16_t highlight_fg, std::string_view text);
void ShowBanner(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                std::uint8_t frame_style, std::string_view title, std::string_view version,
                std::string_view date);
// Ends the program with exit code 0 (or 1 with a message when the directory
// cannot be entered). Does not return.
[[noreturn]] void ExitProgram(std::string_view directory, bool clear_screen);

}  // namespace kelbo
