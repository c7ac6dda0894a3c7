// The decoding rules around the key tables: Esc, Alt, mouse, control bytes, UTF-8.
#include "toolkit/key_decoder.h"

#include <algorithm>

#include "toolkit/key_table.h"

namespace kelbo {

namespace {

using keytable::FindKey;
using keytable::KeyDef;
using keytable::Match;

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kEsc = 27, kEnter = 13, kTab = 9, kBackspace = 8;
// Longest escape sequence or string kept whole; longer ones are dropped in
// pieces so that a stuck terminal cannot fill the input buffer.
constexpr std::size_t kMaxSequence = 256;

DecodeResult Ignored(std::size_t n) { return {n, InputEvent{}}; }
DecodeResult NeedMore() { return {0, InputEvent{}}; }

DecodeResult Char(std::size_t n, std::uint8_t c) {
  InputEvent e;
  e.kind = InputKind::kChar;
  e.value = c;
  return {n, e};
}

DecodeResult Scan(std::size_t n, std::uint8_t s) {
  InputEvent e;
  e.kind = InputKind::kScan;
  e.value = s;
  return {n, e};
}

DecodeResult Control(std::size_t n, InputKind k) {
  InputEvent e;
  e.kind = k;
  return {n, e};
}

// A table row's key as an event; a combination the PC keyboard has no code
// for is dropped whole.
DecodeResult FromDef(std::size_t n, KeyDef d) {
  if (d.key == keytable::TermKey::kChar) return d.mods == 0 ? Char(n, d.ch) : Ignored(n);
  if (auto s = keytable::ScanOf(d)) return Scan(n, *s);
  return Ignored(n);
}

// Alt+letter scan codes, 'A'..'Z'.
constexpr std::uint8_t kAltLetter[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

struct Utf8 {
  enum Status : std::uint8_t { kOk, kInvalid, kIncomplete } status;
  std::size_t len;  // bytes that belong to it (for kInvalid: the ill-formed part)
};

// b[0] >= 0x80.
Utf8 MeasureUtf8(std::span<const std::uint8_t> b) {
  const std::uint8_t lead = b[0];
  if (lead < 0xC2 || lead > 0xF4) return {Utf8::kInvalid, 1};
  const std::size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  for (std::size_t k = 1; k < need; ++k) {
    if (k >= b.size()) return {Utf8::kIncomplete, k};
    const std::uint8_t c = b[k];
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (k == 1) {
      // Overlong forms, surrogates and values past U+10FFFF.
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (c < lo || c > hi) return {Utf8::kInvalid, k};
  }
  return {Utf8::kOk, need};
}

// A character outside ASCII is dropped whole: key codes from 128 up belong
// to the extended keys and the mouse.
DecodeResult DropUtf8Char(std::span<const std::uint8_t> b, bool final) {
  const Utf8 u = MeasureUtf8(b);
  if (u.status == Utf8::kIncomplete) return final ? Ignored(b.size()) : NeedMore();
  return Ignored(u.len);
}

// Numeric parameters of an SGR mouse report, saturated; missing ones are 0.
struct Params {
  static constexpr int kMax = 8;
  int v[kMax] = {};
  int count = 0;
  bool ok = true;
};

Params ParseParams(std::span<const std::uint8_t> b) {
  Params p;
  if (b.empty()) return p;
  p.count = 1;
  bool sub = false;  // inside a ':' sub-parameter, which nothing here needs
  for (std::uint8_t c : b) {
    if (c == ';') {
      sub = false;
      if (p.count == Params::kMax) {
        p.ok = false;
        continue;
      }
      ++p.count;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      if (sub) continue;
      int& v = p.v[p.count - 1];
      v = std::min(v * 10 + (c - '0'), 99999);
    } else {
      p.ok = false;  // a private marker or intermediate out of place
    }
  }
  return p;
}

DecodeResult Mouse(std::size_t n, int b, int x, int y, bool release) {
  InputEvent e;
  e.kind = InputKind::kMouse;
  e.col = static_cast<std::int16_t>(std::clamp(x, 0, 9999));
  e.row = static_cast<std::int16_t>(std::clamp(y, 0, 9999));
  if (b >= 128) return Ignored(n);  // buttons 8..11
  const int low = b & 3;
  if (b & 64) {
    if (low > 1) return Ignored(n);  // sideways wheel
    e.button = low == 0 ? MouseButton::kWheelUp : MouseButton::kWheelDown;
    e.press = !release;
    return {n, e};
  }
  if (b & 32) {
    e.motion = true;
    return {n, e};
  }
  static constexpr MouseButton kButtons[4] = {MouseButton::kLeft, MouseButton::kMiddle,
                                              MouseButton::kRight, MouseButton::kNone};
  e.button = kButtons[low];
  e.press = !release && low != 3;
  return {n, e};
}

// "ESC [ M": an X10 mouse report when three bytes of 32 or more follow,
// st's Ctrl+Del (numeric keypad mode) when the Esc window passes before they
// come or a smaller byte shows that a key follows. A report arrives in one
// piece from a terminal that lacks SGR reports (screen passes X10 on); a
// key typed within the window after st's Ctrl+Del is the rare loser.
DecodeResult DecodeX10(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  const auto key = [&] { return FromDef(3, FindKey(b.first(3), true).def); };
  for (std::size_t k = 3; k < n && k < 6; ++k) {
    if (b[k] < 32) return key();
  }
  if (n < 6) return final ? key() : NeedMore();
  return Mouse(6, b[3] - 32, b[4] - 32, b[5] - 32, false);
}

// After "ESC [", for what the tables do not hold: mouse reports, the Linux
// console's unknown ESC [ [ x, and any other control sequence, dropped whole.
DecodeResult DecodeCsi(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  if (n == 2) return final ? Ignored(2) : NeedMore();

  if (b[2] == '[') {
    if (n == 3) return final ? Ignored(3) : NeedMore();
    return b[3] >= 0x20 && b[3] <= 0x7E ? Ignored(4) : Ignored(3);
  }

  std::size_t j = 2;
  std::uint8_t marker = 0;
  if (b[j] >= '<' && b[j] <= '?') marker = b[j++];
  const std::size_t params_begin = j;
  // Parameter and intermediate bytes; rxvt ends its Shift keys with '$',
  // elsewhere an intermediate byte.
  while (j < n && j < kMaxSequence && b[j] >= 0x20 && b[j] <= 0x3F && !(b[j] == '$' && marker == 0))
    ++j;
  if (j == kMaxSequence) return Ignored(kMaxSequence);
  if (j >= n) return final ? Ignored(n) : NeedMore();
  const std::uint8_t fin = b[j];
  // A byte that cannot end the sequence ends it unfinished; it starts anew.
  if ((fin < 0x40 || fin > 0x7E) && fin != '$') return Ignored(j);
  const std::size_t len = j + 1;

  if (marker == '<' && (fin == 'M' || fin == 'm')) {
    const Params p = ParseParams(b.subspan(params_begin, j - params_begin));
    if (p.ok && p.count == 3) return Mouse(len, p.v[0], p.v[1], p.v[2], fin == 'm');
  }
  return Ignored(len);
}

// After "ESC O", for what the tables do not hold: parameters, then one final
// byte, dropped; ESC O with no final after it is Alt-O.
DecodeResult DecodeSs3(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  std::size_t j = 2;
  while (j < n && j < 16 && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
  if (j >= n) {
    if (!final) return NeedMore();
    return j == 2 ? Scan(2, kAltLetter['O' - 'A']) : Ignored(n);
  }
  const std::uint8_t c = b[j];
  if (c < 0x40 || c > 0x7E) return j == 2 ? Scan(2, kAltLetter['O' - 'A']) : Ignored(j);
  return Ignored(j + 1);
}

// A string sequence (OSC, DCS, APC, PM) from b[2] to BEL or ESC \.
DecodeResult DecodeString(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = std::min(b.size(), kMaxSequence);
  for (std::size_t j = 2; j < n; ++j) {
    if (b[j] == 0x07) return Ignored(j + 1);
    if (b[j] == kEscByte) {
      if (j + 1 >= b.size()) return final ? Ignored(b.size()) : NeedMore();
      return b[j + 1] == '\\' ? Ignored(j + 2) : Ignored(j);
    }
  }
  if (n == kMaxSequence) return Ignored(kMaxSequence);
  return final ? Ignored(b.size()) : NeedMore();
}

bool StartsX10(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == kEscByte && b[1] == '[' && b[2] == 'M';
}

// ESC ESC: Alt with the key whose sequence follows, or Esc.
DecodeResult DecodeEscEsc(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  if (n == 2) return final ? Char(2, kEsc) : NeedMore();
  const auto rest = b.subspan(1);
  if (StartsX10(rest)) {
    const DecodeResult r = DecodeX10(rest, final);
    if (r.consumed == 0) return NeedMore();
    if (r.event.kind == InputKind::kMouse) return Char(1, kEsc);
    return Ignored(1 + r.consumed);  // Alt+Ctrl+Del
  }
  const Match m = FindKey(rest, final);
  if (m.kind == Match::kNeedMore) return NeedMore();
  if (m.kind == Match::kKey) {
    KeyDef d = m.def;
    d.mods = static_cast<std::uint8_t>(d.mods | keytable::mod::kAlt);
    return FromDef(1 + m.len, d);
  }
  // Not a key: the first Esc is the Esc key, and what follows a sequence of
  // its own (a mouse report, a terminal's reply). A second Esc with no
  // sequence after it adds nothing: Esc Esc is one Esc.
  switch (b[2]) {
    case '[':
    case 'O':
    case ']':
    case 'P':
    case '_':
    case '^':
    case kEscByte: return Char(1, kEsc);
    default: return Char(2, kEsc);
  }
}

DecodeResult DecodeEscape(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  if (n == 1) return final ? Char(1, kEsc) : NeedMore();
  const std::uint8_t c = b[1];
  if (c == kEscByte) return DecodeEscEsc(b, final);
  if (StartsX10(b)) return DecodeX10(b, final);

  const Match m = FindKey(b, final);
  if (m.kind == Match::kNeedMore) return NeedMore();
  if (m.kind == Match::kKey) return FromDef(m.len, m.def);

  switch (c) {
    case '[': return DecodeCsi(b, final);
    case 'O': return DecodeSs3(b, final);
    case ']':
    case '_':
    case '^': return DecodeString(b, final);
    case 'P':
      // Alt+P, unless a device control string follows.
      if (n == 2) return final ? Scan(2, kAltLetter['P' - 'A']) : NeedMore();
      if (b[2] >= 0x20 && b[2] <= 0x3F) return DecodeString(b, final);
      return Scan(2, kAltLetter['P' - 'A']);
    case 3:
    case 26:
      // Ctrl-C and Ctrl-Z keep their meaning after a lone Esc.
      return Char(1, kEsc);
    default: break;
  }
  if (c >= 'a' && c <= 'z') return Scan(2, kAltLetter[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Scan(2, kAltLetter[c - 'A']);
  // Desktop terminals keep F1 and F10 for themselves: Alt+1..Alt+0 stand in
  // for F1..F10.
  if (c >= '1' && c <= '9') return Scan(2, static_cast<std::uint8_t>(scan::kF1 + (c - '1')));
  if (c == '0') return Scan(2, static_cast<std::uint8_t>(scan::kF1 + 9));
  if (c == '-') return Scan(2, scan::kAltMinus);
  if (c == '=') return Scan(2, scan::kAltEquals);
  if (c >= 0x80) {
    // Alt with a character outside ASCII: dropped with it.
    const Utf8 u = MeasureUtf8(b.subspan(1));
    if (u.status == Utf8::kIncomplete) return final ? Ignored(n) : NeedMore();
    return Ignored(1 + u.len);
  }
  return Ignored(2);  // Alt with punctuation or a control key: no code
}

}  // namespace

DecodeResult DecodeInput(std::span<const std::uint8_t> bytes, bool final) {
  if (bytes.empty()) return NeedMore();
  const std::uint8_t c = bytes[0];
  if (c == kEscByte) return DecodeEscape(bytes, final);
  if (c >= 0x20 && c < 0x7F) return Char(1, c);
  if (c >= 0x80) return DropUtf8Char(bytes, final);
  switch (c) {
    case 0: return Ignored(1);  // a key code is never 0
    case 3: return Control(1, InputKind::kInterrupt);
    case 26: return Control(1, InputKind::kSuspend);
    case 8:
    case 0x7F: return Char(1, kBackspace);
    case 9: return Char(1, kTab);
    case 10:
    case 13: return Char(1, kEnter);
    default: return Char(1, c);  // Ctrl+letter: its byte, as an ordinary key
  }
}

}  // namespace kelbo
