// The draw-frequency bar chart.
#pragma once

#include <cstdint>

#include "toolkit/core/number_text.h"

namespace kelbo {

// The scale in whole hundredths for a largest count m (100 when m <= 22);
// 128 bits, since for counts past about 4 * 10^18 it no longer fits 64.
WideSum GraphScaleHundredths(std::uint64_t m);
// Height in rows of the bar for a count under that scale.
std::uint64_t GraphBarHeight(std::uint64_t count, WideSum scale_hundredths);

void ShowFrequencyGraph();

}  // namespace kelbo
