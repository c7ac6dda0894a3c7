/*
 * Draws on the fake platform's text screen and reads the cells back. Tests of a routine's extent
 * copy the screen first and let ChangedCells list what differs, usually over a backdrop that no
 * label or frame can match by chance. Screen columns and rows count from 1 but the strings from
 * RowText from 0, so substr(n) starts at column n + 1.
 */
#include "screenlib/writers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::FakePlatform;
using testing::RowText;

using testing::Border;
using testing::ChangedCells;
using Pos = testing::CellPos;

class WritersTest : public ::testing::Test {
 protected:
  void SetUp() override { fp.Start(); }
  Cell& At(int c, int r) { return Screen().At(c, r); }
  // A backdrop whose every cell changes under any label or frame.
  void Backdrop() { FillArea(1, 1, 80, 25, 15, 0, '\xB1'); }
  FakePlatform fp;
};

TEST_F(WritersTest, ShadingDarkensTheBackgroundAndKeepsBlinkAndCharacter) {
  // In an attribute the low four bits are the foreground, the next three the background and 0x80
  // is blink. The wanted values have background 0. Ordinary characters get foreground 7, while 176
  // to 178 get one that depends on their own: 0x4A becomes 0x03 under 176 but 0x07 under 175.
  struct Case {
    std::uint8_t ch, attr, want;
  } cases[] = {
      {177, 0x0F, 0x07}, {'A', 0x1E, 0x07}, {176, 0x4A, 0x03},
      {178, 0x70, 0x01}, {'A', 0x9F, 0x87}, {' ', 0x00, 0x07},
      {175, 0x4A, 0x07}, {179, 0x4A, 0x07},  // next to the shades: ordinary
      {176, 0xF6, 0x87},                     // brown shade stays light grey, blink kept
  };
  for (const Case& c : cases) {
    At(5, 3) = Cell{c.ch, c.attr};
    // ShadeCell counts from 0 and At from 1, so (4, 2) here is the cell At(5, 3).
    ShadeCell(4, 2);
    EXPECT_EQ(At(5, 3), (Cell{c.ch, c.want})) << int(c.ch) << " in " << int(c.attr);
    ShadeCell(4, 2);  // twice is once
    EXPECT_EQ(At(5, 3).attr, c.want);
  }
}

TEST_F(WritersTest, ShadingOutsideTheGridTouchesNothing) {
  Backdrop();
  const ScreenModel before = Screen();
  // Counted from 0, the grid ends at column 79 and row 24, so the first four positions lie one
  // step outside each edge. The last is the largest 16-bit value, where adding 1 would no longer
  // fit in 16 bits.
  for (auto [c, r] : {Pos{-1, 0}, Pos{0, -1}, Pos{80, 0}, Pos{0, 25}, Pos{32767, 32767}})
    ShadeCell(static_cast<std::int16_t>(c), static_cast<std::int16_t>(r));
  EXPECT_TRUE(ChangedCells(before, Screen()).empty());
}

TEST_F(WritersTest, ShadowLiesBelowAndRightOfTheBox) {
  Backdrop();
  const ScreenModel before = Screen();
  // The shadow is the box moved two columns right and one row down, less what the box covers: row
  // 7 from column 5 to 27, and columns 26 and 27 from row 4 to 7.
  DrawShadow(3, 3, 25, 6);
  std::set<Pos> want;
  for (int c = 5; c <= 27; ++c) want.insert({c, 7});
  for (int r = 4; r <= 7; ++r) want.insert({26, r}), want.insert({27, r});
  EXPECT_EQ(ChangedCells(before, Screen()), want);
  EXPECT_EQ(At(27, 7), (Cell{177, 0x07}));
}

TEST_F(WritersTest, ShadowAtTheScreenEdgeIsCut) {
  Backdrop();
  const ScreenModel before = Screen();
  // Uncut, this shadow would reach column 81; only column 80 remains of its right-hand strip.
  DrawShadow(60, 20, 79, 24);
  std::set<Pos> want;
  for (int c = 62; c <= 80; ++c) want.insert({c, 25});
  for (int r = 21; r <= 25; ++r) want.insert({80, r});
  EXPECT_EQ(ChangedCells(before, Screen()), want);
}

TEST_F(WritersTest, CursorSwitchUsesTheThinAndTheHiddenShape) {
  SetCursorVisible(false);
  EXPECT_EQ(GetCursorShape(), kCursorHidden);
  SetCursorVisible(true);
  EXPECT_EQ(GetCursorShape(), (CursorShape{5, 6}));
}

TEST_F(WritersTest, MainScreenRestoresOnceThenTheSlotIsFree) {
  WriteText(1, 1, 7, 0, "main screen");
  GotoXY(20, 20);
  const ScreenModel main = Screen();
  SaveMainScreen();
  ClearBox(1, 1, 80, 25, 7, 1);
  GotoXY(3, 3);
  RestoreMainScreen();
  EXPECT_TRUE(ChangedCells(main, Screen()).empty());
  EXPECT_EQ(CursorCol(), 20);

  // The screen must differ from the saved picture here, or a second restore that wrongly took
  // effect would go unnoticed.
  WriteText(1, 1, 7, 0, "after pop-up");
  const ScreenModel after = Screen();
  RestoreMainScreen();
  EXPECT_TRUE(ChangedCells(after, Screen()).empty());
  RestoreScreen(1);
  EXPECT_TRUE(ChangedCells(after, Screen()).empty());
}

TEST_F(WritersTest, PanelFillsBorderAndInsideThenFrames) {
  // The frame is colour 15 on 0 in style 2, the double line; the inside is character 177 in 14 on
  // 1, which makes attribute 0x1E.
  DrawPanel(2, 2, 10, 6, 15, 0, 2, 177, 14, 1);
  EXPECT_EQ(At(2, 2), (Cell{201, 0x0F}));
  EXPECT_EQ(At(10, 6), (Cell{188, 0x0F}));
  for (int r = 3; r <= 5; ++r)
    for (int c = 3; c <= 9; ++c) ASSERT_EQ(At(c, r), (Cell{177, 0x1E})) << c << "," << r;
}

TEST_F(WritersTest, PanelWithFillZeroIsOnlyAFrame) {
  Backdrop();
  const ScreenModel before = Screen();
  // With fill 0 the inside colours 14 and 4 have no effect, and the backdrop shows through the
  // frame.
  DrawPanel(2, 2, 10, 6, 15, 1, 1, 0, 14, 4);
  EXPECT_EQ(ChangedCells(before, Screen()), Border(2, 2, 10, 6));
}

TEST_F(WritersTest, ThinWritersForwardToTheToolkit) {
  // Six characters fit in columns 75 to 80; the other four go on at column 1 of row 2.
  WriteText(75, 1, 14, 1, "0123456789");
  EXPECT_EQ(RowText(1).substr(74), "012345");
  EXPECT_EQ(RowText(2).substr(0, 4), "6789");
  EXPECT_EQ(At(1, 2).attr, 0x1E);
  // Seven characters in 80 columns leave 73 spare; 36 go to the left, so the text starts at column
  // 37.
  WriteTextBetween(1, 80, 3, 7, 0, "ABCDEFG");
  EXPECT_EQ(RowText(3).substr(36, 7), "ABCDEFG");
  ClearBox(1, 1, 90, 1, 0, 7);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(At(80, 1).attr, 0x70);
}

TEST_F(WritersTest, CenterColumnIsFortyLessHalfTheLengthOnEightBits) {
  // The result wraps as an unsigned byte: length 100 gives 40 - 50 = -10, which becomes 246.
  // Length 300 is first cut to 255, and 40 - 127 = -87 becomes 169.
  struct Case {
    std::size_t len;
    int want;
  } cases[] = {{0, 40}, {1, 40}, {2, 39}, {31, 25}, {33, 24}, {78, 1}, {79, 1}, {80, 0},
               {100, 246}, {300, 169}};  // texts are cut to 255 first
  for (const Case& c : cases)
    EXPECT_EQ(CenterColumn(std::string(c.len, 'x')), c.want) << c.len;
}

TEST_F(WritersTest, WriteCenteredWritesTheTitleFromItsCentringColumn) {
  const std::string title = " KELBO - a lottery simulation  ";
  ASSERT_EQ(title.size(), 31u);
  EXPECT_EQ(WriteCentered(1, 15, 1, title), 25);
  EXPECT_EQ(RowText(1).substr(24, 31), title);
  EXPECT_EQ(At(24, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(At(25, 1).attr, 0x1F);
}

TEST_F(WritersTest, LabelBoxFramesItsTextWithOneBlankEachSide) {
  Backdrop();
  const ScreenModel before = Screen();
  // The 24 characters fill columns 29 to 52; a blank on each side and then the frame make it 27 to
  // 54.
  LabelBox(29, 14, 14, 1, 1, std::string(24, ' '));
  std::set<Pos> want;
  for (int r = 13; r <= 15; ++r)
    for (int c = 27; c <= 54; ++c) want.insert({c, r});
  EXPECT_EQ(ChangedCells(before, Screen()), want);
  EXPECT_EQ(At(27, 13), (Cell{218, 0x1E}));
  EXPECT_EQ(At(54, 15), (Cell{217, 0x1E}));
  EXPECT_EQ(At(28, 14), (Cell{' ', 0x1E}));
}

TEST_F(WritersTest, TwoLineLabelBoxLeavesTheSecondRowForValues) {
  Backdrop();
  const ScreenModel before = Screen();
  const std::string first = "Three Number Match:";
  ASSERT_EQ(first.size(), 19u);
  TwoLineLabelBox(5, 4, 15, 1, 2, first, "");
  std::set<Pos> want;
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 25; ++c) want.insert({c, r});
  EXPECT_EQ(ChangedCells(before, Screen()), want);
  EXPECT_EQ(At(3, 3).ch, 201);
  EXPECT_EQ(At(25, 6).ch, 188);
  EXPECT_EQ(RowText(4).substr(2, 23), "\xBA " + first + " \xBA");
  EXPECT_EQ(RowText(5).substr(2, 23), "\xBA" + std::string(21, ' ') + "\xBA");
}

TEST_F(WritersTest, TwoLineLabelBoxIndentsTheShorterLine) {
  // The two-letter line is set (6 - 2) / 2 = 2 columns in from the six-letter one.
  TwoLineLabelBox(10, 4, 7, 0, 1, "ab", "abcdef");  // second longer: first indented
  EXPECT_EQ(RowText(4).substr(9, 6), "  ab  ");
  EXPECT_EQ(RowText(5).substr(9, 6), "abcdef");
  EXPECT_EQ(At(17, 3).ch, 191);  // frame to x + 6 + 1
  ClearScreen();
  // On a tie the lines do not align: the first starts at column 11, the second at 10.
  TwoLineLabelBox(10, 4, 7, 0, 1, "abc", "abc");  // equal: the second counts as longer
  EXPECT_EQ(RowText(4).substr(9, 4), " abc");
  EXPECT_EQ(RowText(5).substr(9, 4), "abc ");
}

TEST_F(WritersTest, CenteredLabelBoxPlacesTextAndFrameAroundTheCentre) {
  const std::string text(33, 'x');
  // Thirty-three characters start at column 40 - 16 = 24 and end at 56, so the frame stands in
  // columns 22 and 58.
  CenteredLabelBox(20, 0, 7, 1, text);
  EXPECT_EQ(RowText(20).substr(21, 37), "\xB3 " + text + " \xB3");
  EXPECT_EQ(At(22, 19).ch, 218);
  EXPECT_EQ(At(58, 21).ch, 217);
  EXPECT_EQ(At(21, 20), (Cell{' ', 0x07}));
  EXPECT_EQ(At(59, 20), (Cell{' ', 0x07}));
}

TEST(IsEvenTest, TruncatingDivision) {
  struct Case {
    std::int16_t n;
    bool even;
  } cases[] = {{0, true}, {-4, true}, {7, false}, {-3, false}, {2, true}, {-1, false},
               {32767, false}, {-32768, true}};
  // In C++ -3 % 2 is -1, so a test for a remainder of 1 would take negative odd numbers for even.
  for (const Case& c : cases) EXPECT_EQ(IsEven(c.n), c.even) << c.n;
}

}  // namespace
}  // namespace kelbo
