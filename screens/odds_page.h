// The odds page: the tallies since the last reset beside what the exact odds
// of the drawing lead one to expect, the money, and the wait for a jackpot.
#pragma once

#include <cstdint>

#include "screens/odds.h"
#include "toolkit/text.h"

namespace kelbo {

// An expected tally, ways / kDrawings: one decimal below 100, whole figures
// grouped in thousands from 100, rounded half up.
Text ExpectedTallyText(WaysSum ways);
// num / den to four decimals, rounded half up ("0.2520"); den must not be 0.
Text RatioText(WaysSum num, WaysSum den);
// Whole figures of any size, grouped in thousands.
Text GroupedText(WaysSum n);
// Dollars grouped in thousands, the sign before the dollar ("-$1,250").
Text DollarText(std::int64_t n);

// Draws the page over the whole screen (rows 1 to 24, row 25 blank) and waits
// for one key, which it consumes.
void ShowOddsPage();

}  // namespace kelbo
