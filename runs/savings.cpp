/*
 * Turns the text of a yearly rate into a whole number of millionths of a percent and back, and
 * compounds a price paid at each draw at such a rate. Parsing and printing stay in integers; only
 * the balance passes through floating point, and it returns as a 128-bit whole number.
 */
#include "runs/savings.h"

#include <bit>
#include <cstdio>

namespace kelbo {

std::optional<InterestRate> ParseInterestRate(std::string_view text) {
  std::uint64_t whole = 0, fraction = 0;
  std::size_t i = 0, digits = 0, decimals = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    // Checked at each digit, so a long run of digits is refused before whole can wrap.
    if (whole > kMaxInterestPercent) return std::nullopt;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
      if (decimals == 6) return std::nullopt;
      fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (decimals == 0) return std::nullopt;
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  // Pads to six places: "2.5" leaves fraction 5 with one decimal, and five tens make it 500000.
  for (std::size_t d = decimals; d < 6; ++d) fraction *= 10;
  const InterestRate rate{whole * 1'000'000 + fraction};
  // The check on whole lets 100 through, so "100.5" is refused here.
  if (rate.millionths > std::uint64_t{kMaxInterestPercent} * 1'000'000) return std::nullopt;
  return rate;
}

std::string InterestRateText(InterestRate rate) {
  std::string text = std::to_string(rate.millionths / 1'000'000);
  if (rate.millionths % 1'000'000 == 0) return text;
  char digits[16];
  // The padding keeps leading zeros: 50000 prints as "050000" and is trimmed to "05".
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(rate.millionths % 1'000'000));
  std::string fraction = digits;
  while (fraction.back() == '0') fraction.pop_back();
  return text + "." + fraction;
}

WideSum SavedValue(std::uint64_t per_draw, std::uint64_t draws, InterestRate rate, std::uint64_t draws_per_year) {
  if (rate.millionths == 0 || draws_per_year == 0) return WideSum{per_draw} * draws;
  using Real = long double;
  const Real i = static_cast<Real>(rate.millionths) / 100'000'000 / static_cast<Real>(draws_per_year);
  // s(n) = ((1 + i)^n - 1) / i and e(n) = i s(n) = (1 + i)^n - 1, by the bits
  // of N from the top: s(2n) = s(n) (e(n) + 2), s(n + 1) = s(n) + i s(n) + 1.
  Real s = 0, e = 0;
  for (int bit = static_cast<int>(std::bit_width(draws)) - 1; bit >= 0; --bit) {
    // s goes first because it needs e at n, not at 2n. For 5 draws, binary 101, n runs 1, 2, 4, 5.
    s = s * (e + 2);
    e = e * (e + 2);
    if ((draws >> bit) & 1) {
      s = s + i * s + 1;
      e = i * s;
    }
  }
  const Real value = static_cast<Real>(per_draw) * s + 0.5L;
  constexpr Real kMost = static_cast<Real>(WideSum{1} << 127);
  // An overflow to infinity ends here too, before the casts below, which are undefined out of
  // range.
  if (!(value < kMost)) return WideSum{1} << 127;
  // Whole parts of at most 2^127, split so that each half converts exactly.
  const Real high = static_cast<Real>(static_cast<std::uint64_t>(value / 18446744073709551616.0L));
  const Real low = value - high * 18446744073709551616.0L;
  return (static_cast<WideSum>(static_cast<std::uint64_t>(high)) << 64) + static_cast<std::uint64_t>(low);
}

}  // namespace kelbo
