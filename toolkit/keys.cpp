#include "toolkit/keys.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "toolkit/cp437.h"
#include "toolkit/platform.h"
#include "toolkit/screen.h"

namespace kelbo {

std::optional<std::uint8_t> ScanCodeToKeyCode(std::uint8_t s) {
  const bool shifted = (s >= 15 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||
                       (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 || s == 77 ||
                       (s >= 79 && s <= 127);
  if (shifted) return static_cast<std::uint8_t>((128u + s) & 0xFFu);
  if (s >= 128 && s <= 140) return static_cast<std::uint8_t>(s + 6u);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Decoder

namespace {

constexpr std::uint8_t kEscByte = 0x1B;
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

// Alt+letter scan codes, 'A'..'Z'.
constexpr std::uint8_t kAltLetter[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

// Keys that come with an xterm modifier parameter.
enum class NavKey : std::uint8_t { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
struct NavCodes {
  std::uint8_t plain, ctrl, alt;
};
// PC scan codes: plain, with Ctrl, with Alt (Shift leaves them as they are).
constexpr NavCodes kNav[] = {
    {71, 119, 151},  // Home
    {72, 141, 152},  // Up
    {73, 132, 153},  // PgUp
    {75, 115, 155},  // Left
    {77, 116, 157},  // Right
    {79, 117, 159},  // End
    {80, 145, 160},  // Down
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
};

enum class Mod : std::uint8_t { kPlain, kShift, kAlt, kCtrl, kOther };

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Mod ModFromParam(int p) {
  switch (p) {
    case 0:
    case 1: return Mod::kPlain;
    case 2: return Mod::kShift;
    case 3: return Mod::kAlt;
    case 5: return Mod::kCtrl;
    default: return Mod::kOther;
  }
}

DecodeResult NavKeyResult(std::size_t n, NavKey k, Mod m) {
  const NavCodes& c = kNav[static_cast<int>(k)];
  switch (m) {
    case Mod::kPlain:
    case Mod::kShift: return Scan(n, c.plain);
    case Mod::kCtrl: return Scan(n, c.ctrl);
    case Mod::kAlt: return Scan(n, c.alt);
    case Mod::kOther: break;
  }
  return Ignored(n);
}

// Function key f = 1..12.
DecodeResult FunctionKey(std::size_t n, int f, Mod m) {
  if (f >= 1 && f <= 10) {
    const auto i = static_cast<std::uint8_t>(f - 1);
    switch (m) {
      case Mod::kPlain: return Scan(n, static_cast<std::uint8_t>(scan::kF1 + i));
      case Mod::kShift: return Scan(n, static_cast<std::uint8_t>(scan::kShiftF1 + i));
      case Mod::kCtrl: return Scan(n, static_cast<std::uint8_t>(scan::kCtrlF1 + i));
      case Mod::kAlt: return Scan(n, static_cast<std::uint8_t>(scan::kAltF1 + i));
      case Mod::kOther: break;
    }
  } else if (f == 11 || f == 12) {
    const auto i = static_cast<std::uint8_t>(f - 11);
    switch (m) {
      case Mod::kPlain: return Scan(n, static_cast<std::uint8_t>(scan::kF11 + i));
      case Mod::kShift: return Scan(n, static_cast<std::uint8_t>(scan::kShiftF11 + i));
      case Mod::kCtrl: return Scan(n, static_cast<std::uint8_t>(scan::kCtrlF11 + i));
      case Mod::kAlt: return Scan(n, static_cast<std::uint8_t>(scan::kAltF11 + i));
      case Mod::kOther: break;
    }
  }
  return Ignored(n);
}

struct Utf8 {
  enum Status : std::uint8_t { kOk, kInvalid, kIncomplete } status;
  std::size_t len;  // bytes that belong to it (for kInvalid: the ill-formed part)
  char32_t cp;
};

// b[0] >= 0x80.
Utf8 DecodeUtf8(std::span<const std::uint8_t> b) {
  const std::uint8_t lead = b[0];
  if (lead < 0xC2 || lead > 0xF4) return {Utf8::kInvalid, 1, 0};
  const std::size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t cp = lead & (0x7Fu >> need);
  for (std::size_t k = 1; k < need; ++k) {
    if (k >= b.size()) return {Utf8::kIncomplete, k, 0};
    const std::uint8_t c = b[k];
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (k == 1) {
      // Overlong forms, surrogates and values past U+10FFFF.
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    if (c < lo || c > hi) return {Utf8::kInvalid, k, 0};
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return {Utf8::kOk, need, cp};
}

// The code page byte (128..255) showing cp, or 0. Lower bytes are left out on
// purpose: a typed arrow glyph must not become Esc or Enter.
std::uint8_t TypedCp437(char32_t cp) {
  const int b = Cp437FromUnicode(cp);
  return b >= 128 ? static_cast<std::uint8_t>(b) : 0;
}

DecodeResult DecodeUtf8Char(std::span<const std::uint8_t> b, bool final) {
  const Utf8 u = DecodeUtf8(b);
  if (u.status == Utf8::kIncomplete) return final ? Ignored(b.size()) : NeedMore();
  if (u.status == Utf8::kInvalid) return Ignored(u.len);
  const std::uint8_t c = TypedCp437(u.cp);
  return c != 0 ? Char(u.len, c) : Ignored(u.len);
}

// Numeric parameters of a control sequence, saturated; missing ones are 0.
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
  bool sub = false;  // inside a ':' sub-parameter, which no key here needs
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

// After "ESC [".
DecodeResult DecodeCsi(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  if (n == 2) return final ? Ignored(2) : NeedMore();

  // The Linux console's F1..F5: ESC [ [ A..E.
  if (b[2] == '[') {
    if (n == 3) return final ? Ignored(3) : NeedMore();
    const std::uint8_t c = b[3];
    if (c >= 'A' && c <= 'E') return FunctionKey(4, c - 'A' + 1, Mod::kPlain);
    return c >= 0x20 && c <= 0x7E ? Ignored(4) : Ignored(3);
  }

  // X10 mouse: ESC [ M and three raw bytes.
  if (b[2] == 'M') {
    if (n < 6) return final ? Ignored(n) : NeedMore();
    if (b[3] < 32 || b[4] < 32 || b[5] < 32) return Ignored(6);
    const int cb = b[3] - 32;
    return Mouse(6, cb, b[4] - 32, b[5] - 32, false);
  }

  std::size_t j = 2;
  std::uint8_t marker = 0;
  if (b[j] >= '<' && b[j] <= '?') marker = b[j++];
  const std::size_t params_begin = j;
  // Parameter and intermediate bytes; ParseParams refuses the odd orders.
  // rxvt ends its Shift+function keys with '$', otherwise an intermediate byte.
  while (j < n && j < kMaxSequence && b[j] >= 0x20 && b[j] <= 0x3F && !(b[j] == '$' && marker == 0))
    ++j;
  if (j == kMaxSequence) return Ignored(kMaxSequence);
  if (j >= n) return final ? Ignored(n) : NeedMore();
  const std::uint8_t fin = b[j];
  // A byte that cannot end the sequence ends it unfinished; it starts anew.
  if ((fin < 0x40 || fin > 0x7E) && fin != '$') return Ignored(j);
  const std::size_t len = j + 1;

  const Params p = ParseParams(b.subspan(params_begin, j - params_begin));
  if (!p.ok) return Ignored(len);

  if (marker == '<') {
    if ((fin == 'M' || fin == 'm') && p.count == 3) return Mouse(len, p.v[0], p.v[1], p.v[2], fin == 'm');
    return Ignored(len);
  }
  if (marker != 0) return Ignored(len);

  const Mod mod = ModFromParam(p.count >= 2 ? p.v[1] : 1);
  const bool first_is_one = p.v[0] <= 1;  // "ESC [ 1 ; 5 A" or plain "ESC [ A"
  switch (fin) {
    case 'A': return first_is_one ? NavKeyResult(len, NavKey::kUp, mod) : Ignored(len);
    case 'B': return first_is_one ? NavKeyResult(len, NavKey::kDown, mod) : Ignored(len);
    case 'C': return first_is_one ? NavKeyResult(len, NavKey::kRight, mod) : Ignored(len);
    case 'D': return first_is_one ? NavKeyResult(len, NavKey::kLeft, mod) : Ignored(len);
    case 'H': return first_is_one ? NavKeyResult(len, NavKey::kHome, mod) : Ignored(len);
    case 'F': return first_is_one ? NavKeyResult(len, NavKey::kEnd, mod) : Ignored(len);
    // rxvt's Shift+arrows.
    case 'a': return p.count == 0 ? NavKeyResult(len, NavKey::kUp, Mod::kShift) : Ignored(len);
    case 'b': return p.count == 0 ? NavKeyResult(len, NavKey::kDown, Mod::kShift) : Ignored(len);
    case 'c': return p.count == 0 ? NavKeyResult(len, NavKey::kRight, Mod::kShift) : Ignored(len);
    case 'd': return p.count == 0 ? NavKeyResult(len, NavKey::kLeft, Mod::kShift) : Ignored(len);
    // F1..F4 with a modifier; a cursor report ("ESC [ row ; col R") is dropped.
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return first_is_one ? FunctionKey(len, fin - 'P' + 1, mod) : Ignored(len);
    case 'Z': return p.count == 0 ? Scan(len, scan::kShiftTab) : Ignored(len);
    case '~':
    case '$':
    case '^':
    case '@': break;
    default: return Ignored(len);
  }

  // "ESC [ n ~" with an optional modifier; rxvt puts Shift and Ctrl in the
  // final byte instead.
  int bits = p.count >= 2 && p.v[1] >= 1 ? p.v[1] - 1 : 0;
  if (fin == '$') bits |= 1;
  if (fin == '^') bits |= 4;
  if (fin == '@') bits |= 5;
  const int num = p.v[0];
  NavKey nav{};
  bool is_nav = true;
  int f = 0;
  switch (num) {
    case 1:
    case 7: nav = NavKey::kHome; break;
    case 2: nav = NavKey::kIns; break;
    case 3: nav = NavKey::kDel; break;
    case 4:
    case 8: nav = NavKey::kEnd; break;
    case 5: nav = NavKey::kPgUp; break;
    case 6: nav = NavKey::kPgDn; break;
    default: is_nav = false; break;
  }
  if (!is_nav) {
    // F1..F12, then the Linux console's and rxvt's Shift+F3..F10.
    static constexpr int kFKeys[][2] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {17, 6},
                                        {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
    static constexpr int kShiftFKeys[][2] = {{25, 3}, {26, 4}, {28, 5}, {29, 6},
                                             {31, 7}, {32, 8}, {33, 9}, {34, 10}};
    for (const auto& k : kFKeys) {
      if (k[0] == num) f = k[1];
    }
    for (const auto& k : kShiftFKeys) {
      if (k[0] == num) {
        f = k[1];
        bits |= 1;
      }
    }
    if (f == 0) return Ignored(len);
  }
  const Mod m = bits > 7 ? Mod::kOther : ModFromParam(bits + 1);
  return is_nav ? NavKeyResult(len, nav, m) : FunctionKey(len, f, m);
}

// After "ESC O".
DecodeResult DecodeSs3(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  std::size_t j = 2;
  int mod = 0;
  while (j < n && j < 8 && b[j] >= '0' && b[j] <= '9') mod = mod * 10 + (b[j++] - '0');
  if (j >= n) {
    if (!final) return NeedMore();
    return j == 2 ? Scan(2, kAltLetter['O' - 'A']) : Ignored(n);
  }
  const std::uint8_t c = b[j];
  if (c < 0x40 || c > 0x7E) return j == 2 ? Scan(2, kAltLetter['O' - 'A']) : Ignored(j);
  const std::size_t len = j + 1;
  const Mod m = ModFromParam(mod);
  switch (c) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FunctionKey(len, c - 'P' + 1, m);
    case 'A': return NavKeyResult(len, NavKey::kUp, m);
    case 'B': return NavKeyResult(len, NavKey::kDown, m);
    case 'C': return NavKeyResult(len, NavKey::kRight, m);
    case 'D': return NavKeyResult(len, NavKey::kLeft, m);
    case 'H': return NavKeyResult(len, NavKey::kHome, m);
    case 'F': return NavKeyResult(len, NavKey::kEnd, m);
    // rxvt's Ctrl+arrows.
    case 'a': return NavKeyResult(len, NavKey::kUp, Mod::kCtrl);
    case 'b': return NavKeyResult(len, NavKey::kDown, Mod::kCtrl);
    case 'c': return NavKeyResult(len, NavKey::kRight, Mod::kCtrl);
    case 'd': return NavKeyResult(len, NavKey::kLeft, Mod::kCtrl);
    // The keypad in application mode.
    case 'M': return Char(len, key::kEnter);
    case 'X': return Char(len, '=');
    default: break;
  }
  if (c >= 'j' && c <= 'y') return Char(len, static_cast<std::uint8_t>("*+,-./0123456789"[c - 'j']));
  return Ignored(len);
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

DecodeResult DecodeEscape(std::span<const std::uint8_t> b, bool final) {
  const std::size_t n = b.size();
  if (n == 1) return final ? Char(1, key::kEsc) : NeedMore();
  const std::uint8_t c = b[1];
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
    case kEscByte:
      // Alt+Esc, or an Alt-prefixed sequence whose key is taken as it is.
      if (n == 2) return final ? Scan(2, scan::kAltEsc) : NeedMore();
      if (b[2] == '[' || b[2] == 'O') return Ignored(1);
      return Scan(2, scan::kAltEsc);
    case 3:
    case 26:
      // Ctrl-C and Ctrl-Z keep their meaning after a lone Esc.
      return Char(1, key::kEsc);
    default: break;
  }
  if (c >= 'a' && c <= 'z') return Scan(2, kAltLetter[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Scan(2, kAltLetter[c - 'A']);
  // Desktop terminals keep F1 and F10 for themselves: Alt+1..Alt+0 stand in
  // for F1..F10.
  if (c >= '1' && c <= '9') return Scan(2, static_cast<std::uint8_t>(scan::kF1 + (c - '1')));
  if (c == '0') return Scan(2, static_cast<std::uint8_t>(scan::kF1 + 9));
  if (c == '-') return Scan(2, 130);
  if (c == '=') return Scan(2, 131);
  if (c >= 0x80) {
    // Alt with a non-ASCII character: dropped with it.
    const Utf8 u = DecodeUtf8(b.subspan(1));
    if (u.status == Utf8::kIncomplete) return final ? Ignored(n) : NeedMore();
    return Ignored(1 + u.len);
  }
  return Ignored(2);
}

}  // namespace

DecodeResult DecodeInput(std::span<const std::uint8_t> bytes, bool final) {
  if (bytes.empty()) return NeedMore();
  const std::uint8_t c = bytes[0];
  if (c == kEscByte) return DecodeEscape(bytes, final);
  if (c >= 0x20 && c < 0x7F) return Char(1, c);
  if (c >= 0x80) return DecodeUtf8Char(bytes, final);
  switch (c) {
    case 3: return Control(1, InputKind::kInterrupt);
    case 26: return Control(1, InputKind::kSuspend);
    case 8:
    case 0x7F: return Char(1, key::kBackspace);
    case 9: return Char(1, key::kTab);
    case 10:
    case 13: return Char(1, key::kEnter);
    default: return Ignored(1);
  }
}

// ---------------------------------------------------------------------------
// The input layer: bytes read from the terminal, the key queue and the mouse.

namespace {

// A lone Esc is told from the start of a sequence by this much quiet.
constexpr std::int64_t kEscWaitUs = 25'000;
// KeyWaiting looks at the terminal at most this often.
constexpr std::int64_t kPollIntervalUs = 1'000;
constexpr std::int64_t kButtonRepeatUs = 200'000;
constexpr std::size_t kInputCap = 1024;  // more than kMaxSequence
constexpr std::size_t kQueueCap = 64;
constexpr std::int16_t kRestCol = 40, kRestRow = 13;

struct MouseState {
  bool left = false, right = false;         // presses not yet turned into codes
  bool wheel_up = false, wheel_down = false;
  bool pointer_known = false;
  std::int16_t col = kRestCol, row = kRestRow;          // pointer cell
  std::int16_t ref_col = kRestCol, ref_row = kRestRow;  // where the last code was made
};

struct InputState {
  std::array<std::uint8_t, kInputCap> buf{};
  std::size_t len = 0;
  std::int64_t pending_since = -1;  // when the unfinished tail of buf last grew
  std::array<std::uint8_t, kQueueCap> queue{};
  std::size_t head = 0, count = 0;
  MouseState mouse;
  std::int64_t last_look_us = 0;
};

InputState In;

std::int64_t NowUs() {
  Clock* c = CurrentPlatform().clock;
  return c ? c->NowUs() : 0;
}

void PushKey(std::uint8_t code) {
  if (In.count == kQueueCap) return;  // a flood is dropped
  In.queue[(In.head + In.count) % kQueueCap] = code;
  ++In.count;
}

std::uint8_t PopKey() {
  const std::uint8_t c = In.queue[In.head];
  In.head = (In.head + 1) % kQueueCap;
  --In.count;
  return c;
}

void ClearMouse() {
  MouseState& m = In.mouse;
  m.left = m.right = m.wheel_up = m.wheel_down = false;
  m.ref_col = m.col;
  m.ref_row = m.row;
}

void OnMouse(const InputEvent& e) {
  MouseState& m = In.mouse;
  // Only motion moves the pointer: a click where motion is not reported
  // must stay a click, not become a jump of the pointer.
  if (e.motion) {
    m.col = e.col;
    m.row = e.row;
    if (!m.pointer_known) {
      m.pointer_known = true;
      m.ref_col = e.col;
      m.ref_row = e.row;
    }
  }
  if (!e.press) return;
  switch (e.button) {
    case MouseButton::kLeft: m.left = true; break;
    case MouseButton::kRight: m.right = true; break;
    case MouseButton::kWheelUp: m.wheel_up = true; break;
    case MouseButton::kWheelDown: m.wheel_down = true; break;
    default: break;
  }
}

void OnEvent(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::kChar:
      if (e.value != 0) PushKey(e.value);
      break;
    case InputKind::kScan:
      if (auto code = ScanCodeToKeyCode(e.value)) PushKey(*code);
      break;
    case InputKind::kMouse: OnMouse(e); break;
    case InputKind::kInterrupt: Halt(255);
    case InputKind::kSuspend:
      if (Terminal* t = CurrentPlatform().terminal) t->Suspend();
      break;
    case InputKind::kIgnored: break;
  }
}

// Decodes what buf holds; an unfinished tail stays unless final.
void DecodeBuffer(bool final) {
  std::size_t pos = 0;
  while (pos < In.len) {
    const DecodeResult r =
        DecodeInput(std::span<const std::uint8_t>(In.buf.data() + pos, In.len - pos), final);
    if (r.consumed == 0) break;
    pos += std::min(r.consumed, In.len - pos);
    // The bytes leave the buffer before the event acts, since it may end the program.
    if (r.event.kind == InputKind::kInterrupt || r.event.kind == InputKind::kSuspend) {
      std::memmove(In.buf.data(), In.buf.data() + pos, In.len - pos);
      In.len -= pos;
      pos = 0;
    }
    OnEvent(r.event);
  }
  std::memmove(In.buf.data(), In.buf.data() + pos, In.len - pos);
  In.len -= pos;
  if (In.len == 0) In.pending_since = -1;
}

void OnEnd(InputEnd end) {
  switch (end) {
    case InputEnd::kNone: return;
    case InputEnd::kHangup:
    case InputEnd::kHangupSig: Halt(129);
    case InputEnd::kInterrupt: Halt(255);
    case InputEnd::kTerminate: Halt(143);
  }
}

// Reads once from the terminal, waiting up to timeout_us (negative: no
// limit), and turns everything complete into keys and mouse state.
void Pump(std::int64_t timeout_us) {
  Terminal* t = CurrentPlatform().terminal;
  if (!t) {
    if (timeout_us < 0) Halt(129);  // nothing can ever arrive
    return;
  }
  std::int64_t now = NowUs();
  if (In.len > 0 && In.pending_since >= 0) {
    const std::int64_t left = In.pending_since + kEscWaitUs - now;
    if (left <= 0) {
      DecodeBuffer(true);
      timeout_us = 0;  // the tail may have made a key
    } else if (timeout_us < 0 || timeout_us > left) {
      timeout_us = left;
    }
  }
  ReadResult r;
  if (In.len < kInputCap) r = t->Read(In.buf.data() + In.len, kInputCap - In.len, timeout_us);
  const std::size_t got = std::min(r.count, kInputCap - In.len);
  if (got > 0) {
    In.len += got;
    In.pending_since = -1;
  }
  DecodeBuffer(false);
  now = NowUs();
  if (In.len > 0) {
    if (In.pending_since < 0) In.pending_since = now;
    if (now - In.pending_since >= kEscWaitUs) DecodeBuffer(true);
  }
  OnEnd(r.end);
}

// Waits by the clock until deadline_us, pumping input; stops early when a key
// is queued if stop_on_key.
void WaitUntil(std::int64_t deadline_us, bool stop_on_key) {
  if (!CurrentPlatform().terminal || !CurrentPlatform().clock) return;
  for (;;) {
    if (stop_on_key && In.count > 0) return;
    const std::int64_t now = NowUs();
    if (now >= deadline_us) return;
    Pump(deadline_us - now);
  }
}

// The mouse part of one poll: a code, or 0.
std::uint8_t PollMouse() {
  MouseState& m = In.mouse;
  std::uint8_t code = 0;
  enum { kNoSource, kLeftButton, kRightButton, kWheelUp, kWheelDown, kPointer } source = kNoSource;
  if (m.left && m.right) {
    m.left = m.right = false;  // both together give nothing
  } else if (m.left) {
    code = key::kMouseLeftButton;
    source = kLeftButton;
  } else if (m.right) {
    code = key::kMouseRightButton;
    source = kRightButton;
  }
  if (m.wheel_up) {
    code = key::kMouseUp;
    source = kWheelUp;
  } else if (m.wheel_down) {
    code = key::kMouseDown;
    source = kWheelDown;
  }
  const int dc = m.col - m.ref_col, dr = m.row - m.ref_row;
  // In this order, each replacing the one before.
  std::uint8_t move = 0;
  if (dr >= 2) move = key::kMouseDown;
  if (dr <= -2) move = key::kMouseUp;
  if (dc >= 2) move = key::kMouseRight;
  if (dc <= -2) move = key::kMouseLeft;
  if (move != 0) {
    code = move;
    source = kPointer;
  }

  // Only the source of the code is used up; a press under a movement waits
  // for the next poll.
  switch (source) {
    case kNoSource: break;
    case kLeftButton:
    case kRightButton:
      // Holding or bouncing the button must not repeat it at once.
      WaitUntil(NowUs() + kButtonRepeatUs, false);
      (source == kLeftButton ? m.left : m.right) = false;
      break;
    case kWheelUp: m.wheel_up = false; break;
    case kWheelDown: m.wheel_down = false; break;
    case kPointer:
      m.ref_col = m.col;
      m.ref_row = m.row;
      break;
  }
  return code;
}

}  // namespace

std::uint8_t GetKeyCode() {
  PresentScreen(true);
  Pump(0);
  // A terminal cannot put the pointer back on the rest cell: measure from
  // where it is now.
  In.mouse.ref_col = In.mouse.col;
  In.mouse.ref_row = In.mouse.row;
  for (;;) {
    if (const std::uint8_t code = PollMouse()) return code;
    if (In.count > 0) return PopKey();
    Pump(-1);
  }
}

std::uint8_t ReadKey() {
  PresentScreen(true);
  for (;;) {
    ClearMouse();
    if (In.count > 0) return PopKey();
    Pump(-1);
  }
}

bool KeyWaiting() {
  // Looks even with keys queued, so that Ctrl-C is seen without delay. Runs
  // once a simulated week: the coarse clock is plenty to space the looks.
  Clock* c = CurrentPlatform().clock;
  const std::int64_t now = c ? c->CoarseNowUs() : 0;
  if (now - In.last_look_us >= kPollIntervalUs || now < In.last_look_us) {
    In.last_look_us = now;
    Pump(0);
  }
  return In.count > 0;
}

void WaitOrKey(std::int16_t ms) {
  PresentScreen(true);
  const int steps = ms / 100;
  const std::int64_t start = NowUs();
  for (int step = 1; step <= steps - 1; ++step) {
    WaitUntil(start + std::int64_t{step} * 100'000, true);
    if (KeyWaiting()) {
      GetKeyCode();
      return;
    }
  }
}

void Sound(unsigned hz) {
  if (Speaker* s = CurrentPlatform().speaker) s->ToneOn(hz);
}

void NoSound() {
  if (Speaker* s = CurrentPlatform().speaker) s->ToneOff();
}

void Delay(unsigned ms) {
  PresentScreen(true);
  WaitUntil(NowUs() + std::int64_t{ms} * 1000, false);
}

bool WaitForKeyUntil(std::int64_t deadline_us) {
  WaitUntil(deadline_us, true);
  return KeyWaiting();
}

void FlushKeys() {
  Pump(0);
  In.head = In.count = 0;
  ClearMouse();
}

void ResetInput() { In = InputState{}; }

}  // namespace kelbo
