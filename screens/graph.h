// The draw-frequency bar chart.
#pragma once

#include <cstdint>

namespace kelbo {

// Whole hundredths of the scale. For counts past about 4 * 10^18 the scale
// no longer fits 64 bits.
__extension__ typedef unsigned __int128 GraphHundredths;

// The scale in whole hundredths for a largest count m (100 when m <= 22).
GraphHundredths GraphScaleHundredths(std::uint64_t m);
// Height in rows of the bar for a count under that scale.
std::uint64_t GraphBarHeight(std::uint64_t count, GraphHundredths scale_hundredths);

void ShowFrequencyGraph();

}  // namespace kelbo
