// Key tables as the decoder sees them: keys, their PC scan codes, the lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelbo::keytable {

enum class TermKey : std::uint8_t {
  kNone,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kBegin,    // the keypad's middle key
  kBackTab,  // Shift-Tab
  kChar,     // a keypad key that types a character
};

// xterm's modifier bits; its modifier parameter is 1 + these.
namespace mod {
constexpr std::uint8_t kShift = 1, kAlt = 2, kCtrl = 4;
}

struct KeyDef {
  TermKey key = TermKey::kNone;
  std::uint8_t mods = 0;
  std::uint8_t ch = 0;  // kChar: what it types
  friend bool operator==(const KeyDef&, const KeyDef&) = default;
};

// The PC scan code of a key with its modifiers; nothing when the PC keyboard
// has no code for that combination (and for kChar).
std::optional<std::uint8_t> ScanOf(KeyDef k);

struct Match {
  enum Kind : std::uint8_t {
    kNone,      // the bytes start no row
    kKey,       // the first len bytes are a row
    kNeedMore,  // the bytes are a row's beginning; more may come
  } kind = kNone;
  std::size_t len = 0;
  KeyDef def;
};

// The longest row the bytes start with. Unless final, bytes that could still
// grow into a longer row wait for more.
Match FindKey(std::span<const std::uint8_t> bytes, bool final);

// Rows of the built-in tables that another row contradicts or cuts short
// (the same sequence with another key, or one row a prefix of another), as
// the build met them. Empty for a well-kept table.
const std::vector<std::string>& TableConflicts();

}  // namespace kelbo::keytable
