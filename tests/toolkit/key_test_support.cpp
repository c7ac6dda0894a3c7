// Key test helpers; terminfo is read through ncurses' setupterm.
#include "tests/toolkit/key_test_support.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include "toolkit/keys.h"

namespace kelbo::testing {

// The table is built once, on the first call, and is looked up before the ranges, so 8, 9 and 13
// print as Backspace, Tab and Enter, not as Ctrl-H, Ctrl-I and Ctrl-M. The number is appended even
// to "?", so two codes without a name still compare as different strings.
std::string KeyName(std::uint8_t c) {
  static const std::map<std::uint8_t, std::string> names = [] {
    std::map<std::uint8_t, std::string> m = {
        {8, "Backspace"},   {9, "Tab"},          {13, "Enter"},       {27, "Esc"},
        {128, "MouseUp"},   {129, "MouseDown"},  {130, "MouseLeft"},  {131, "MouseRight"},
        {132, "RightButton"}, {133, "LeftButton"}, {139, "F11"},      {140, "F12"},
        {141, "Shift-F11"}, {142, "Shift-F12"},  {143, "Shift-Tab/Ctrl-F11"}, {144, "Ctrl-F12"},
        {145, "Alt-F11"},   {146, "Alt-F12"},    {199, "Home"},       {200, "Up"},
        {201, "PgUp"},      {203, "Left"},       {205, "Right"},      {207, "End"},
        {208, "Down"},      {209, "PgDn"},       {210, "Ins"},        {211, "Del"},
        {243, "Ctrl-Left"}, {244, "Ctrl-Right"}, {245, "Ctrl-End"},   {246, "Ctrl-PgDn"},
        {247, "Ctrl-Home"}, {138, "Ctrl-PgUp"},  {136, "Alt--"},      {137, "Alt-="},
    };
    // Four bands of ten that do not overlap: F1 is 187, Shift-F1 212, Ctrl-F1 222 and Alt-F1 232,
    // and F10 ends its band at 196.
    for (int f = 1; f <= 10; ++f) {
      const std::string n = std::to_string(f);
      m[static_cast<std::uint8_t>(186 + f)] = "F" + n;
      m[static_cast<std::uint8_t>(211 + f)] = "Shift-F" + n;
      m[static_cast<std::uint8_t>(221 + f)] = "Ctrl-F" + n;
      m[static_cast<std::uint8_t>(231 + f)] = "Alt-F" + n;
    }
    const std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int firsts[] = {16, 30, 44};
    // A letter's code is its row's first scan code plus its place in the row plus 128: D is 30 + 2
    // + 128 = 160.
    for (int r = 0; r < 3; ++r)
      for (std::size_t i = 0; i < rows[r].size(); ++i)
        m[static_cast<std::uint8_t>(128 + firsts[r] + static_cast<int>(i))] =
            std::string("Alt-") + rows[r][i];
    return m;
  }();
  auto it = names.find(c);
  std::string out;
  if (it != names.end()) {
    out = it->second;
  } else if (c >= 32 && c <= 126) {
    out = std::string("'") + static_cast<char>(c) + "'";
  } else if (c >= 1 && c <= 26) {
    out = std::string("Ctrl-") + static_cast<char>('A' + c - 1);
  } else {
    out = "?";
  }
  return out + "(" + std::to_string(c) + ")";
}

void PrintTo(const KeyList& k, std::ostream* os) {
  *os << "[";
  for (std::size_t i = 0; i < k.codes.size(); ++i) *os << (i ? ", " : "") << KeyName(k.codes[i]);
  *os << "]";
}

KeyList Keys(std::initializer_list<int> codes) {
  KeyList k;
  for (int c : codes) k.codes.push_back(static_cast<std::uint8_t>(c));
  return k;
}

KeyList DecodeAll(std::string_view s) {
  KeyList out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    DecodeResult r = DecodeInput(Bytes(s.substr(pos)), true);
    // A step of zero would loop forever, and one past the end would hide a bad count. Either fails
    // the test, and the codes found so far are returned.
    if (r.consumed == 0 || r.consumed > s.size() - pos) {
      ADD_FAILURE() << "no progress at byte " << pos;
      break;
    }
    pos += r.consumed;
    if (r.event.kind == InputKind::kChar) out.codes.push_back(r.event.value);
    if (r.event.kind == InputKind::kScan) {
      if (auto c = ScanCodeToKeyCode(r.event.value)) out.codes.push_back(*c);
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> ReadTerminfo(const std::string& term,
                                                               const std::vector<std::string>& caps) {
  // The terminal the tests in this binary may have opened stays current.
  TERMINAL* const saved = cur_term;
  int err = 0;
  // With a non-null err, setupterm returns an error for an unknown terminal; with null it would
  // print a message and exit the test program.
  if (setupterm(term.c_str(), STDERR_FILENO, &err) != OK) {
    set_curterm(saved);
    return std::nullopt;
  }
  std::map<std::string, std::string> out;
  for (const std::string& cap : caps) {
    const char* s = tigetstr(cap.c_str());
    // tigetstr gives null for an absent string and -1 for a name that is not a string capability.
    // The map copies the text, which must happen before the terminal is deleted below.
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out[cap] = s;
  }
  // Restoring first hands back the entry loaded here, so the one deleted is no longer current.
  TERMINAL* const mine = set_curterm(saved);
  del_curterm(mine);
  return out;
}

}  // namespace kelbo::testing
