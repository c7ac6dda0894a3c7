// The figures written into the main screen's panels after every week.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/text.h"

namespace kelbo {

// The value (after a "$" when dollar) behind the pad less its first L - 1
// characters, for a text of L = 1..11 characters; a longer text comes back whole.
Text RightAlign(std::string_view value, std::string_view pad, bool dollar);
void ShowDrawing();
void ShowMatchCounts();
void ShowWeeksYears();
void ShowBucksWon();
void ShowBucksSpent();
void ShowGamesPlayed();
void ShowSpeedLabel();
void ShowPausedLabel();
void ShowJackpot();
void ShowTimeLine(std::string_view label, std::uint8_t col);

// Forgets what each figure's line has covered.
void ResetPanels();

}  // namespace kelbo
