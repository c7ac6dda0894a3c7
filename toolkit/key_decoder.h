// The pure key decoder: terminal bytes into key, mouse and control events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbo {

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
constexpr std::uint8_t kAltMinus = 130, kAltEquals = 131;
}  // namespace scan

// One thing decoded from the terminal's input.
enum class InputKind : std::uint8_t {
  kChar,       // an ordinary key: value is its character (1..126)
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

// Decodes the first event in bytes. With final set (the Esc window has passed
// in quiet, or nothing more comes), an incomplete sequence is decoded as far
// as it goes: a lone Esc is the Esc key. Depends only on the bytes and the key
// tables.
DecodeResult DecodeInput(std::span<const std::uint8_t> bytes, bool final);

// Looks up a terminfo string capability of the running terminal by name;
// nullptr when the terminal has none.
using TerminfoLookup = const char* (*)(const char* capability);

// Adds the running terminal's key strings (kf1..kf12, the cursor and editing
// keys, Shift-Tab and their modified forms) to the key tables. A sequence the
// tables already know keeps its meaning. nullptr leaves the tables alone
// again. Called once the terminal is set up.
void UseTerminalKeys(TerminfoLookup lookup);

}  // namespace kelbo
