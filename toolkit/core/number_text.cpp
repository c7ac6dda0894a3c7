/*
 * Turns 64- and 128-bit counts, dollar amounts, ratios and doubles into display text. Whole
 * figures pass through DigitsFromLowest, and GroupedText adds the commas for the grouped integer
 * forms. Signed values are split into sign and Magnitude first, so the digit code sees unsigned
 * numbers alone. Doubles go through snprintf and are grouped afterwards in the finished string. No
 * state is kept between calls.
 */
#include "toolkit/core/number_text.h"

#include <algorithm>
#include <cstdio>

namespace kelbo {

namespace {

// The decimal digits of n, lowest first; returns how many (a 128-bit value
// has at most 39).
int DigitsFromLowest(WideSum n, char (&digits)[40]) {
  int count = 0;
  // The body runs before the test, so 0 still yields one digit.
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  return count;
}

// |n| without overflow for the most negative n.
std::uint64_t Magnitude(std::int64_t n) {
  // Unsigned negation wraps modulo 2^64, so INT64_MIN gives 2^63, where -n would overflow.
  return n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}
}  // namespace

Text GroupedText(WideSum n) {
  char digits[40];
  const int count = DigitsFromLowest(n, digits);
  Text t;
  for (int i = count - 1; i >= 0; --i) {
    t += digits[i];
    // i digits are still to come: for 1234567 commas follow at i = 6 and i = 3, and none after the
    // last digit.
    if (i > 0 && i % 3 == 0) t += ',';
  }
  return t;
}

std::string DecimalNumber(WideSum n) {
  char digits[40];
  int count = DigitsFromLowest(n, digits);
  std::string s;
  while (count > 0) s += digits[--count];
  return s;
}

Text GroupThousands(std::int64_t n) {
  Text t;
  if (n < 0) t += '-';
  t += GroupedText(Magnitude(n));
  return t;
}

Text DollarText(WideSum magnitude, bool negative) {
  Text t;
  if (negative) t += '-';
  t += '$';
  t += GroupedText(magnitude);
  return t;
}

Text DollarText(std::int64_t n) { return DollarText(Magnitude(n), n < 0); }

Text TenthsText(WideSum tenths) {
  Text t = GroupedText(tenths / 10);
  t += '.';
  t += static_cast<char>('0' + static_cast<int>(tenths % 10));
  return t;
}

Text RatioText(WideSum num, WideSum den) {
  // Rounding comes before the split, so a carry reaches the whole part: 19999 / 20000 gives 10000
  // and reads "1.0000", not "0.10000".
  const WideSum ten_thousandths = RoundedDiv(num * 10000, den);
  Text t = GroupedText(ten_thousandths / 10000);
  t += '.';
  const auto frac = static_cast<int>(ten_thousandths % 10000);
  for (int d = 1000; d >= 1; d /= 10) t += static_cast<char>('0' + frac / d % 10);
  return t;
}

std::string GroupedNumber(WideSum n) { return GroupedText(n).str(); }

std::string Plural(WideSum n, std::string_view one, std::string_view many) {
  return GroupedNumber(n) + " " + std::string(n == 1 ? one : many);
}

std::string Plural(WideSum n, std::string_view one) {
  std::string s = GroupedNumber(n) + " " + std::string(one);
  if (n != 1) s += 's';
  return s;
}

std::string PadLeft(std::string_view s, std::size_t width) {
  std::string out;
  out.reserve(std::max(width, s.size()));
  if (s.size() < width) out.append(width - s.size(), ' ');
  out.append(s);
  return out;
}

std::string PadRight(std::string_view s, std::size_t width) {
  std::string out;
  out.reserve(std::max(width, s.size()));
  out.append(s);
  if (s.size() < width) out.append(width - s.size(), ' ');
  return out;
}

std::string FixedText(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string GroupedFixedText(double v, int decimals) {
  std::string s = FixedText(v, decimals);
  const std::size_t from = s[0] == '-' ? 1 : 0;
  // With no decimals there is no point, and the end of the string takes its place.
  const std::size_t point = std::min(s.find('.'), s.size());
  // Only digits before the point: inf and nan stay as they are.
  if (s.find_first_not_of("0123456789", from) < point) return s;
  // Going right to left, an insertion leaves the positions still to visit unmoved: "-1234567.50"
  // takes commas at 5, then 2, and from keeps one from landing behind the sign.
  for (std::size_t at = point; at > from + 3; at -= 3) s.insert(at - 3, 1, ',');
  return s;
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

std::string QuotedText(std::string_view text, std::size_t longest) {
  if (text.size() <= longest) return "\"" + OneLine(text) + "\"";
  // The dots count towards longest but the quotes do not: 10 keeps seven characters and "...".
  // Below 3 the dots stand alone.
  return "\"" + OneLine(text.substr(0, longest < 3 ? 0 : longest - 3)) + "...\"";
}

}  // namespace kelbo
