// Key test helpers: key codes by name, whole-string decoding, terminfo key strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelbo::testing {

// "F1(187)", "'a'(97)", "Ctrl-A(1)".
std::string KeyName(std::uint8_t code);

struct KeyList {
  std::vector<std::uint8_t> codes;
  friend bool operator==(const KeyList&, const KeyList&) = default;
};
void PrintTo(const KeyList& k, std::ostream* os);
KeyList Keys(std::initializer_list<int> codes);

inline std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The KeyCodes the bytes decode to with nothing more to come, the scan-code
// rule applied; mouse and control events make none.
KeyList DecodeAll(std::string_view s);

// The string capabilities asked for, from the terminfo entry of term; nothing
// when the machine has no such entry. A capability the entry lacks is absent
// from the map.
std::optional<std::map<std::string, std::string>> ReadTerminfo(const std::string& term,
                                                               const std::vector<std::string>& caps);

}  // namespace kelbo::testing
