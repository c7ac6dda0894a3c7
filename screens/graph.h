// The draw-frequency bar chart.
#pragma once

#include <cstdint>

namespace kelbo {

// The scale in whole hundredths for a largest count m (100 when m <= 22).
std::uint64_t GraphScaleHundredths(std::uint64_t m);
// Height in rows of the bar for a count under that scale.
std::uint64_t GraphBarHeight(std::uint64_t count, std::uint64_t scale_hundredths);

void ShowFrequencyGraph();

}  // namespace kelbo
