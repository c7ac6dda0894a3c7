#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;

// ---- Naming key codes in failure messages ----

std::string KeyName(std::uint8_t c) {
  static const std::map<std::uint8_t, std::string> names = [] {
    std::map<std::uint8_t, std::string> m = {
        {8, "Backspace"},   {9, "Tab"},          {13, "Enter"},       {27, "Esc"},
        {128, "MouseUp"},   {129, "MouseDown"},  {130, "MouseLeft"},  {131, "MouseRight"},
        {132, "RightButton"}, {133, "LeftButton"}, {139, "F11"},      {140, "F12"},
        {141, "Shift-F11"}, {142, "Shift-F12"},  {143, "Shift-Tab"},  {144, "Ctrl-F12"},
        {145, "Alt-F11"},   {146, "Alt-F12"},    {199, "Home"},       {200, "Up"},
        {201, "PgUp"},      {203, "Left"},       {205, "Right"},      {207, "End"},
        {208, "Down"},      {209, "PgDn"},       {210, "Ins"},        {211, "Del"},
        {243, "Ctrl-Left"}, {244, "Ctrl-Right"}, {245, "Ctrl-End"},   {246, "Ctrl-PgDn"},
        {247, "Ctrl-Home"}, {138, "Ctrl-PgUp"},
    };
    for (int f = 1; f <= 10; ++f) {
      const std::string n = std::to_string(f);
      m[static_cast<std::uint8_t>(186 + f)] = "F" + n;
      m[static_cast<std::uint8_t>(211 + f)] = "Shift-F" + n;
      m[static_cast<std::uint8_t>(221 + f)] = "Ctrl-F" + n;
      m[static_cast<std::uint8_t>(231 + f)] = "Alt-F" + n;
    }
    const std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int firsts[] = {16, 30, 44};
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
  } else {
    out = "?";
  }
  return out + "(" + std::to_string(c) + ")";
}

struct KeyList {
  std::vector<std::uint8_t> codes;
  friend bool operator==(const KeyList&, const KeyList&) = default;
};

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

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The KeyCodes the bytes decode to with nothing more to come, the scan-code
// rule applied; stops at a control event.
KeyList DecodeAll(std::string_view s) {
  KeyList out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    DecodeResult r = DecodeInput(Bytes(s.substr(pos)), true);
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

// ---- The scan-code rule ----

TEST(ScanCodeToKeyCodeTest, RangesAndBoundaries) {
  struct Case {
    int scan;
    int want;  // -1: dropped
  } cases[] = {
      {0, -1},    {1, -1},    {14, -1},   {15, 143},  {25, 153},  {26, -1},   {29, -1},
      {30, 158},  {32, 160},  {38, 166},  {39, -1},   {43, -1},   {44, 172},  {50, 178},
      {51, -1},   {58, -1},   {59, 187},  {68, 196},  {69, -1},   {70, -1},   {71, 199},
      {73, 201},  {74, -1},   {75, 203},  {76, -1},   {77, 205},  {78, -1},   {79, 207},
      {83, 211},  {127, 255}, {128, 134}, {133, 139}, {140, 146}, {141, -1},  {255, -1},
  };
  for (const Case& c : cases) {
    auto got = ScanCodeToKeyCode(static_cast<std::uint8_t>(c.scan));
    if (c.want < 0) {
      EXPECT_FALSE(got.has_value()) << "scan " << c.scan << " gave " << KeyName(*got);
    } else {
      ASSERT_TRUE(got.has_value()) << "scan " << c.scan;
      EXPECT_EQ(*got, c.want) << "scan " << c.scan << " gave " << KeyName(*got);
    }
  }
}

// ---- The decoder ----

struct DecodeCase {
  const char* what;
  std::string bytes;
  KeyList want;
};

TEST(DecodeInputTest, TerminalKeysBecomeKeyCodes) {
  const std::string esc = "\x1b";
  const DecodeCase cases[] = {
      // xterm
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", Keys({187, 188, 189, 190})},
      {"F5..F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       Keys({191, 192, 193, 194, 195, 196, 139, 140})},
      {"old F1..F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", Keys({187, 188, 189, 190})},
      {"Shift/Ctrl/Alt+F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", Keys({212, 222, 232})},
      {"Shift+F4 as SS3 with modifier", "\x1bO2S", Keys({215})},
      {"Shift+F5, Ctrl+F10, Alt+F7", "\x1b[15;2~\x1b[21;5~\x1b[18;3~", Keys({216, 231, 238})},
      {"F11/F12 with modifiers", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;3~",
       Keys({141, 142, 143, 146})},
      {"Ctrl+Shift+F1 has no PC code", "\x1b[1;6Pa", Keys({'a'})},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", Keys({200, 208, 205, 203})},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", Keys({200, 208, 205, 203})},
      {"Home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", Keys({199, 199, 199, 199})},
      {"End forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", Keys({207, 207, 207, 207})},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", Keys({201, 209, 210, 211})},
      {"Ctrl+Left/Right/Home/End", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", Keys({243, 244, 247, 245})},
      {"Ctrl+PgUp/PgDn", "\x1b[5;5~\x1b[6;5~", Keys({138, 246})},
      {"Shift+arrow is the arrow", "\x1b[1;2A\x1b[1;2D", Keys({200, 203})},
      {"Ctrl+Up and Alt+Down are dropped", "\x1b[1;5A\x1b[1;3Bx", Keys({'x'})},
      // Linux console
      {"console F1..F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", Keys({187, 188, 189, 190, 191})},
      {"console Shift+F3, Shift+F10", "\x1b[25~\x1b[34~", Keys({214, 221})},
      // rxvt
      {"rxvt Ctrl+Left, Shift+F5", "\x1bOd\x1b[15$", Keys({243, 216})},
      // keypad in application mode
      {"keypad Enter and digits", "\x1bOM\x1bOq\x1bOy\x1bOk", Keys({13, '1', '9', '+'})},
      // plain keys
      {"Tab and Shift-Tab", "\t\x1b[Z", Keys({9, 143})},
      {"Backspace as 127 and 8", "\x7f\x08", Keys({8, 8})},
      {"Enter as 13 and 10", "\r\n", Keys({13, 13})},
      {"lone Esc", esc, Keys({27})},
      {"printable", " ~aZ09", Keys({' ', '~', 'a', 'Z', '0', '9'})},
      {"other control bytes", std::string("\x00\x01\x02\x07\x0b\x1c\x1f", 7), Keys({})},
      // Alt
      {"Alt-D either case", "\x1b" "d\x1b" "D", Keys({160, 160})},
      {"Alt letters at row ends", "\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", Keys({144, 153, 158, 166, 172, 178})},
      {"Alt-O and Alt-P alone", "\x1bO", Keys({152})},
      {"Alt-P then a key", "\x1bPx", Keys({153, 'x'})},
      {"Alt+digits stand for F1..F10", "\x1b" "1\x1b" "2\x1b" "7\x1b" "9\x1b" "0", Keys({187, 188, 193, 195, 196})},
      {"Alt-Esc is dropped", "\x1b\x1b", Keys({})},
      {"Alt+arrow as Esc Esc [ A", "\x1b\x1b[A", Keys({200})},
      {"Alt+punctuation is dropped", "\x1b.x", Keys({'x'})},
      // code page 437 through UTF-8
      {"accented letters", "\xc3\xa9\xc3\xbc\xc3\x87", Keys({130, 129, 128})},
      {"middle dot, shade, block", "\xc2\xb7\xe2\x96\x91\xe2\x96\x88", Keys({250, 176, 219})},
      {"not in the code page", "\xe2\x82\xac\xf0\x9f\x98\x80x", Keys({'x'})},
      {"pictures of control codes stay out", "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98", Keys({})},
      {"broken UTF-8", "\xff\xc0\xaf\xc3(\xed\xa0\x80", Keys({'('})},
      {"truncated UTF-8 at the end", "\xe2\x96", Keys({})},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.want) << c.what;
  }
}

TEST(DecodeInputTest, UnknownSequencesAreDroppedWhole) {
  const DecodeCase cases[] = {
      {"device attributes", "\x1b[?1;2cA", Keys({'A'})},
      {"secondary attributes", "\x1b[>0;276;0cB", Keys({'B'})},
      {"cursor report", "\x1b[12;40RC", Keys({'C'})},
      {"focus in and out", "\x1b[I\x1b[OD", Keys({'D'})},
      {"paste brackets", "\x1b[200~hi\x1b[201~", Keys({'h', 'i'})},
      {"many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11XE", Keys({'E'})},
      {"intermediate byte", "\x1b[2 qF", Keys({'F'})},
      {"modifyOtherKeys", "\x1b[27;5;13~G", Keys({'G'})},
      {"unknown tilde key", "\x1b[99~H", Keys({'H'})},
      {"unknown SS3", "\x1bOzI", Keys({'I'})},
      {"console unknown", "\x1b[[ZJ", Keys({'J'})},
      {"OSC with BEL", "\x1b]11;rgb:0000/0000/0000\x07K", Keys({'K'})},
      {"OSC with ST", "\x1b]0;a title\x1b\\L", Keys({'L'})},
      {"DCS", "\x1bP1$r0m\x1b\\M", Keys({'M'})},
      {"APC", "\x1b_Gi=1;OK\x1b\\N", Keys({'N'})},
      {"sequence cut by a new one", "\x1b[1;\x1b[A", Keys({200})},
      {"sequence cut by a control byte", "\x1b[1\rO", Keys({13, 'O'})},
      {"unfinished at the end", "\x1b[1;5", Keys({})},
      {"unterminated string at the end", "\x1b]0;tit", Keys({})},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.want) << c.what;
}

TEST(DecodeInputTest, ControlKeysAndConsumedCounts) {
  struct Case {
    std::string bytes;
    InputKind kind;
    std::size_t consumed;
  } cases[] = {
      {"\x03x", InputKind::kInterrupt, 1},
      {"\x1a", InputKind::kSuspend, 1},
      {"\x1b\x03", InputKind::kChar, 1},  // Esc, then Ctrl-C keeps its meaning
      {"\x1b[15~x", InputKind::kScan, 5},
      {"\x1b[?1;2cx", InputKind::kIgnored, 7},
      {"\xc3\xa9x", InputKind::kChar, 2},
  };
  for (const Case& c : cases) {
    DecodeResult r = DecodeInput(Bytes(c.bytes), false);
    EXPECT_EQ(r.event.kind, c.kind) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(r.consumed, c.consumed) << ::testing::PrintToString(c.bytes);
  }
}

TEST(DecodeInputTest, UnfinishedSequencesWaitUnlessFinal) {
  const std::string prefixes[] = {
      "\x1b",        "\x1b[",      "\x1b[1;5", "\x1bO", "\x1bO2",          "\x1b[[",
      "\x1b[<0;10",  "\x1b[M !",   "\xc3",     "\xf0\x9f\x98", "\x1b]0;title", "\x1b]0;t\x1b",
      "\x1bP",       "\x1b\x1b",   "\x1b\xc3",
  };
  for (const std::string& p : prefixes) {
    EXPECT_EQ(DecodeInput(Bytes(p), false).consumed, 0u) << ::testing::PrintToString(p);
    DecodeResult r = DecodeInput(Bytes(p), true);
    EXPECT_GT(r.consumed, 0u) << ::testing::PrintToString(p);
    EXPECT_LE(r.consumed, p.size()) << ::testing::PrintToString(p);
  }
  EXPECT_EQ(DecodeInput({}, true).consumed, 0u);
}

TEST(DecodeInputTest, OverlongSequencesAreCutSoTheBufferCannotStall) {
  for (std::string start : {"\x1b[", "\x1b]", "\x1bP1"}) {
    std::string s = start + std::string(2000, ';');
    DecodeResult r = DecodeInput(Bytes(s), false);
    EXPECT_GT(r.consumed, 0u) << start.substr(1);
    EXPECT_LE(r.consumed, 512u) << start.substr(1);
    EXPECT_EQ(r.event.kind, InputKind::kIgnored);
  }
}

TEST(DecodeInputTest, MouseReports) {
  auto x10 = [](int b, int col, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
           static_cast<char>(32 + row);
  };
  struct Case {
    std::string bytes;
    MouseButton button;
    bool press, motion;
    int col, row;
  } cases[] = {
      {seq::MousePress(0, 10, 5), MouseButton::kLeft, true, false, 10, 5},
      {seq::MouseRelease(0, 10, 5), MouseButton::kLeft, false, false, 10, 5},
      {seq::MousePress(2, 80, 25), MouseButton::kRight, true, false, 80, 25},
      {seq::MousePress(1, 3, 3), MouseButton::kMiddle, true, false, 3, 3},
      {seq::MousePress(64, 3, 4), MouseButton::kWheelUp, true, false, 3, 4},
      {seq::MousePress(65, 3, 4), MouseButton::kWheelDown, true, false, 3, 4},
      {seq::MouseMove(20, 7), MouseButton::kNone, false, true, 20, 7},
      {"\x1b[<32;21;7M", MouseButton::kNone, false, true, 21, 7},    // drag
      {"\x1b[<16;2;2M", MouseButton::kLeft, true, false, 2, 2},      // Ctrl+click
      {"\x1b[<0;99999999;1M", MouseButton::kLeft, true, false, 9999, 1},
      {x10(0, 10, 5), MouseButton::kLeft, true, false, 10, 5},
      {x10(2, 1, 1), MouseButton::kRight, true, false, 1, 1},
      {x10(3, 10, 5), MouseButton::kNone, false, false, 10, 5},      // release
      {x10(64, 4, 4), MouseButton::kWheelUp, true, false, 4, 4},
      {x10(35, 30, 12), MouseButton::kNone, false, true, 30, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    DecodeResult r = DecodeInput(Bytes(c.bytes + "x"), false);
    EXPECT_EQ(r.consumed, c.bytes.size());
    ASSERT_EQ(r.event.kind, InputKind::kMouse);
    EXPECT_EQ(r.event.button, c.button);
    EXPECT_EQ(r.event.press, c.press);
    EXPECT_EQ(r.event.motion, c.motion);
    EXPECT_EQ(r.event.col, c.col);
    EXPECT_EQ(r.event.row, c.row);
  }
  // Sideways wheel and extra buttons make nothing.
  for (std::string s : {seq::MousePress(66, 1, 1), seq::MousePress(128, 1, 1), std::string("\x1b[<0;1M")})
    EXPECT_EQ(DecodeInput(Bytes(s), true).event.kind, InputKind::kIgnored) << ::testing::PrintToString(s);
}

// ---- The input layer on the fakes ----

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { fp.Start(); }
  std::int64_t Now() const { return fp.clock.now_us; }
  // The code of GetKeyCode, named.
  std::string Next() { return KeyName(GetKeyCode()); }
  FakePlatform fp;
};

TEST_F(InputTest, KeysArriveInOrderAsKeyCodes) {
  fp.terminal.Send(std::string(seq::kF1) + "a" + std::string(seq::kAltD) + "\x7f");
  fp.terminal.Send(seq::kEnter);
  EXPECT_EQ(Next(), KeyName(key::kF1));
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_EQ(Next(), KeyName(key::kAltD));
  EXPECT_EQ(Next(), KeyName(key::kBackspace));
  EXPECT_EQ(Next(), KeyName(key::kEnter));
}

TEST_F(InputTest, DroppedScanCodesAreSkipped) {
  // Alt-Esc and Ctrl+Up make no code: the next key is read.
  fp.terminal.Send("\x1b\x1b");
  fp.terminal.SendAfter(50'000, "\x1b[1;5A");
  fp.terminal.SendAfter(50'000, "k");
  EXPECT_EQ(Next(), KeyName('k'));
}

TEST_F(InputTest, GetKeyCodeShowsTheScreenBeforeWaiting) {
  PutText(1, 1, 7, 0, "shown");
  fp.terminal.SendAfter(10'000, "a");
  const int forced = fp.terminal.forced_presents;
  GetKeyCode();
  EXPECT_GT(fp.terminal.forced_presents, forced);
  EXPECT_EQ(testing::RowText(fp.terminal.last_presented, 1).substr(0, 5), "shown");
}

TEST_F(InputTest, LoneEscIsTheEscKeyAfterAPause) {
  fp.terminal.Send("\x1b");
  fp.terminal.SendAfter(100'000, "[A");  // too late to be a sequence
  const std::int64_t start = Now();
  EXPECT_EQ(Next(), KeyName(key::kEsc));
  EXPECT_GE(Now() - start, 25'000);
  EXPECT_LT(Now() - start, 50'000);
  EXPECT_EQ(Next(), KeyName('['));
  EXPECT_EQ(Next(), KeyName('A'));
}

TEST_F(InputTest, SequencesSplitAcrossReadsAreJoined) {
  fp.terminal.Send("\x1b[");
  fp.terminal.SendAfter(5'000, "1;");
  fp.terminal.SendAfter(5'000, "5D");
  fp.terminal.SendAfter(1'000, "\x1bO");
  fp.terminal.SendAfter(10'000, "P");
  fp.terminal.SendAfter(1'000, "\xc3");
  fp.terminal.SendAfter(1'000, "\xa9");
  fp.terminal.SendAfter(1'000, "\x1b[<0;5");
  fp.terminal.SendAfter(2'000, ";5M");
  EXPECT_EQ(Next(), KeyName(243));  // Ctrl+Left
  EXPECT_EQ(Next(), KeyName(key::kF1));
  EXPECT_EQ(Next(), KeyName(130));  // é
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
}

TEST_F(InputTest, MouseButtonsAndWheel) {
  struct Case {
    const char* what;
    std::string bytes;
    int want;
  } cases[] = {
      {"left", seq::MousePress(0, 40, 13), key::kMouseLeftButton},
      {"right", seq::MousePress(2, 40, 13), key::kMouseRightButton},
      {"both together give nothing", seq::MousePress(0, 40, 13) + seq::MousePress(2, 40, 13), 'z'},
      {"release alone gives nothing", seq::MouseRelease(0, 40, 13), 'z'},
      {"middle gives nothing", seq::MousePress(1, 40, 13), 'z'},
      {"wheel up", seq::MousePress(64, 40, 13), key::kMouseUp},
      {"wheel down", seq::MousePress(65, 40, 13), key::kMouseDown},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    p.terminal.Send(c.bytes);
    p.terminal.SendAfter(1'000, "z");
    EXPECT_EQ(KeyName(GetKeyCode()), KeyName(static_cast<std::uint8_t>(c.want))) << c.what;
  }
}

TEST_F(InputTest, ButtonCodeWaitsAndDropsRepeatsOfThatButton) {
  fp.terminal.Send(seq::MousePress(0, 40, 13));
  fp.terminal.SendAfter(50'000, seq::MouseRelease(0, 40, 13) + seq::MousePress(0, 40, 13));
  fp.terminal.SendAfter(50'000, seq::MousePress(2, 40, 13));
  fp.terminal.SendAfter(200'000, "z");
  const std::int64_t start = Now();
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
  EXPECT_EQ(Now() - start, 200'000);
  // The bounce of the left button is gone; the right press is kept.
  EXPECT_EQ(Next(), KeyName(key::kMouseRightButton));
  EXPECT_EQ(Next(), KeyName('z'));
}

TEST_F(InputTest, PointerMovementOfTwoCellsMakesACode) {
  struct Case {
    int col, row;
    int want;
  } cases[] = {
      {41, 13, 'z'}, {39, 14, 'z'}, {41, 12, 'z'},         // one cell: nothing
      {40, 15, key::kMouseDown}, {40, 11, key::kMouseUp},
      {42, 13, key::kMouseRight}, {38, 13, key::kMouseLeft},
      {45, 20, key::kMouseRight},  // a sideways code replaces an up or down one
      {30, 2, key::kMouseLeft},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    p.terminal.Send(seq::MouseMove(40, 13));
    p.terminal.SendAfter(1'000, seq::MouseMove(c.col, c.row));
    p.terminal.SendAfter(1'000, "z");
    EXPECT_EQ(KeyName(GetKeyCode()), KeyName(static_cast<std::uint8_t>(c.want)))
        << c.col << "," << c.row;
  }
}

TEST_F(InputTest, MovementIsMeasuredFromWhereTheLastCodeWasMade) {
  fp.terminal.Send(seq::MouseMove(40, 13));
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 14));
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 15));  // two rows from the start
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 16));  // one row from the code
  fp.terminal.SendAfter(1'000, "z");
  EXPECT_EQ(Next(), KeyName(key::kMouseDown));
  EXPECT_EQ(Next(), KeyName('z'));

  // Movement between two reads of a key does not count: each GetKeyCode
  // starts from where the pointer is.
  fp.terminal.Send(seq::MouseMove(10, 2));
  fp.clock.Advance(5'000);
  EXPECT_FALSE(KeyWaiting());
  fp.terminal.SendAfter(1'000, "y");
  EXPECT_EQ(Next(), KeyName('y'));
}

TEST_F(InputTest, MovementReplacesAButtonOfTheSamePollAndThePressWaits) {
  fp.terminal.Send(seq::MouseMove(40, 13));
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 16) + seq::MousePress(0, 40, 16));
  EXPECT_EQ(Next(), KeyName(key::kMouseDown));
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
}

TEST_F(InputTest, AClickDoesNotMoveThePointer) {
  // Without motion reports the click's cell is far from the rest cell.
  fp.terminal.Send(seq::MousePress(0, 3, 3));
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
}

TEST_F(InputTest, KeyWaitingIgnoresTheMouseAndReadsRarely) {
  fp.terminal.Send(seq::MousePress(0, 40, 13));
  fp.clock.Advance(2'000);
  EXPECT_FALSE(KeyWaiting());
  // The main loop asks once a week: the terminal is read at most once a millisecond.
  fp.terminal.Send("a");
  const int reads = fp.terminal.reads;
  for (int i = 0; i < 10'000; ++i) KeyWaiting();
  EXPECT_LE(fp.terminal.reads - reads, 1);
  fp.clock.Advance(1'000);
  EXPECT_TRUE(KeyWaiting());
  // The press was kept for GetKeyCode.
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(InputTest, ReadKeyLeavesOutTheMouse) {
  fp.terminal.Send(seq::MousePress(0, 40, 13) + seq::MouseMove(40, 13));
  fp.terminal.SendAfter(1'000, seq::MouseMove(70, 24));
  fp.terminal.SendAfter(1'000, std::string(seq::kF10));
  EXPECT_EQ(KeyName(ReadKey()), KeyName(key::kF10));
  fp.terminal.Send("r");
  EXPECT_EQ(Next(), KeyName('r'));
}

TEST_F(InputTest, WaitOrKeyPausesWholeStepsLessOne) {
  struct Case {
    std::int16_t ms;
    std::int64_t want_us;
  } cases[] = {{150, 0}, {199, 0}, {0, 0}, {-500, 0}, {200, 100'000},
               {1000, 900'000}, {6500, 6'400'000}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    const std::int64_t start = p.clock.now_us;
    WaitOrKey(c.ms);
    EXPECT_EQ(p.clock.now_us - start, c.want_us) << c.ms;
  }
}

TEST_F(InputTest, WaitOrKeyEndsOnAKeyAndConsumesIt) {
  fp.terminal.SendAfter(250'000, "q");
  fp.terminal.SendAfter(1'000'000, "z");
  const std::int64_t start = Now();
  WaitOrKey(6500);
  EXPECT_GE(Now() - start, 250'000);
  EXPECT_LE(Now() - start, 300'000);
  EXPECT_EQ(Next(), KeyName('z'));
}

TEST_F(InputTest, DelayKeepsTypedKeysQueued) {
  fp.terminal.SendAfter(100'000, "ab");
  const std::int64_t start = Now();
  Delay(500);
  EXPECT_EQ(Now() - start, 500'000);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_EQ(Next(), KeyName('b'));
}

TEST_F(InputTest, WaitForKeyUntilStopsAtTheDeadlineOrAKey) {
  std::int64_t start = Now();
  EXPECT_FALSE(WaitForKeyUntil(start + 300'000));
  EXPECT_EQ(Now() - start, 300'000);
  fp.terminal.SendAfter(40'000, "k");
  start = Now();
  EXPECT_TRUE(WaitForKeyUntil(start + 300'000));
  EXPECT_EQ(Now() - start, 40'000);
  EXPECT_EQ(Next(), KeyName('k'));
  // A mouse action is not a key.
  fp.terminal.SendAfter(10'000, seq::MousePress(0, 40, 13));
  start = Now();
  EXPECT_FALSE(WaitForKeyUntil(start + 100'000));
  EXPECT_EQ(Now() - start, 100'000);
}

TEST_F(InputTest, FlushKeysDropsTypeAheadAndMouse) {
  fp.terminal.Send("abc" + seq::MousePress(0, 40, 13));
  fp.clock.Advance(2'000);
  EXPECT_TRUE(KeyWaiting());
  fp.terminal.Send("def");
  FlushKeys();
  EXPECT_FALSE(KeyWaiting());
  fp.terminal.Send("g");
  EXPECT_EQ(Next(), KeyName('g'));
}

TEST_F(InputTest, SoundGoesToTheSpeakerAndToleratesNone) {
  Sound(440);
  fp.clock.Advance(30'000);
  NoSound();
  ASSERT_EQ(fp.speaker.Tones().size(), 1u);
  EXPECT_EQ(fp.speaker.Tones()[0].hz, 440u);
  EXPECT_EQ(fp.speaker.Tones()[0].ms, 30);
  Platform p = fp.platform();
  p.speaker = nullptr;
  InitToolkit(p);
  Sound(440);
  NoSound();
}

TEST_F(InputTest, CtrlCAndSignalsEndTheProgram) {
  struct Case {
    const char* what;
    InputEnd end;
    int code;
  } cases[] = {
      {"Ctrl-C", InputEnd::kNone, 255},          {"hangup", InputEnd::kHangup, 129},
      {"SIGINT", InputEnd::kInterrupt, 255},     {"SIGTERM", InputEnd::kTerminate, 143},
      {"SIGHUP", InputEnd::kHangupSig, 129},
  };
  for (const Case& c : cases) {
    for (int via_key_waiting = 0; via_key_waiting < 2; ++via_key_waiting) {
      FakePlatform p;
      p.Start();
      p.terminal.Send("a");
      if (c.end == InputEnd::kNone) {
        p.terminal.SendAfter(1'000, seq::kCtrlC);
      } else {
        p.terminal.SendAfter(1'000, "");
        p.terminal.SendEnd(c.end);
      }
      int code = -1;
      try {
        if (via_key_waiting) {
          for (int i = 0; i < 100; ++i) {
            p.clock.Advance(1'000);
            KeyWaiting();
          }
        } else {
          for (int i = 0; i < 3; ++i) GetKeyCode();
        }
      } catch (const ProgramExit& e) {
        code = e.code;
      }
      EXPECT_EQ(code, c.code) << c.what << (via_key_waiting ? " in KeyWaiting" : " in GetKeyCode");
    }
  }
  // Ctrl-C also ends a Delay.
  fp.Start();
  fp.terminal.SendAfter(10'000, seq::kCtrlC);
  EXPECT_THROW(Delay(1000), ProgramExit);
}

TEST_F(InputTest, CtrlZSuspendsAndTheKeysGoOn) {
  fp.terminal.Send("\x1a" "b");
  EXPECT_EQ(Next(), KeyName('b'));
  EXPECT_EQ(fp.terminal.suspends, 1);
}

TEST_F(InputTest, FloodOfRandomBytesStaysBoundedAndLaterKeysWork) {
  std::mt19937 rng(7);
  std::string flood(100'000, '\0');
  for (char& c : flood) {
    c = static_cast<char>(rng() & 0xFF);
    if (c == '\x03') c = 'x';  // Ctrl-C would end the test
  }
  fp.terminal.Send(flood);
  Delay(100);
  EXPECT_TRUE(fp.terminal.ScriptDone());
  int queued = 0;
  while (KeyWaiting() && queued < 1000) {
    ReadKey();
    ++queued;
  }
  EXPECT_LE(queued, 64);
  FlushKeys();
  fp.terminal.SendAfter(100'000, "\x1bOQ");
  EXPECT_EQ(KeyName(ReadKey()), KeyName(key::kF2));
}

}  // namespace
}  // namespace kelbo
