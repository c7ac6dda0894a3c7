/*
 * Draws the text-mode dialogs on an 80-column screen: a warning box, a line with highlighted hot
 * keys, a banner and the closing screen, with a beep beside them. Each drawing function works out
 * its columns as int, counted from 1, and narrows them through Byte only when it calls the
 * writers. Column 0 asks the hot-key line and the banner to centre themselves.
 */
#include "screenlib/dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "screenlib/format.h"
#include "screenlib/writers.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/core/text.h"

namespace kelbo {

namespace {

// Wraps modulo 256, so a column of -1 would become 255: callers must keep positions in range
// beforehand.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }

// Longest warning line whose box, margin and shadow still fit the 80 columns.
constexpr std::size_t kWarningLineMax = 64;
// Bounds the array in WriteHotKeyLine; hot keys past the fortieth keep the plain text colour.
constexpr std::size_t kHotKeysMax = 40;
constexpr std::size_t kDirectoryMax = 79;

Text Cut(std::string_view s, std::size_t n) { return Text(s.substr(0, s.size() > n ? n : s.size())); }

// Digits, capitals, codes 2 to 31 and those from 128 up count; lower-case letters, spaces and
// punctuation do not.
bool IsHotKey(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 2 && c <= 31) || c >= 128;
}

Text CreditLine() {
  // The literal is split after \x10 because the B would be read as another hex digit. It holds
  // NULs, so its length comes from sizeof, less the terminator; a length found by strlen would
  // stop at the first NUL.
  static constexpr char kCredit[] = "\x10" "By" "\x11" "\0" "K. Vantry" "\0";
  return Text(std::string_view(kCredit, sizeof kCredit - 1));
}

}  // namespace

std::uint8_t WarningBox(std::string_view s1, std::string_view s2, std::string_view s3) {
  const Text lines[3] = {Cut(s1, kWarningLineMax), Cut(s2, kWarningLineMax),
                         Cut(s3, kWarningLineMax)};
  int width = 0;
  for (const Text& t : lines) width = std::max(width, static_cast<int>(t.size()));
  const int x1 = 40 - width / 2;
  // Adding 4 or 5 keeps x2 - x1 even: a width of 20 gives columns 30 to 54, a width of 21 gives 30
  // to 56.
  const int x2 = x1 + width + (IsEven(static_cast<std::int16_t>(width)) ? 4 : 5);

  ClearArea(Byte(x1 - 1), 9, Byte(x2 + 1), 17, 0, 7);
  DrawFilledFrame(Byte(x1), 10, Byte(x2), 16, 7, 1, 2);
  DrawShadow(Byte(x1 - 1), 9, Byte(x2 + 1), 17);
  PutTextBetween(Byte(x1), Byte(x2), 10, 14, 7, "WARNING");
  for (int i = 0; i < 3; ++i) PutTextBetween(Byte(x1), Byte(x2), Byte(12 + i), 7, 1, lines[i]);
  PutTextBetween(Byte(x1), Byte(x2), 16, 14, 7, "Press A Key");

  const std::uint8_t key = ReadKey();
  // Keys from 128 up all come back as 0, so the caller cannot tell them apart.
  return key < 128 ? key : 0;
}

void WaitKey() { static_cast<void>(ReadKey()); }

void Beep(std::int16_t count, std::int16_t hz, std::int16_t ms) {
  // A negative value must become 0 here, as the cast alone would turn it into a huge unsigned
  // number. A count of 0 or less makes no sound.
  const unsigned tone = hz > 0 ? static_cast<unsigned>(hz) : 0u;
  const unsigned length = ms > 0 ? static_cast<unsigned>(ms) : 0u;
  for (int i = 0; i < count; ++i) {
    Sound(tone);
    Delay(length);
    NoSound();
  }
}

void WriteHotKeyLine(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                     std::int16_t highlight_fg, std::string_view text) {
  const Text t(text);
  struct HotKey {
    std::uint8_t ch;
    int pos;  // from 1
  } hot[kHotKeysMax];
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.size() && count < kHotKeysMax; ++i)
    if (IsHotKey(t.Byte(i))) hot[count++] = {t.Byte(i), static_cast<int>(i) + 1};

  const int x = col == 0 ? 40 - static_cast<int>(t.size()) / 2 : col;
  // The whole line goes first, since the hot keys are then written over their own cells in the
  // highlight colour.
  PutText(Byte(x), Byte(row), Byte(fg), Byte(bg), t);
  for (std::size_t i = 0; i < count; ++i)
    PutText(Byte(x + hot[i].pos - 1), Byte(row), Byte(highlight_fg), Byte(bg), CharText(hot[i].ch));
}

void ShowBanner(std::int16_t col, std::int16_t row, std::int16_t fg, std::int16_t bg,
                std::uint8_t frame_style, std::string_view title, std::string_view version,
                std::string_view date) {
  const Text t(title), v(version), d(date);
  const Text credit = CreditLine();
  const std::uint8_t f = Byte(fg), b = Byte(bg);
  SetSpareRow(25);  // a 24-row terminal shows the banner without the last row

  if (frame_style == 0) {
    Text line = UpperText(t);
    line += " - ";
    line += credit;
    line += v;
    line += d;
    if (col == 0) {
      line.Truncate(80);
      PutText(CenterColumn(line), Byte(row), f, b, line);
    } else {
      PutText(Byte(col), Byte(row), f, b, line);
    }
    return;
  }

  int x = col;
  int len = 0;
  if (col != 0) {
    len = static_cast<int>(std::max({t.size(), credit.size(), d.size()}));
  } else {
    // The box follows the line that starts furthest left once centred.
    const auto left_of = [](const Text& s) { return 40 - static_cast<int>(s.size()) / 2 - 2; };
    x = left_of(credit);
    len = static_cast<int>(credit.size());
    for (const Text* s : {&t, &d}) {
      if (!s->empty() && left_of(*s) < x) {
        x = left_of(*s);
        len = static_cast<int>(s->size());
      }
    }
  }
  // A 30-character title, if the longest line, gives columns 23 to 57, which the evening below
  // widens to 22 to 58.
  int x2 = x + len + 4;
  // Both edges on even columns.
  if (!IsEven(static_cast<std::int16_t>(x))) --x;
  if (!IsEven(static_cast<std::int16_t>(x2))) ++x2;

  DrawFilledFrame(Byte(x), Byte(row), Byte(x2), Byte(row + 5), f, b, frame_style);
  const Text* lines[4] = {&t, &credit, &v, &d};
  // Each line's row is fixed by its index, so an empty one does not move those after it.
  for (int i = 0; i < 4; ++i) PutTextBetween(Byte(x), Byte(x2), Byte(row + 1 + i), f, b, *lines[i]);
}

void ExitProgram(std::string_view directory, bool clear_screen) {
  const Text dir = Cut(directory, kDirectoryMax);
  // The terminal is restored before the directory change, so a failure there is reported on a
  // normal screen.
  RestoreStartupMode();
  SetCursorVisible(true);
  if (!dir.empty()) {
    char path[kDirectoryMax + 1];
    std::memcpy(path, dir.data(), dir.size());
    path[dir.size()] = '\0';
    if (chdir(path) != 0) {
      // Kept at once, because building the message could overwrite errno.
      const int err = errno;
      Halt(1, "kelbo: cannot change to directory " + dir.str() + ": " + std::strerror(err), true);
    }
  }
  if (clear_screen) ClearArea(1, 1, 80, 25, 7, 1);
  PresentScreen(true);
  Halt(0);
}

}  // namespace kelbo
