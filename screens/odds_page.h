// The odds page: the tallies since the last reset beside what the exact odds
// of the drawing lead one to expect, the money, and the wait for a jackpot.
#pragma once

#include <cstdint>

#include "screens/expectations.h"
#include "toolkit/core/number_text.h"
#include "toolkit/core/text.h"

namespace kelbo {

// An expected tally, ways / kDrawings: one decimal below 100, whole figures
// grouped in thousands from 100, rounded half up.
Text ExpectedTallyText(WideSum ways);

// Draws the page over the whole screen (rows 1 to 24, row 25 blank) and waits
// for one key, which it consumes.
void ShowOddsPage();

}  // namespace kelbo
