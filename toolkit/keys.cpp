// The key queue, the mouse state and every wait, fed by the key decoder.
#include "toolkit/keys.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "toolkit/platform.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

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
// The input layer: bytes read from the terminal, the key queue and the mouse.

namespace {

constexpr std::int64_t kButtonRepeatUs = 200'000;
constexpr std::size_t kInputCap = 1024;  // more than the decoder's longest sequence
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
  std::int64_t esc_window_us = std::int64_t{kDefaultEscDelayMs} * 1000;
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
    const std::int64_t left = In.pending_since + In.esc_window_us - now;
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
    if (now - In.pending_since >= In.esc_window_us) DecodeBuffer(true);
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
  Pump(0);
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

void ResetInput() {
  In = InputState{};
  In.esc_window_us = std::int64_t{EscDelayFromText(std::getenv("ESCDELAY"))} * 1000;
}

unsigned EscDelayFromText(const char* text) {
  return SettingFromText(text, kDefaultEscDelayMs, kMaxEscDelayMs);
}

unsigned EscDelayMs() { return static_cast<unsigned>(In.esc_window_us / 1000); }

}  // namespace kelbo
