/*
 * Builds short display texts: the clock reading as four two-digit fields joined by colons, and a
 * copy with ASCII letters in upper case.
 */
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
  // Without a platform clock the default-constructed TimeOfDay is what gets formatted.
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

Text UpperText(std::string_view text) {
  Text t(text);
  // Bytes outside a to z pass through unchanged, accented letters included.
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] >= 'a' && t[i] <= 'z') t[i] = static_cast<char>(t[i] - 'a' + 'A');
  return t;
}

}  // namespace kelbo
