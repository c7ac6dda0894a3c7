/*
 * Checks warning boxes, hot-key lines, banners, beeps and program exit by running the real drawing
 * code on a fake platform and comparing character cells. A typical test paints or clears the
 * screen, copies it, queues key bytes, calls the dialog, and then compares the changed cells with
 * the exact rectangle expected. Keys are queued before the call because the dialog takes one
 * before it returns. Columns and rows count from 1, while the strings from RowText count from 0,
 * so substr(37, 9) covers columns 38 to 46. Attributes hold the background in the high digit and
 * the foreground in the low one.
 */
#include "screenlib/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "screenlib/writers.h"
#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::FakePlatform;
using testing::RowText;
namespace seq = testing::seq;

using testing::ChangedCells;
using testing::Rect;
using Pos = testing::CellPos;

// GoogleTest builds a new fixture object for each test, so queued keys and recorded tones start
// afresh with its FakePlatform.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { fp.Start(); }
  Cell& At(int c, int r) { return Screen().At(c, r); }
  // A main screen stand-in: every cell changes under a dialog or its shadow.
  void Backdrop() { FillArea(1, 1, 80, 25, 14, 1, 'x'); }
  FakePlatform fp;
};

constexpr const char* kRangeLine = "Enter Numbers Between 1 and 49 only!";

TEST_F(DialogsTest, RangeWarningLayout) {
  Backdrop();
  const ScreenModel before = Screen();
  // Two keys are queued so that a leftover piece of the multi-byte F1 sequence would show up ahead
  // of the 'a'.
  fp.terminal.Send(seq::kF1);
  fp.terminal.Send("a");
  EXPECT_EQ(WarningBox("Range Error", kRangeLine, ""), 0);

  // Margin, box and shadow, nothing else.
  std::set<Pos> want = Rect(21, 9, 63, 17);
  for (Pos p : Rect(64, 10, 65, 18)) want.insert(p);
  // The bottom shadow overlaps the right one at columns 64 and 65 of row 18; the set keeps each
  // position once.
  for (Pos p : Rect(23, 18, 65, 18)) want.insert(p);
  EXPECT_EQ(ChangedCells(before, Screen()), want);

  for (Pos p : Rect(21, 9, 63, 17)) {
    const bool in_box = p.first >= 22 && p.first <= 62 && p.second >= 10 && p.second <= 16;
    if (!in_box) {
      EXPECT_EQ(At(p.first, p.second), (Cell{' ', 0x70})) << p.first << "," << p.second;
    }
  }
  // A shadow changes only the attribute: the backdrop's 'x' stays and turns to 0x07.
  for (Pos p : Rect(64, 10, 65, 18)) EXPECT_EQ(At(p.first, p.second), (Cell{'x', 0x07}));
  for (Pos p : Rect(23, 18, 63, 18)) EXPECT_EQ(At(p.first, p.second), (Cell{'x', 0x07}));

  EXPECT_EQ(At(22, 10), (Cell{201, 0x17}));
  EXPECT_EQ(At(62, 16), (Cell{188, 0x17}));
  EXPECT_EQ(At(22, 13), (Cell{186, 0x17}));
  EXPECT_EQ(RowText(10).substr(37, 9), "\xCDWARNING\xCD");
  EXPECT_EQ(At(39, 10).attr, 0x7E);
  // The inside is 39 columns wide, 23 to 61. The 11-character title leaves 28 blanks, 14 on each
  // side; the 36-character line below leaves 3, split as one before and two after.
  EXPECT_EQ(RowText(12).substr(22, 39), std::string(14, ' ') + "Range Error" + std::string(14, ' '));
  EXPECT_EQ(RowText(13).substr(22, 39), std::string(" ") + kRangeLine + "  ");
  EXPECT_EQ(At(24, 13).attr, 0x17);
  EXPECT_EQ(RowText(14).substr(22, 39), std::string(39, ' '));
  EXPECT_EQ(RowText(16).substr(35, 13), "\xCDPress A Key\xCD");
  EXPECT_EQ(At(37, 16).attr, 0x7E);

  // F1 was taken whole: the next key is the one after it.
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(DialogsTest, WarningBoxReturnsTheCharacterOfAnOrdinaryKey) {
  // Keys without a character, such as Up and F10, give 0. The queue must be empty after each, so
  // no second half of such a key is left for the next case.
  const std::pair<std::string_view, std::uint8_t> cases[] = {
      {"y", 'y'}, {seq::kEnter, 13}, {seq::kTab, 9}, {seq::kUp, 0}, {seq::kF10, 0}};
  for (auto [bytes, want] : cases) {
    fp.terminal.Send(bytes);
    EXPECT_EQ(WarningBox("a", "b", "c"), want);
    EXPECT_FALSE(KeyWaiting());
  }
}

TEST_F(DialogsTest, WarningBoxWidthFollowsTheLongestLine) {
  struct Case {
    std::size_t len;
    int x1, x2;
  } cases[] = {{35, 23, 63}, {36, 22, 62}, {20, 30, 54}, {21, 30, 56}};
  // The box is the text length plus 5, raised to an odd width: 36 gives 41 columns (22 to 62), and
  // 35 gives 40, raised to 41 (23 to 63).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    // Without this, the margin of a wider box from an earlier case would still lie where a
    // narrower one expects untouched cells.
    ClearScreen();
    fp.terminal.Send("k");
    WarningBox("", std::string(c.len, 'w'), "");
    EXPECT_EQ(At(c.x1, 10).ch, 201);
    EXPECT_EQ(At(c.x2, 10).ch, 187);
    EXPECT_EQ(At(c.x1 - 1, 9).attr, 0x70);
    EXPECT_EQ(At(c.x2 + 1, 9).attr, 0x70);
    EXPECT_EQ(At(c.x1 - 2, 9).attr, 0x07);
    // Row 9 is above the shadow, which starts one row lower, so the cell right of the margin is
    // still untouched here.
    EXPECT_EQ(At(c.x2 + 2, 9).attr, 0x07);
  }
}

TEST_F(DialogsTest, OverlongWarningLinesAreCutSoTheBoxStaysOnScreen) {
  Backdrop();
  const ScreenModel before = Screen();
  fp.terminal.Send("k");
  WarningBox(std::string(200, 'w'), "", "");
  // 64 characters: box 8..76, margin 7..77, shadow to 79.
  EXPECT_EQ(At(8, 10).ch, 201);
  EXPECT_EQ(At(76, 10).ch, 187);
  EXPECT_EQ(RowText(12).substr(8, 67), " " + std::string(64, 'w') + "  ");
  for (Pos p : ChangedCells(before, Screen())) {
    EXPECT_GE(p.first, 7);
    EXPECT_LE(p.first, 79);
  }
}

TEST_F(DialogsTest, WaitKeyTakesOneWholeKey) {
  fp.terminal.Send(seq::kF5);
  fp.terminal.Send("q");
  WaitKey();
  EXPECT_EQ(ReadKey(), 'q');
}

TEST_F(DialogsTest, HotKeyLineHighlightsKeyLetters) {
  const std::string text = "press F4 to continue  ESC - quit program";
  ASSERT_EQ(text.size(), 40u);
  // Column 0 asks for centring: 40 characters take columns 20 to 59. "F4" starts at index 6, hence
  // column 26, and "ESC" at index 22, hence column 42.
  WriteHotKeyLine(0, 25, 0, 7, 4, text);
  EXPECT_EQ(RowText(25).substr(19, 40), text);
  EXPECT_EQ(At(19, 25), (Cell{' ', 0x07}));
  EXPECT_EQ(At(60, 25), (Cell{' ', 0x07}));
  const std::set<int> red = {26, 27, 42, 43, 44};
  for (int c = 20; c <= 59; ++c)
    EXPECT_EQ(At(c, 25).attr, red.count(c) ? 0x74 : 0x70) << "column " << c;
}

TEST_F(DialogsTest, HotKeyCharacterClasses) {
  struct Case {
    std::uint8_t ch;
    bool hot;
  } cases[] = {
      {'0', true},  {'9', true},  {'A', true},  {'Z', true},  {17, true},  {217, true},
      {2, true},    {31, true},   {128, true},  {255, true},  {'a', false}, {'z', false},
      {' ', false}, {'-', false}, {'@', false}, {'[', false}, {0, false},  {1, false},
      {127, false},
  };
  std::string text;
  // Appending one character at a time keeps the zero byte, which would end a C string early.
  for (const Case& c : cases) text += static_cast<char>(c.ch);
  WriteHotKeyLine(5, 3, 0, 7, 4, text);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Cell& cell = At(5 + static_cast<int>(i), 3);
    EXPECT_EQ(cell.ch, cases[i].ch);
    EXPECT_EQ(cell.attr, cases[i].hot ? 0x74 : 0x70) << "character " << int(cases[i].ch);
  }
}

TEST_F(DialogsTest, HotKeyLineRecordsAtMost40Highlights) {
  // All 50 letters qualify as hot, so only the limit can leave columns 41 to 50 in the plain
  // colour.
  WriteHotKeyLine(1, 2, 0, 7, 4, std::string(50, 'A'));
  for (int c = 1; c <= 50; ++c) EXPECT_EQ(At(c, 2).attr, c <= 40 ? 0x74 : 0x70) << c;
}

constexpr const char* kTitle = " KELBO ";
constexpr const char* kVersion = "Ver. 1.2";
constexpr const char* kDate = "08/14/92";

TEST_F(DialogsTest, StartupBannerBox) {
  Backdrop();
  const ScreenModel before = Screen();
  ShowBanner(30, 12, 9, 0, 1, kTitle, kVersion, kDate);
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(30, 12, 50, 17));
  EXPECT_EQ(At(30, 12), (Cell{218, 0x09}));
  EXPECT_EQ(At(50, 12), (Cell{191, 0x09}));
  EXPECT_EQ(At(30, 17), (Cell{192, 0x09}));
  EXPECT_EQ(At(50, 17), (Cell{217, 0x09}));
  // The literal is split because 'B' is a hex digit and would otherwise join the \x10 escape. The
  // explicit length of 15 keeps both zero bytes, which occupy cells of their own.
  const std::string credit("\x10" "By" "\x11" "\0" "K. Vantry" "\0", 15);
  const std::pair<int, std::string> lines[] = {
      {37, kTitle}, {33, credit}, {36, kVersion}, {36, kDate}};
  for (int i = 0; i < 4; ++i) {
    const int row = 13 + i;
    std::string want(19, ' ');
    // Column 31 is the first inside the frame, so the title at column 37 goes to offset 6 of the
    // 19 inner characters.
    want.replace(static_cast<std::size_t>(lines[i].first - 31), lines[i].second.size(),
                 lines[i].second);
    EXPECT_EQ(RowText(row).substr(30, 19), want) << "row " << row;
    for (int c = 31; c <= 49; ++c) EXPECT_EQ(At(c, row).attr, 0x09);
  }
}

TEST_F(DialogsTest, CentredBannerPlacesTheSameBox) {
  ShowBanner(30, 12, 9, 0, 1, kTitle, kVersion, kDate);
  const ScreenModel at30 = Screen();
  ClearScreen();
  ShowBanner(0, 12, 9, 0, 1, kTitle, kVersion, kDate);
  EXPECT_TRUE(ChangedCells(at30, Screen()).empty());
}

TEST_F(DialogsTest, CentredBannerFollowsTheLineThatStartsFurthestLeft) {
  // A 25-character title centres at 28, left of the credit line's 33: the box
  // runs from 26 to 26 + 25 + 4 = 55, raised to 56.
  ShowBanner(0, 2, 7, 0, 2, std::string(25, 't'), "v", "");
  EXPECT_EQ(At(26, 2).ch, 201);
  EXPECT_EQ(At(56, 2).ch, 187);
  // The empty date still takes its row: four inner rows plus the frame make rows 2 to 7.
  EXPECT_EQ(At(56, 7).ch, 188);
  EXPECT_EQ(RowText(3).substr(28, 25), std::string(25, 't'));
}

TEST_F(DialogsTest, OneLineBanner) {
  const std::string credit("\x10" "By" "\x11" "\0" "K. Vantry" "\0", 15);
  const std::string line = " KELBO  - " + credit + "ver. 1.2" + kDate;
  ASSERT_EQ(line.size(), 41u);
  const ScreenModel before = Screen();
  // Style 0 joins the lines without a frame and puts the title in capitals, but leaves "ver." as
  // given. The 41 characters, centred, run from column 20 to 60.
  ShowBanner(0, 3, 14, 1, 0, " kelbo ", "ver. 1.2", kDate);
  EXPECT_EQ(RowText(3).substr(19, 41), line);
  EXPECT_EQ(At(20, 3).attr, 0x1E);
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(20, 3, 60, 3));

  ClearScreen();
  ShowBanner(5, 4, 14, 1, 0, " kelbo ", "ver. 1.2", kDate);
  EXPECT_EQ(RowText(4).substr(4, 41), line);
}

TEST_F(DialogsTest, BeepPlaysCountTonesBackToBack) {
  // A count of zero or less makes no sound event at all, not even a closing silence.
  Beep(0, 200, 200);
  Beep(-3, 200, 200);
  EXPECT_TRUE(fp.speaker.events.empty());

  Beep(1, 200, 200);
  auto tones = fp.speaker.Tones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hz, 200u);
  EXPECT_EQ(tones[0].ms, 200);
  EXPECT_EQ(fp.speaker.events.back().hz, 0u);  // silent at the end

  fp.speaker.events.clear();
  const std::int64_t start = fp.clock.now_us;
  Beep(3, 500, 50);
  tones = fp.speaker.Tones();
  ASSERT_EQ(tones.size(), 3u);
  for (const auto& t : tones) {
    EXPECT_EQ(t.hz, 500u);
    EXPECT_EQ(t.ms, 50);
  }
  // Three tones of 50 ms put the closing silence at 150,000 microseconds on the fake clock, so
  // there is no gap between them.
  EXPECT_EQ(fp.speaker.events.back().at_us - start, 150'000);
}

// ExitProgram ends by throwing; this turns the exception into a value to inspect, and a plain
// return into a test failure.
ProgramExit Exit(std::string_view dir, bool clear) {
  try {
    ExitProgram(dir, clear);
  } catch (const ProgramExit& e) {
    return e;
  }
  ADD_FAILURE() << "ExitProgram returned";
  return {};
}

// Puts the working directory back after a test that changes it.
class DialogsExitTest : public DialogsTest {
 protected:
  void TearDown() override { std::filesystem::current_path(cwd_); }
  // Initialised when the fixture is constructed, before the test body can change directory.
  std::filesystem::path cwd_ = std::filesystem::current_path();
};

TEST_F(DialogsExitTest, ClearFlagLeavesABlankBlueScreenWithTheCursorShowing) {
  Backdrop();
  // Hidden first, so that a thin cursor afterwards proves the exit switched it back on.
  SetCursorVisible(false);
  const ProgramExit e = Exit("", true);
  EXPECT_EQ(e.code, 0);
  EXPECT_TRUE(e.message.empty());
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, (Cell{' ', 0x17}));
  EXPECT_EQ(GetCursorShape(), kCursorThin);
  // Checks what reached the terminal, not just the screen model.
  EXPECT_EQ(fp.terminal.last_presented.At(80, 25), (Cell{' ', 0x17}));
}

TEST_F(DialogsExitTest, WithoutClearFlagTheStartupModeIsLeft) {
  Backdrop();
  const ProgramExit e = Exit("", false);
  EXPECT_EQ(e.code, 0);
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(GetCursorShape(), kCursorThin);
}

TEST_F(DialogsExitTest, DirectoryThatCannotBeEnteredEndsWithCodeOne) {
  const std::string dir = "/nonexistent-kelbo-directory";
  const ProgramExit e = Exit(dir, true);
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.to_stderr);
  EXPECT_EQ(e.message,
            "kelbo: cannot change to directory " + dir + ": " + std::strerror(ENOENT));
  // The failed change must leave the working directory as it was.
  EXPECT_EQ(std::filesystem::current_path(), cwd_);
}

TEST_F(DialogsExitTest, DirectoryIsCutTo79Characters) {
  // A directory whose path is exactly 79 characters, named with more behind it.
  std::filesystem::path base = std::filesystem::temp_directory_path() / "kelbo-h1-exit";
  std::string name = base.string() + "-" + std::to_string(getpid()) + "-";
  name += std::string(79 - name.size(), 'd');
  ASSERT_EQ(name.size(), 79u);
  std::filesystem::create_directory(name);
  // The path passed is 89 characters. Cut to 79 it names the directory just created, so the exit
  // succeeds; uncut it would name a missing one and end with code 1.
  const ProgramExit e = Exit(name + "/not-there", false);
  // Read before going back, or the last check would see the restored directory instead of the one
  // the exit entered.
  const std::filesystem::path now = std::filesystem::current_path();
  std::filesystem::current_path(cwd_);
  std::filesystem::remove(name);
  EXPECT_EQ(e.code, 0) << e.message;
  EXPECT_EQ(now, std::filesystem::path(name));
}

}  // namespace
}  // namespace kelbo
