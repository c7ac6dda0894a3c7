// The key sequences of each terminal family, built once into a trie.
#include "toolkit/key_table.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "toolkit/key_decoder.h"

namespace kelbo::keytable {

namespace {

using K = TermKey;

struct Row {
  std::string_view seq;  // '*' stands for xterm's modifier digit, 2..8
  KeyDef def;
};

constexpr KeyDef Key(K k, std::uint8_t mods = 0) { return {k, mods, 0}; }
constexpr KeyDef Types(std::uint8_t ch) { return {K::kChar, 0, ch}; }

constexpr std::uint8_t kShift = mod::kShift, kCtrl = mod::kCtrl;

// xterm (and the terminals that follow it: VTE, konsole, alacritty, kitty,
// foot, st after smkx; tmux and screen pass the same on). Cursor keys in
// normal and application mode, the modifier parameter on every key, and the
// older forms ESC O 2 P and ESC O 1 ; 2 P of the modified F1..F4.
constexpr Row kXterm[] = {
    {"\x1b[A", Key(K::kUp)},      {"\x1b[B", Key(K::kDown)},   {"\x1b[C", Key(K::kRight)},
    {"\x1b[D", Key(K::kLeft)},    {"\x1b[H", Key(K::kHome)},   {"\x1b[F", Key(K::kEnd)},
    {"\x1b[E", Key(K::kBegin)},
    {"\x1bOA", Key(K::kUp)},      {"\x1bOB", Key(K::kDown)},   {"\x1bOC", Key(K::kRight)},
    {"\x1bOD", Key(K::kLeft)},    {"\x1bOH", Key(K::kHome)},   {"\x1bOF", Key(K::kEnd)},
    {"\x1bOE", Key(K::kBegin)},
    {"\x1b[1;*A", Key(K::kUp)},   {"\x1b[1;*B", Key(K::kDown)}, {"\x1b[1;*C", Key(K::kRight)},
    {"\x1b[1;*D", Key(K::kLeft)}, {"\x1b[1;*H", Key(K::kHome)}, {"\x1b[1;*F", Key(K::kEnd)},
    {"\x1b[1;*E", Key(K::kBegin)},
    {"\x1bO*A", Key(K::kUp)},     {"\x1bO*B", Key(K::kDown)},  {"\x1bO*C", Key(K::kRight)},
    {"\x1bO*D", Key(K::kLeft)},   {"\x1bO*H", Key(K::kHome)},  {"\x1bO*F", Key(K::kEnd)},
    {"\x1b[2~", Key(K::kIns)},    {"\x1b[3~", Key(K::kDel)},   {"\x1b[5~", Key(K::kPgUp)},
    {"\x1b[6~", Key(K::kPgDn)},
    {"\x1b[2;*~", Key(K::kIns)},  {"\x1b[3;*~", Key(K::kDel)}, {"\x1b[5;*~", Key(K::kPgUp)},
    {"\x1b[6;*~", Key(K::kPgDn)},
    {"\x1bOP", Key(K::kF1)},      {"\x1bOQ", Key(K::kF2)},     {"\x1bOR", Key(K::kF3)},
    {"\x1bOS", Key(K::kF4)},
    {"\x1b[1;*P", Key(K::kF1)},   {"\x1b[1;*Q", Key(K::kF2)},  {"\x1b[1;*R", Key(K::kF3)},
    {"\x1b[1;*S", Key(K::kF4)},
    {"\x1bO*P", Key(K::kF1)},     {"\x1bO*Q", Key(K::kF2)},    {"\x1bO*R", Key(K::kF3)},
    {"\x1bO*S", Key(K::kF4)},
    {"\x1bO1;*P", Key(K::kF1)},   {"\x1bO1;*Q", Key(K::kF2)},  {"\x1bO1;*R", Key(K::kF3)},
    {"\x1bO1;*S", Key(K::kF4)},
    {"\x1b[15~", Key(K::kF5)},    {"\x1b[17~", Key(K::kF6)},   {"\x1b[18~", Key(K::kF7)},
    {"\x1b[19~", Key(K::kF8)},    {"\x1b[20~", Key(K::kF9)},   {"\x1b[21~", Key(K::kF10)},
    {"\x1b[23~", Key(K::kF11)},   {"\x1b[24~", Key(K::kF12)},
    {"\x1b[15;*~", Key(K::kF5)},  {"\x1b[17;*~", Key(K::kF6)}, {"\x1b[18;*~", Key(K::kF7)},
    {"\x1b[19;*~", Key(K::kF8)},  {"\x1b[20;*~", Key(K::kF9)}, {"\x1b[21;*~", Key(K::kF10)},
    {"\x1b[23;*~", Key(K::kF11)}, {"\x1b[24;*~", Key(K::kF12)},
    {"\x1b[Z", Key(K::kBackTab)},
    // The numeric keypad in application mode (after smkx).
    {"\x1bOM", Types('\r')},      {"\x1bOX", Types('=')},      {"\x1bOj", Types('*')},
    {"\x1bOk", Types('+')},       {"\x1bOl", Types(',')},      {"\x1bOm", Types('-')},
    {"\x1bOn", Types('.')},       {"\x1bOo", Types('/')},      {"\x1bOp", Types('0')},
    {"\x1bOq", Types('1')},       {"\x1bOr", Types('2')},      {"\x1bOs", Types('3')},
    {"\x1bOt", Types('4')},       {"\x1bOu", Types('5')},      {"\x1bOv", Types('6')},
    {"\x1bOw", Types('7')},       {"\x1bOx", Types('8')},      {"\x1bOy", Types('9')},
};

// The VT220 editing keys and F1..F4, as rxvt, the Linux console, st, tmux and
// screen send them (Find and Select stand where Home and End are).
constexpr Row kVt220[] = {
    {"\x1b[1~", Key(K::kHome)}, {"\x1b[4~", Key(K::kEnd)},  {"\x1b[11~", Key(K::kF1)},
    {"\x1b[12~", Key(K::kF2)},  {"\x1b[13~", Key(K::kF3)}, {"\x1b[14~", Key(K::kF4)},
};

// rxvt and rxvt-unicode: Home and End as 7 and 8, Shift, Ctrl and Ctrl+Shift
// in the final byte ($, ^, @) instead of a parameter, Shift+F3..F10 as the
// codes from 25 up (Shift+F1 and F2 send F11 and F12), Shift and Ctrl
// arrows as lower-case finals.
constexpr std::pair<int, K> kRxvtCodes[] = {
    {2, K::kIns},  {3, K::kDel},  {5, K::kPgUp}, {6, K::kPgDn}, {7, K::kHome}, {8, K::kEnd},
    {11, K::kF1},  {12, K::kF2},  {13, K::kF3},  {14, K::kF4},  {15, K::kF5},  {17, K::kF6},
    {18, K::kF7},  {19, K::kF8},  {20, K::kF9},  {21, K::kF10}, {23, K::kF11}, {24, K::kF12},
};
constexpr std::pair<int, K> kRxvtShiftedF[] = {
    {25, K::kF3}, {26, K::kF4}, {28, K::kF5}, {29, K::kF6},
    {31, K::kF7}, {32, K::kF8}, {33, K::kF9}, {34, K::kF10},
};
constexpr Row kRxvtArrows[] = {
    {"\x1b[a", Key(K::kUp, kShift)},  {"\x1b[b", Key(K::kDown, kShift)},
    {"\x1b[c", Key(K::kRight, kShift)}, {"\x1b[d", Key(K::kLeft, kShift)},
    {"\x1bOa", Key(K::kUp, kCtrl)},   {"\x1bOb", Key(K::kDown, kCtrl)},
    {"\x1bOc", Key(K::kRight, kCtrl)}, {"\x1bOd", Key(K::kLeft, kCtrl)},
};

// The Linux console: F1..F5, the keypad's middle key and Shift-Tab (its
// Shift+F3..F10 are rxvt's codes from 25 up).
constexpr Row kLinux[] = {
    {"\x1b[[A", Key(K::kF1)}, {"\x1b[[B", Key(K::kF2)}, {"\x1b[[C", Key(K::kF3)},
    {"\x1b[[D", Key(K::kF4)}, {"\x1b[[E", Key(K::kF5)}, {"\x1b[G", Key(K::kBegin)},
    {"\x1b\t", Key(K::kBackTab)},
};

// st with the keypad in numeric mode (no smkx): the editing keys as ECMA-48
// editing functions. ESC [ M is also the start of an X10 mouse report; the
// decoder settles that before it looks here.
constexpr Row kStNumeric[] = {
    {"\x1b[P", Key(K::kDel)},         {"\x1b[4h", Key(K::kIns)},
    {"\x1b[M", Key(K::kDel, kCtrl)},  {"\x1b[L", Key(K::kIns, kCtrl)},
    {"\x1b[2K", Key(K::kDel, kShift)}, {"\x1b[4l", Key(K::kIns, kShift)},
    {"\x1b[J", Key(K::kEnd, kCtrl)},  {"\x1b[K", Key(K::kEnd, kShift)},
    {"\x1b[2J", Key(K::kHome, kShift)},
};

// The terminfo names of the key strings taken from the running terminal,
// where they agree between terminal conventions. kf13 and above are left out:
// xterm counts them as Shift+F1.., rxvt and the console as Shift+F3...
struct CapName {
  const char* name;
  KeyDef def;
};
constexpr CapName kCaps[] = {
    {"kf1", Key(K::kF1)},   {"kf2", Key(K::kF2)},   {"kf3", Key(K::kF3)},
    {"kf4", Key(K::kF4)},   {"kf5", Key(K::kF5)},   {"kf6", Key(K::kF6)},
    {"kf7", Key(K::kF7)},   {"kf8", Key(K::kF8)},   {"kf9", Key(K::kF9)},
    {"kf10", Key(K::kF10)}, {"kf11", Key(K::kF11)}, {"kf12", Key(K::kF12)},
    {"kcuu1", Key(K::kUp)}, {"kcud1", Key(K::kDown)}, {"kcub1", Key(K::kLeft)},
    {"kcuf1", Key(K::kRight)}, {"khome", Key(K::kHome)}, {"kend", Key(K::kEnd)},
    {"kich1", Key(K::kIns)}, {"kdch1", Key(K::kDel)}, {"kpp", Key(K::kPgUp)},
    {"knp", Key(K::kPgDn)}, {"kcbt", Key(K::kBackTab)}, {"kb2", Key(K::kBegin)},
    {"kent", Types('\r')},
    {"kri", Key(K::kUp, kShift)}, {"kind", Key(K::kDown, kShift)},
};
// ncurses' extended names for the modified keys: kUP3 is Alt+Up, the digit
// being xterm's modifier parameter (kLFT alone is Shift+Left).
constexpr std::pair<std::string_view, K> kModifiedCaps[] = {
    {"kUP", K::kUp},   {"kDN", K::kDown},  {"kLFT", K::kLeft}, {"kRIT", K::kRight},
    {"kHOM", K::kHome}, {"kEND", K::kEnd}, {"kIC", K::kIns},   {"kDC", K::kDel},
    {"kPRV", K::kPgUp}, {"kNXT", K::kPgDn},
};

struct Node {
  bool has_def = false;
  KeyDef def;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> next;  // sorted by byte
};

class Trie {
 public:
  Trie() : nodes_(1) {}

  // Adds seq as def. A sequence that is already there, or that passes
  // through or ends inside another row, is left out and returned false
  // (unless it is the same row again).
  bool Add(std::string_view seq, KeyDef def) {
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < seq.size(); ++i) {
      if (nodes_[at].has_def) return false;  // a shorter row is a prefix of seq
      const auto b = static_cast<std::uint8_t>(seq[i]);
      auto& next = nodes_[at].next;
      auto it = std::lower_bound(next.begin(), next.end(), b,
                                 [](const auto& e, std::uint8_t v) { return e.first < v; });
      if (it != next.end() && it->first == b) {
        at = it->second;
        continue;
      }
      const auto child = static_cast<std::uint32_t>(nodes_.size());
      next.insert(it, {b, child});
      nodes_.emplace_back();  // invalidates next: not used again
      at = child;
    }
    Node& n = nodes_[at];
    if (n.has_def) return n.def == def;
    if (!n.next.empty()) return false;  // seq is a prefix of a longer row
    n.has_def = true;
    n.def = def;
    return true;
  }

  // Whether Add would leave seq's meaning as it is now (nothing there, or the same).
  bool Fits(std::string_view seq) const {
    std::uint32_t at = 0;
    for (char c : seq) {
      if (nodes_[at].has_def) return false;
      const std::uint32_t child = Child(at, static_cast<std::uint8_t>(c));
      if (child == 0) return true;
      at = child;
    }
    return !nodes_[at].has_def && nodes_[at].next.empty();
  }

  Match Find(std::span<const std::uint8_t> bytes, bool final) const {
    Match best;
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint32_t child = Child(at, bytes[i]);
      if (child == 0) return best;
      at = child;
      if (nodes_[at].has_def) best = {Match::kKey, i + 1, nodes_[at].def};
    }
    // The bytes ran out inside the trie.
    if (!nodes_[at].next.empty() && !final && at != 0) return {Match::kNeedMore, 0, {}};
    return best;
  }

 private:
  std::uint32_t Child(std::uint32_t at, std::uint8_t b) const {
    const auto& next = nodes_[at].next;
    auto it = std::lower_bound(next.begin(), next.end(), b,
                               [](const auto& e, std::uint8_t v) { return e.first < v; });
    return it != next.end() && it->first == b ? it->second : 0;
  }

  std::vector<Node> nodes_;
};

struct Tables {
  Trie trie;
  std::vector<std::string> conflicts;
};

void AddRow(Tables& t, std::string_view seq, KeyDef def) {
  const std::size_t star = seq.find('*');
  if (star == std::string_view::npos) {
    if (!t.trie.Add(seq, def)) t.conflicts.emplace_back(seq);
    return;
  }
  for (char digit = '2'; digit <= '8'; ++digit) {
    std::string s(seq);
    s[star] = digit;
    KeyDef d = def;
    d.mods = static_cast<std::uint8_t>(d.mods | (digit - '1'));
    if (!t.trie.Add(s, d)) t.conflicts.push_back(s);
  }
}

Tables BuildTables() {
  Tables t;
  for (const Row& r : kXterm) AddRow(t, r.seq, r.def);
  for (const Row& r : kVt220) AddRow(t, r.seq, r.def);
  for (const auto& [code, key] : kRxvtCodes) {
    const std::string n = "\x1b[" + std::to_string(code);
    if (code == 7 || code == 8) AddRow(t, n + "~", Key(key));  // the others are xterm's
    AddRow(t, n + "$", Key(key, kShift));
    AddRow(t, n + "^", Key(key, kCtrl));
    AddRow(t, n + "@", Key(key, kCtrl | kShift));
  }
  for (const auto& [code, key] : kRxvtShiftedF) {
    const std::string n = "\x1b[" + std::to_string(code);
    AddRow(t, n + "~", Key(key, kShift));
    AddRow(t, n + "^", Key(key, kCtrl | kShift));
  }
  for (const Row& r : kRxvtArrows) AddRow(t, r.seq, r.def);
  for (const Row& r : kLinux) AddRow(t, r.seq, r.def);
  for (const Row& r : kStNumeric) AddRow(t, r.seq, r.def);
  return t;
}

const Tables& BuiltIn() {
  static const Tables t = BuildTables();
  return t;
}

// The built-in trie, or a copy of it grown by the running terminal's strings.
Trie& Current() {
  static Trie trie = BuiltIn().trie;
  return trie;
}

}  // namespace

std::optional<std::uint8_t> ScanOf(KeyDef k) {
  const auto m = k.mods;
  if (k.key >= K::kF1 && k.key <= K::kF12) {
    const int f = static_cast<int>(k.key) - static_cast<int>(K::kF1);  // 0..11
    const bool low = f < 10;
    const int i = low ? f : f - 10;
    int base = -1;
    if (m == 0) base = low ? scan::kF1 : scan::kF11;
    if (m == mod::kShift) base = low ? scan::kShiftF1 : scan::kShiftF11;
    if (m == mod::kCtrl) base = low ? scan::kCtrlF1 : scan::kCtrlF11;
    if (m == mod::kAlt) base = low ? scan::kAltF1 : scan::kAltF11;
    if (base < 0) return std::nullopt;
    return static_cast<std::uint8_t>(base + i);
  }
  // Shift leaves the editing keys as they are on a PC.
  const auto rest = static_cast<std::uint8_t>(m & ~mod::kShift);
  if (k.key >= K::kHome && k.key <= K::kDel) {
    struct Codes {
      std::uint8_t plain, ctrl, alt;
    };
    static constexpr Codes kNav[] = {
        {scan::kHome, scan::kCtrlHome, 151}, {scan::kUp, 141, 152},
        {scan::kPgUp, scan::kCtrlPgUp, 153}, {scan::kLeft, scan::kCtrlLeft, 155},
        {scan::kRight, scan::kCtrlRight, 157}, {scan::kEnd, scan::kCtrlEnd, 159},
        {scan::kDown, 145, 160},             {scan::kPgDn, scan::kCtrlPgDn, 161},
        {scan::kIns, 146, 162},              {scan::kDel, 147, 163},
    };
    const Codes& c = kNav[static_cast<int>(k.key) - static_cast<int>(K::kHome)];
    if (rest == 0) return c.plain;
    if (rest == mod::kCtrl) return c.ctrl;
    if (rest == mod::kAlt) return c.alt;
    return std::nullopt;
  }
  if (k.key == K::kBegin && rest == 0) return std::uint8_t{76};
  if (k.key == K::kBackTab && rest == 0) return scan::kShiftTab;
  return std::nullopt;
}

Match FindKey(std::span<const std::uint8_t> bytes, bool final) {
  return Current().Find(bytes, final);
}

const std::vector<std::string>& TableConflicts() { return BuiltIn().conflicts; }

}  // namespace kelbo::keytable

namespace kelbo {

void UseTerminalKeys(TerminfoLookup lookup) {
  using namespace keytable;
  Trie trie = BuiltIn().trie;
  if (lookup != nullptr) {
    // Only escape sequences: single bytes (Backspace, Ctrl-Z) keep their meaning.
    auto take = [&](const char* name, KeyDef def) {
      const char* s = lookup(name);
      if (s == nullptr || s[0] != '\x1b' || s[1] == '\0') return;
      const std::string_view seq(s, std::strlen(s));
      if (trie.Fits(seq)) trie.Add(seq, def);
    };
    for (const CapName& c : kCaps) take(c.name, c.def);
    for (const auto& [stem, key] : kModifiedCaps) {
      std::string name(stem);
      take(name.c_str(), Key(key, mod::kShift));
      for (char digit = '3'; digit <= '8'; ++digit) {
        take((name + digit).c_str(), Key(key, static_cast<std::uint8_t>(digit - '1')));
      }
    }
  }
  Current() = std::move(trie);
}

}  // namespace kelbo
