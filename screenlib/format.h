// Text formatting: time of day, thousands grouping, upper case.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/text.h"

namespace kelbo {

// HH:MM:SS:hh from the platform clock's local time.
Text TimeOfDayText();
Text GroupThousands(std::int64_t n);
Text UpperText(std::string_view text);

}  // namespace kelbo
