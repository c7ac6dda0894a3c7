// Keyboard, mouse and time: the KeyCode rule, the key queue and mouse state
// fed by the key decoder, and every wait of the program.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/key_decoder.h"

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

// The KeyCode of an extended key's scan code, or nothing when the scan code
// is dropped (the next key is read instead).
std::optional<std::uint8_t> ScanCodeToKeyCode(std::uint8_t scan_code);

// Waits for the next key or mouse action and returns its KeyCode; never 0.
std::uint8_t GetKeyCode();
// Waits for the next keyboard key and consumes it whole; returns its KeyCode.
// Mouse actions before and during the wait are dropped. The key reader of
// WaitKey and WarningBox.
std::uint8_t ReadKey();
// True when a key waits; mouse actions do not count. Takes no key. Looks at
// the terminal first, so that Ctrl-C is seen even with keys queued.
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
// Empties the queue and mouse state and takes the Esc window from the
// ESCDELAY environment variable: the keys module's part of ResetToolkit.
void ResetInput();

// The quiet after an Esc that makes it the Esc key rather than the start of
// a sequence, in milliseconds: long enough for a sequence split by a slow
// link, short enough that Esc still answers at once.
inline constexpr unsigned kDefaultEscDelayMs = 150;
inline constexpr unsigned kMaxEscDelayMs = 10'000;
// ESCDELAY's text as milliseconds: decimal digits only, capped at
// kMaxEscDelayMs; nullptr, empty or anything else gives the default.
unsigned EscDelayFromText(const char* text);
// The Esc window in force.
unsigned EscDelayMs();

}  // namespace kelbo
