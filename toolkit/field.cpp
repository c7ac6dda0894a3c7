/*
 * Runs a one-line input field on the text screen and converts between text and integers. EditField
 * works on a copy of the caller's text: each pass draws the copy, places the cursor, waits for a
 * key and then changes the copy or leaves the loop. The caller's text is written only when a key
 * accepts the edit, so a cancel leaves it as it was. The fill character, exit keys, beep and
 * closing colours are globals read while the edit runs, and LastExitKey tells the caller which key
 * ended it.
 */
#include "toolkit/field.h"

#include <algorithm>

#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {

std::uint8_t FieldFillChar = 250;
std::uint8_t FieldFg = 0, FieldBg = 7;
bool FieldErrorBeep = true;
std::bitset<256> FieldExitKeys;
std::uint8_t LastExitKey = 0;

void SetFieldDefaults() {
  FieldFillChar = 250;
  FieldFg = 0;
  FieldBg = 7;
  FieldErrorBeep = true;
  FieldExitKeys.reset();
  FieldExitKeys.set(key::kEnter);
  FieldExitKeys.set(key::kMouseLeftButton);
}

void ResetFieldState() {
  SetFieldDefaults();
  LastExitKey = 0;
}

namespace {

constexpr unsigned kBeepHz = 500;
constexpr unsigned kBeepMs = 50;
constexpr unsigned kMousePauseMs = 300;

// The field's cells on one row, cut at the screen's edge rather than run on
// to the next row.
void ShowField(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::uint8_t attr,
               const Text& text) {
  if (row < 1 || row > kScreenRows || width == 0) return;
  const int first = std::max<int>(col, 1);
  const int last = std::min<int>(col + width - 1, kScreenCols);
  if (first > last) return;
  Text cells;
  for (int c = first; c <= last; ++c) {
    // Counted from col, not from first, so clipping on the left skips characters instead of
    // shifting them: with col 0 the first cell drawn is column 1 and shows text[1].
    const std::size_t i = static_cast<std::size_t>(c - col);
    cells += i < text.size() ? text[i] : static_cast<char>(FieldFillChar);
  }
  PutTextAttr(static_cast<std::uint8_t>(first), row, attr, cells);
}

void PlaceCursor(std::uint8_t col, std::uint8_t row, std::size_t index) {
  const int c = std::clamp<int>(col + static_cast<int>(index) - 1, 1, kScreenCols);
  const int r = std::clamp<int>(row, 1, kScreenRows);
  GotoXY(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r));
}

void ErrorBeep() {
  if (!FieldErrorBeep) return;
  Sound(kBeepHz);
  Delay(kBeepMs);
  NoSound();
}

}  // namespace

void EditField(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::string_view /*prompt*/,
               std::uint8_t /*frame_style*/, Text& text) {
  const std::size_t w = width;
  Text work = text;
  // Text beyond the width is lost once the edit is accepted, even if no key changed it.
  work.Truncate(w);
  // Index from 1; a field of no cells keeps it on 1 so that nothing moves.
  std::size_t index = work.size() < w ? work.size() + 1 : std::max<std::size_t>(w, 1);
  bool insert = false;

  const std::uint8_t saved_col = CursorCol(), saved_row = CursorRow();
  const CursorShape saved_shape = GetCursorShape();
  SetCursorShape(kCursorUnderline);

  std::uint8_t k = 0;
  for (;;) {
    ShowField(col, row, width, ColorAttr(0, 7), work);
    PlaceCursor(col, row, index);
    k = GetKeyCode();
    // The pause and flush make a run of mouse events act as one step; keys typed meanwhile are
    // dropped too.
    if (k >= key::kMouseUp && k <= key::kMouseLeftButton) {
      Delay(kMousePauseMs);
      FlushKeys();
    }
    // Tested before FieldExitKeys, so putting Esc in that set cannot turn a cancel into an accept.
    if (k == key::kEsc || k == key::kMouseRightButton) break;
    if (k == key::kEnter || k == key::kMouseLeftButton || FieldExitKeys.test(k)) {
      text = work;
      break;
    }
    const std::size_t len = work.size();
    switch (k) {
      case key::kRight:
      case key::kMouseRight:
        // The cursor may stand at most one past the last character and never beyond cell w. With
        // "abc" in 5 cells it stops at 4; with "abcde" at 5, on the 'e'.
        if (index < w && index <= len) ++index;
        break;
      case key::kLeft:
      case key::kMouseLeft:
        if (index > 1) --index;
        break;
      case key::kHome: index = 1; break;
      case key::kEnd:
        if (index < w) index = len < w ? len + 1 : w;
        break;
      case key::kIns:
        insert = !insert;
        SetCursorShape(insert ? kCursorHalfBlock : kCursorUnderline);
        break;
      case key::kDel:
        // Joins what lies before and after the cursor: "abcd" at index 2 gives "a" + "cd".
        if (index <= len) work = Text(work.view().substr(0, index - 1)) + work.view().substr(index);
        break;
      case key::kBackspace:
        if (index > 1) {
          --index;
          if (index <= len) {
            work = Text(work.view().substr(0, index - 1)) + work.view().substr(index);
          }
        }
        break;
      case key::kAltD:
        work.Clear();
        index = 1;
        break;
      // Named here so that they do not reach the default case and beep.
      case key::kMouseUp:
      case key::kMouseDown: break;
      default:
        if (k < 32 || k > 126) {
          ErrorBeep();
          break;
        }
        // Without this the append below would grow the text of a field that has no cells.
        if (w == 0) break;
        if (insert) {
          if (len >= w) break;  // full: nothing happens, and no beep
          work = Text(work.view().substr(0, index - 1)) + CharText(k).view() +
                 work.view().substr(index - 1);
        } else if (index <= len) {
          work[index - 1] = static_cast<char>(k);
        } else {
          // Here len < index <= w, so the append cannot pass the width.
          work += static_cast<char>(k);
        }
        // In the last cell the cursor stays, so overwriting goes on there: "abc" in 3 cells
        // becomes "abd" after a 'd'.
        if (index != w) ++index;
        break;
    }
  }

  LastExitKey = k;
  ShowField(col, row, width, ColorAttr(FieldFg, FieldBg), text);
  GotoXY(saved_col, saved_row);
  SetCursorShape(saved_shape);
}

// Malformed input gives 0, the same as a real zero. Only leading spaces are skipped, so "12 " is
// 0.
std::int16_t TextToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the '$': "-$10" is -16, while "$-10" is 0.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == s.size()) return 0;
  // The value is kept in 16 bits, wrapping as it grows.
  std::uint16_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return 0;
    }
    // Wraps modulo 65536: "65537" gives 1, and "40000" comes back as -25536.
    v = static_cast<std::uint16_t>(v * (hex ? 16u : 10u) + d);
  }
  if (negative) v = static_cast<std::uint16_t>(0u - v);
  return static_cast<std::int16_t>(v);
}

Text IntToText(std::int64_t n) {
  // Through unsigned arithmetic so that the most negative value has a magnitude.
  std::uint64_t m = n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  char digits[20];
  std::size_t count = 0;
  // Runs at least once so that 0 yields a digit. Digits come out lowest first and are reversed
  // below.
  do {
    digits[count++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  Text t;
  if (n < 0) t += '-';
  while (count > 0) t += digits[--count];
  return t;
}

}  // namespace kelbo
