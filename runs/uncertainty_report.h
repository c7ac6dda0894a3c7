// The block of the report that shows how sure the batch's figures are: 95 %
// intervals and a test of the spread against the exact odds. It formats the
// statistics record and computes nothing.
#pragma once

#include <string>

#include "runs/statistics.h"

namespace kelbo {

// The block, its lines ending in newlines; empty when there is nothing to show.
std::string UncertaintyText(const BatchStatistics& s);

// "p = 0.0123", or "p < 0.0001" for what four decimals would show as 0.
std::string PValueText(double p);

}  // namespace kelbo
