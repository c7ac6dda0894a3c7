// Number texts, written once for every screen, summary, report and file:
// thousands grouped, dollars with their sign, ratios, plurals and padding;
// and read back, whole numbers from command lines, variables and CSV fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// ---- Reading them back ----

// A decimal whole number of 64 bits, all of the text: digits alone, no sign
// and no blanks; leading zeros are let be, but a text of more than
// `longest` characters is refused, digits or not. Inline: the CSV join reads
// every field of a million rows through it.
inline std::optional<std::uint64_t> WholeNumber(std::string_view text, std::size_t longest = SIZE_MAX) {
  if (text.empty() || text.size() > longest) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t i = 0;
  // Nineteen digits stay below 2^64; only a longer text needs the check.
  for (const std::size_t safe = text.size() < 19 ? text.size() : 19; i < safe; ++i) {
    const auto digit = static_cast<unsigned>(text[i] - '0');
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  for (; i < text.size(); ++i) {
    const auto digit = static_cast<unsigned>(text[i] - '0');
    if (digit > 9 || value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The text as one line of a message, whatever bytes it holds: each control
// byte (a newline, a NUL that would cut the message short, an Esc that a
// terminal would act on) shown as '?'.
std::string OneLine(std::string_view text);

// The text in double quotes, as a message shows what it refuses, on one
// line as OneLine shows it; one of more than `longest` characters is cut
// to them with "..." at its end.
std::string QuotedText(std::string_view text, std::size_t longest = SIZE_MAX);

}  // namespace kelbo
