// Keyboard, mouse and time: terminal bytes decoded into key events, the
// KeyCode rule, the key queue and every wait of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelbo {

// Key codes the program reacts to.
namespace key {
constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
constexpr std::uint8_t kF1 = 187, kF2 = 188, kF3 = 189, kF4 = 190, kF5 = 191, kF7 = 193,
                       kF8 = 194, kF9 = 195, kF10 = 196;
constexpr std::uint8_t kHome = 199, kUp = 200, kLeft = 203, kRight = 205, kEnd = 207,
                       kDown = 208, kIns = 210, kDel = 211, kAltD = 160;
constexpr std::uint8_t kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131,
                       kMouseRightButton = 132, kMouseLeftButton = 133;
}  // namespace key

// PC scan codes of the extended keys a terminal can send.
namespace scan {
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kF11 = 133, kF12 = 134;
constexpr std::uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;  // ..F10: +9
constexpr std::uint8_t kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;  // F12: +1
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                       kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                       kCtrlHome = 119, kCtrlPgUp = 132;
constexpr std::uint8_t kShiftTab = 15, kAltEsc = 1;
}  // namespace scan

// The KeyCode of an extended key's scan code, or nothing when the scan code
// is dropped (the next key is read instead).
std::optional<std::uint8_t> ScanCodeToKeyCode(std::uint8_t scan_code);

// One thing decoded from the terminal's input.
enum class InputKind : std::uint8_t {
  kChar,       // an ordinary key: value is its character (1..255)
  kScan,       // an extended key: value is its PC scan code
  kMouse,      // a mouse report: see the mouse fields
  kInterrupt,  // Ctrl-C
  kSuspend,    // Ctrl-Z
  kIgnored,    // bytes consumed that make no key (unknown sequences, stray bytes)
};

enum class MouseButton : std::uint8_t { kNone, kLeft, kMiddle, kRight, kWheelUp, kWheelDown };

struct InputEvent {
  InputKind kind = InputKind::kIgnored;
  std::uint8_t value = 0;
  MouseButton button = MouseButton::kNone;  // kNone: motion, or a release naming no button
  bool press = false;                       // a press (true) or a release/motion (false)
  bool motion = false;                      // the pointer moved (a motion report)
  std::int16_t col = 0, row = 0;            // pointer cell, from 1
};

struct DecodeResult {
  std::size_t consumed = 0;  // 0: the bytes are the start of a sequence; more are needed
  InputEvent event;
};

// Decodes the first event in bytes. With final set, an incomplete sequence is
// decoded as far as it goes (a lone Esc is the Esc key). Pure: no state.
DecodeResult DecodeInput(std::span<const std::uint8_t> bytes, bool final);

// Waits for the next key or mouse action and returns its KeyCode; never 0.
std::uint8_t GetKeyCode();
// Waits for the next keyboard key and consumes it whole; returns its KeyCode.
// Mouse actions before and during the wait are dropped. The key reader of
// WaitKey and WarningBox.
std::uint8_t ReadKey();
// True when a key waits; mouse actions do not count. Takes no key. Cheap: it
// looks at the terminal at most once a millisecond.
bool KeyWaiting();
// Pauses up to (ms div 100 - 1) x 100 ms; a key ends it early and is consumed.
void WaitOrKey(std::int16_t ms);

// Speaker and time.
void Sound(unsigned hz);
void NoSound();
// Waits ms milliseconds by the program's clock; keys typed meanwhile stay queued.
void Delay(unsigned ms);
// Waits until the clock reaches deadline_us or a key arrives; returns KeyWaiting().
bool WaitForKeyUntil(std::int64_t deadline_us);

// Drops every queued key and mouse action (type-ahead).
void FlushKeys();
// Empties the queue and mouse state; called by InitToolkit.
void ResetInput();

}  // namespace kelbo
