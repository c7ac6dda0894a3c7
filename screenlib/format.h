// Text formatting: time of day and upper case (number texts are the
// toolkit core's, toolkit/core/number_text.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/text.h"

namespace kelbo {

// HH:MM:SS:hh from the platform clock's local time.
Text TimeOfDayText();
Text UpperText(std::string_view text);

}  // namespace kelbo
