/*
 * Drives EditField with keys and mouse reports queued on a fake terminal, then looks at the text,
 * the screen cells, the cursor, the exit key, the tones and the fake clock. The input has to be
 * queued before the call, because EditField does not return until an exit key or button ends the
 * edit. When the queue runs dry it leaves by ProgramExit, which some tests use on purpose to see
 * the field in mid-edit. The last three tests cover the field defaults and the conversions between
 * text and numbers.
 */
#include "toolkit/field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;
using Keys = std::vector<std::string>;

constexpr std::uint8_t kCol = 10, kRow = 10;
constexpr std::uint8_t kFieldAttr = 0x70;  // black on light grey
const std::string kDot = "\xfa";            // FieldFillChar

class EditFieldTest : public ::testing::Test {
 protected:
  // Fills the screen with dots, so that a cell drawn outside the field shows up, and leaves the
  // cursor thin at 5,5, away from the field at 10,10. Tests that finish an edit look for that
  // position and shape to see that the editor put them back.
  void SetUp() override {
    fp.Start();
    FillArea(1, 1, 80, 25, 2, 0, '.');
    GotoXY(5, 5);
    SetCursorShape(kCursorThin);
  }

  // Sends each key as its own burst, gap_us apart.
  void Type(const Keys& keys, std::int64_t gap_us = 50'000) {
    for (const std::string& k : keys) fp.terminal.SendAfter(gap_us, k);
  }

  // Edits until the input runs out; the fake terminal then hangs up, which
  // leaves the field and cursor as the editor last showed them.
  void EditUntilInputEnds(const std::string& initial, std::uint8_t width, const Keys& keys) {
    Type(keys);
    Text t(initial);
    EXPECT_THROW(EditField(kCol, kRow, width, "", 0, t), ProgramExit);
    EXPECT_EQ(t.str(), initial) << "the text changed before the edit ended";
  }

  // Edits to the end; returns the text.
  std::string Edit(const std::string& initial, std::uint8_t width, const Keys& keys) {
    Type(keys);
    Text t(initial);
    try {
      EditField(kCol, kRow, width, "", 0, t);
    } catch (const ProgramExit&) {
      // Without an exit key the editor ends in ProgramExit and the text returned is the old one;
      // the failure recorded here tells that apart from a wrong edit.
      ADD_FAILURE() << "the keys did not end the edit";
    }
    return t.str();
  }

  std::string Shown(std::uint8_t width) const {
    // Screen columns count from 1 and string positions from 0, so column 10 is position 9.
    return testing::RowText(kRow).substr(kCol - 1, width);
  }
  bool FieldColoured(std::uint8_t width) const {
    for (int c = kCol; c < kCol + width; ++c)
      if (Screen().At(c, kRow).attr != kFieldAttr) return false;
    return true;
  }
  // Counts from 1: a cursor in column 10 is at index 1. In a field with room left the cursor can
  // stand one past the text, as with "ab" in 4 cells at index 3.
  int CursorIndex() const { return Screen().cursor_col - kCol + 1; }

  FakePlatform fp;
};

TEST_F(EditFieldTest, EmptyTextShowsFillCharsWithTheCursorInTheFirstCell) {
  EditUntilInputEnds("", 2, {});
  EXPECT_EQ(Shown(2), kDot + kDot);
  EXPECT_TRUE(FieldColoured(2));
  EXPECT_EQ(Screen().cursor_col, kCol);
  EXPECT_EQ(Screen().cursor_row, kRow);
  EXPECT_EQ(Screen().shape, kCursorUnderline);
  // Nothing beside the field is drawn.
  EXPECT_EQ(Screen().At(kCol - 1, kRow).ch, '.');
  EXPECT_EQ(Screen().At(kCol + 2, kRow).ch, '.');
}

TEST_F(EditFieldTest, KeysChangeTheWorkCopyAndTheCursor) {
  const std::string bs(seq::kBackspace), home(seq::kHome), end(seq::kEnd), left(seq::kLeft),
      right(seq::kRight), del(seq::kDel), ins(seq::kIns), altd(seq::kAltD);
  // A case gives the starting text, the width, the keys, and then what the cells and the cursor
  // index must be once the keys are used up. In a full field the cursor stays on the last cell:
  // with width 2, typing 1 2 3 puts the 3 over the 2 and shows 13. Backspace then removes the 1
  // before the cursor, not the 3 under it, leaving 3 at index 1.
  struct Case {
    const char* what;
    std::string initial;
    std::uint8_t width;
    Keys keys;
    std::string shown;
    int index;
  } cases[] = {
      {"1 2", "", 2, {"1", "2"}, "12", 2},
      {"1 2 3 overwrites the last", "", 2, {"1", "2", "3"}, "13", 2},
      {"then Backspace", "", 2, {"1", "2", "3", bs}, "3" + kDot, 1},
      {"full text starts on its last character", "45", 2, {}, "45", 2},
      {"short text starts after its end", "4", 2, {}, "4" + kDot, 2},
      {"longer text is cut", "abc", 2, {}, "ab", 2},
      {"Home", "ab", 4, {home, "x"}, "xb" + kDot + kDot, 2},
      {"Left stops at the start", "ab", 4, {left, left, left, "z"}, "zb" + kDot + kDot, 2},
      {"Right stops after the end", "a", 4, {home, right, right, right}, "a" + kDot + kDot + kDot, 2},
      {"End of a short text", "ab", 4, {home, end}, "ab" + kDot + kDot, 3},
      {"End of a full text", "abcd", 4, {home, end}, "abcd", 4},
      {"Del", "abc", 3, {home, del}, "bc" + kDot, 1},
      {"Del past the end", "abc", 4, {del}, "abc" + kDot, 4},
      {"insert", "ab", 4, {home, ins, "x"}, "xab" + kDot, 2},
      {"insert into a full field", "ab", 2, {ins, home, "x"}, "ab", 1},
      {"Backspace at the start", "ab", 2, {home, bs}, "ab", 1},
      {"Alt-D empties", "ab", 3, {altd}, kDot + kDot + kDot, 1},
      {"letters and punctuation", "", 3, {"a", ","}, "a," + kDot, 3},
  };
  for (const Case& c : cases) {
    // A new platform for the case gives it an empty input queue and a speaker with no tones, so
    // nothing carries over from the case before.
    FakePlatform p;
    p.Start();
    for (const std::string& k : c.keys) p.terminal.SendAfter(50'000, k);
    Text t(c.initial);
    EXPECT_THROW(EditField(kCol, kRow, c.width, "", 0, t), ProgramExit) << c.what;
    EXPECT_EQ(Shown(c.width), c.shown) << c.what;
    EXPECT_TRUE(FieldColoured(c.width)) << c.what;
    EXPECT_EQ(CursorIndex(), c.index) << c.what;
    EXPECT_TRUE(p.speaker.events.empty()) << c.what << ": beeped";
  }
}

TEST_F(EditFieldTest, InsTogglesTheCursorShape) {
  EditUntilInputEnds("1", 2, {std::string(seq::kIns)});
  EXPECT_EQ(Screen().shape, kCursorHalfBlock);
  FakePlatform p;
  p.Start();
  p.terminal.SendAfter(50'000, seq::kIns);
  p.terminal.SendAfter(50'000, seq::kIns);
  Text t("1");
  EXPECT_THROW(EditField(kCol, kRow, 2, "", 0, t), ProgramExit);
  EXPECT_EQ(Screen().shape, kCursorUnderline);
}

TEST_F(EditFieldTest, EscKeepsTheOldTextAndRestoresTheCursor) {
  SetCursorShape(kCursorThin);
  EXPECT_EQ(Edit("7", 2, {"1", "2", std::string(seq::kEsc)}), "7");
  EXPECT_EQ(LastExitKey, key::kEsc);
  EXPECT_EQ(Shown(2), "7" + kDot);
  EXPECT_TRUE(FieldColoured(2));
  EXPECT_EQ(Screen().cursor_col, 5);
  EXPECT_EQ(Screen().cursor_row, 5);
  EXPECT_EQ(Screen().shape, kCursorThin);
}

TEST_F(EditFieldTest, EnterStoresTheWorkCopy) {
  EXPECT_EQ(Edit("", 2, {"4", "2", std::string(seq::kEnter)}), "42");
  EXPECT_EQ(LastExitKey, key::kEnter);
  EXPECT_EQ(Shown(2), "42");
  EXPECT_EQ(Screen().cursor_col, 5);
}

TEST_F(EditFieldTest, TheEntryFormsExitKeysStoreAndEnterStillEnds) {
  struct Case {
    std::string key;
    std::uint8_t code;
  } cases[] = {{std::string(seq::kTab), key::kTab}, {std::string(seq::kF10), key::kF10},
               {std::string(seq::kUp), key::kUp},   {std::string(seq::kDown), key::kDown},
               {std::string(seq::kEnter), key::kEnter}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    FieldExitKeys.reset();
    // Tab, F10, Up and Down by their codes. Enter's 13 is left out of the set, yet the last case
    // expects Enter to end the edit as well.
    for (int k : {9, 196, 200, 208}) FieldExitKeys.set(static_cast<std::size_t>(k));
    for (std::string k : {std::string("1"), std::string("2"), c.key}) p.terminal.SendAfter(50'000, k);
    Text t;
    EditField(kCol, kRow, 2, "", 0, t);
    EXPECT_EQ(t.str(), "12") << int(c.code);
    EXPECT_EQ(LastExitKey, c.code);
  }
}

TEST_F(EditFieldTest, RefusedKeysBeep) {
  // F2 is neither text nor an exit key here, so it makes one tone and leaves the text alone.
  EXPECT_EQ(Edit("1", 2, {std::string(seq::kF2), std::string(seq::kEnter)}), "1");
  auto tones = fp.speaker.Tones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hz, 500u);
  EXPECT_EQ(tones[0].ms, 50);
  // Tab is refused while it is no exit key; with the beep off, silently.
  FieldErrorBeep = false;
  EXPECT_EQ(Edit("1", 2, {std::string(seq::kTab), std::string(seq::kPgUp), std::string(seq::kEnter)}), "1");
  EXPECT_EQ(fp.speaker.Tones().size(), 1u);
}

TEST_F(EditFieldTest, MouseButtonsEndTheEditAfterAPause) {
  fp.terminal.SendAfter(50'000, "5");
  fp.terminal.SendAfter(50'000, seq::MousePress(0, 40, 13));
  fp.terminal.SendAfter(100'000, "6");  // typed ahead: dropped
  Text t("1");
  std::int64_t start = fp.clock.now_us;
  EditField(kCol, kRow, 2, "", 0, t);
  EXPECT_EQ(t.str(), "15");
  EXPECT_EQ(LastExitKey, key::kMouseLeftButton);
  // The press at 100 ms, the button's own 200 ms, then the editor's 300 ms.
  EXPECT_EQ(fp.clock.now_us - start, 600'000);
  // The 6 arrives at 200 ms, inside the pause that lasts until 600 ms, and must not be left
  // waiting for whatever reads keys next.
  EXPECT_FALSE(KeyWaiting());

  fp.terminal.SendAfter(50'000, "5");
  fp.terminal.SendAfter(50'000, seq::MousePress(2, 40, 13));
  t = "1";
  EditField(kCol, kRow, 2, "", 0, t);
  // The right button drops the work copy: the 5 typed before it, which would have made 15, is not
  // stored.
  EXPECT_EQ(t.str(), "1");
  EXPECT_EQ(LastExitKey, key::kMouseRightButton);
  EXPECT_EQ(Screen().cursor_col, 5);
  EXPECT_EQ(Screen().shape, kCursorThin);
}

TEST_F(EditFieldTest, MouseMovesTheCursorSidewaysAndIgnoresUpAndDown) {
  fp.terminal.SendAfter(50'000, seq::MouseMove(40, 13));
  fp.terminal.SendAfter(50'000, seq::MouseMove(40, 10));  // up: ignored
  fp.terminal.SendAfter(100'000, "9");                     // within the pause: dropped
  fp.terminal.SendAfter(500'000, seq::MousePress(65, 40, 10));  // wheel down: ignored
  fp.terminal.SendAfter(500'000, seq::MouseMove(37, 10));  // left
  fp.terminal.SendAfter(500'000, "x");
  fp.terminal.SendAfter(50'000, seq::kEnter);
  Text t("ab");
  EditField(kCol, kRow, 4, "", 0, t);
  // The cursor starts at index 3, after ab. One step left puts it on the b at index 2, where x
  // overwrites it and makes ax; a 9 that got through would show up in the text.
  EXPECT_EQ(t.str(), "ax");
  EXPECT_TRUE(fp.speaker.events.empty());
}

TEST_F(EditFieldTest, OddSizesAndPlacesStayInsideTheGrid) {
  const ScreenModel before = Screen();
  auto changed = [&before] {
    std::vector<std::pair<int, int>> out;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c)
        if (!(Screen().At(c, r) == before.At(c, r))) out.push_back({c, r});
    return out;
  };
  const std::string enter(seq::kEnter);

  // No cells: typing and moving do nothing; the stored text is the empty copy.
  Type({"x", std::string(seq::kRight), std::string(seq::kEnd), std::string(seq::kDel),
        std::string(seq::kBackspace), std::string(seq::kIns), "y", enter});
  Text t("ab");
  EditField(kCol, kRow, 0, "", 0, t);
  EXPECT_EQ(t.str(), "");
  EXPECT_TRUE(changed().empty());

  // Off the grid.
  for (auto [col, row] : {std::pair{0, 0}, std::pair{200, 5}, std::pair{5, 26}, std::pair{0, 3}}) {
    Type({"q", enter});
    t = "z";
    EditField(static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row), 5, "", 0, t);
    if (col == 0 && row == 3) {
      // Cells 1..4 of row 3 are on the grid.
      EXPECT_EQ(testing::RowText(3).substr(0, 4), "q" + kDot + kDot + kDot);
      // Puts the dots back, so that the check of changed cells below sees what was drawn
      // elsewhere.
      FillArea(1, 3, 4, 3, 2, 0, '.');
    }
    EXPECT_EQ(t.str(), "zq") << col << "," << row;
    EXPECT_TRUE(changed().empty()) << col << "," << row;
  }

  // Wider than the screen: cut at the last column, not run on to the next row.
  Type({std::string(seq::kEnd), "!", enter});
  t = "hello world";
  EditField(75, 25, 255, "", 0, t);
  EXPECT_EQ(t.str(), "hello world!");
  // Columns 75 to 80 are six cells, so the row ends in the first six characters, hello and its
  // space, while all twelve stay in the text.
  EXPECT_EQ(testing::RowText(25).substr(74), "hello ");
  for (auto [c, r] : changed()) EXPECT_TRUE(r == 25 && c >= 75) << c << "," << r;
  EXPECT_EQ(Screen().cursor_col, 5);
}

TEST(FieldDefaultsTest, SetFieldDefaults) {
  FieldFillChar = 1;
  FieldFg = FieldBg = 3;
  FieldErrorBeep = false;
  FieldExitKeys.set();
  SetFieldDefaults();
  EXPECT_EQ(FieldFillChar, 250);
  EXPECT_EQ(FieldFg, 0);
  EXPECT_EQ(FieldBg, 7);
  EXPECT_TRUE(FieldErrorBeep);
  // set() above turned on every bit, so a count of 2 shows that the set was cleared before 13 and
  // 133 were put in.
  EXPECT_EQ(FieldExitKeys.count(), 2u);
  EXPECT_TRUE(FieldExitKeys.test(13));
  EXPECT_TRUE(FieldExitKeys.test(133));
}

TEST(TextToIntTest, Rules) {
  // Leading spaces are skipped, but a space after the digits makes the result 0. A sign may come
  // before the $ that marks hexadecimal digits, so -$10 is -16. Values wrap to 16 signed bits:
  // 70000 - 65536 = 4464, and 32768 becomes -32768.
  struct Case {
    const char* s;
    int want;
  } cases[] = {
      {"", 0},         {"   ", 0},       {" 7", 7},          {"7 ", 0},        {"-3", -3},
      {"+12", 12},     {"$F", 15},       {"$f", 15},         {"$1a", 26},      {"-$10", -16},
      {"+", 0},        {"-", 0},         {"$", 0},           {"x", 0},         {"12a", 0},
      {"1 2", 0},      {"- 7", 0},       {" -7", -7},        {"$G", 0},        {"0x10", 0},
      {"\t7", 0},      {"49", 49},       {"007", 7},         {"32767", 32767}, {"32768", -32768},
      {"-32768", -32768}, {"65535", -1}, {"65536", 0},       {"70000", 4464},  {"$FFFF", -1},
      {"$10000", 0},   {"99999999999999999999", -1},  // 10^20 - 1 is 65535 in 16 bits
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.s), c.want) << '"' << c.s << '"';
}

TEST(IntToTextTest, Rules) {
  struct Case {
    // The cases include the smallest 64-bit value, whose positive counterpart does not fit in the
    // type, so a conversion that simply negates first would overflow.
    std::int64_t n;
    const char* want;
  } cases[] = {
      {-12, "-12"},
      {0, "0"},
      {7, "7"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(IntToText(c.n).str(), c.want) << c.n;
}

}  // namespace
}  // namespace kelbo
