// Number texts, written once for every screen, summary, report and file:
// thousands grouped, dollars with their sign, ratios, plurals and padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/core/text.h"

namespace kelbo {

// The one 128-bit type: sums of 64-bit counts times prizes or ways, which no
// count a 64-bit tally can reach overflows.
__extension__ typedef unsigned __int128 WideSum;

// Whole figures of any size, grouped in thousands: 1,234,567.
Text GroupedText(WideSum n);
// The same, with a leading '-' for a negative n.
Text GroupThousands(std::int64_t n);
// Dollars grouped in thousands, the sign before the dollar ("-$1,250").
Text DollarText(std::int64_t n);
Text DollarText(WideSum magnitude, bool negative);
// A count of tenths as a grouped figure with one decimal: 12,345 gives "1,234.5".
Text TenthsText(WideSum tenths);
// num / den to four decimals, rounded half up ("0.2520"); den must not be 0.
Text RatioText(WideSum num, WideSum den);
// (num + den / 2) / den: a quotient rounded half up.
constexpr WideSum RoundedDiv(WideSum num, WideSum den) { return (num + den / 2) / den; }

// The same texts for std::string.
std::string GroupedNumber(WideSum n);
// The digits alone, as a file holds them: 1234567.
std::string DecimalNumber(WideSum n);
// "1 run", "1,234 runs".
std::string Plural(WideSum n, std::string_view one, std::string_view many);
// "1 week", "2 weeks": the plural with an s.
std::string Plural(WideSum n, std::string_view one);
std::string PadLeft(std::string_view s, std::size_t width);
std::string PadRight(std::string_view s, std::size_t width);
// v with `decimals` decimals as printf rounds it ("0.25", "$0.2520" with a prefix).
std::string FixedText(double v, int decimals);
// The same with the whole part grouped in thousands ("71,511,238.6722").
std::string GroupedFixedText(double v, int decimals);

}  // namespace kelbo
