// The waits of a batch as a picture to keep: an SVG histogram of the weeks
// to the jackpot, the counts the exact odds expect drawn over the bars. It
// draws the statistics record and the bins the statistics module gives
// (about forty up to the 99.5th percentile of the exact odds), and computes
// no figure of its own.
#pragma once

#include <string>

#include "runs/statistics.h"

namespace kelbo {

// The whole SVG document; `partial` marks a batch stopped before its end.
std::string WaitsSvg(const BatchStatistics& s, bool partial);

}  // namespace kelbo
