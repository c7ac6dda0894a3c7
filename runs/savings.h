// What the ticket money would have become, saved at interest instead: each
// draw's price put in on the day of the draw, the balance compounded at each
// draw at the yearly rate spread evenly over the year's draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/core/number_text.h"

namespace kelbo {

// The most --interest may be, in percent a year.
inline constexpr unsigned kMaxInterestPercent = 100;

// A yearly rate as an exact decimal: `millionths` millionths of a percent,
// so that "3", "3.0" and "3.000000" are one rate and its text is canonical.
struct InterestRate {
  std::uint64_t millionths = 0;
  friend constexpr bool operator==(const InterestRate&, const InterestRate&) = default;
};
// "3", "2.5", "0.125": at most six decimals, 0 to kMaxInterestPercent.
std::optional<InterestRate> ParseInterestRate(std::string_view text);
// The shortest decimal of the rate: "3", "2.5".
std::string InterestRateText(InterestRate rate);

// The value after `draws` draws of `per_draw` smallest units put in at each
// draw, at `rate` a year over `draws_per_year` draws, in whole smallest units
// rounded half up. With i = rate / 100 / draws_per_year and N = draws:
//   value = per_draw * ((1 + i)^N - 1) / i   (per_draw * N when i = 0),
// the first draw's money compounded N - 1 times and the last draw's not at
// all. Computed in long double with + - * / alone (the same bits on every
// machine), keeping (1 + i)^n - 1 by doubling so that a small i loses no
// digits: relative error below 1e-15, past the smallest unit only for values
// above 10^15 units. Values past 2^127 units are held at 2^127.
WideSum SavedValue(std::uint64_t per_draw, std::uint64_t draws, InterestRate rate, std::uint64_t draws_per_year);

}  // namespace kelbo
