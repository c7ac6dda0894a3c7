#include "screenlib/format.h"

#include "toolkit/field.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {
void AppendTwoDigits(Text& t, int v) {
  // Keeps the text eleven characters long whatever a clock reports.
  if (v < 0) v = 0;
  if (v > 99) v = 99;
  t += static_cast<char>('0' + v / 10);
  t += static_cast<char>('0' + v % 10);
}
}  // namespace

Text TimeOfDayText() {
  TimeOfDay now;
  if (Clock* clock = CurrentPlatform().clock) now = clock->LocalTime();
  Text t;
  AppendTwoDigits(t, now.hours);
  t += ':';
  AppendTwoDigits(t, now.minutes);
  t += ':';
  AppendTwoDigits(t, now.seconds);
  t += ':';
  AppendTwoDigits(t, now.hundredths);
  return t;
}

Text GroupThousands(std::int64_t n) {
  // The digits of IntToText, a comma before every group of three from the right.
  const Text plain = IntToText(n);
  const std::size_t sign = n < 0 ? 1 : 0;
  const std::size_t count = plain.size() - sign;
  Text t = plain.view().substr(0, sign);
  for (std::size_t i = 0; i < count; ++i) {
    t += plain[sign + i];
    const std::size_t left = count - 1 - i;
    if (left > 0 && left % 3 == 0) t += ',';
  }
  return t;
}

Text UpperText(std::string_view text) {
  Text t(text);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] >= 'a' && t[i] <= 'z') t[i] = static_cast<char>(t[i] - 'a' + 'A');
  return t;
}

}  // namespace kelbo
