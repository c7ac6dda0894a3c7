/*
 * Checks the text screen cell by cell: which cells a drawing call changes, which it leaves alone,
 * and how saved screens and the start-up state come back. The drawing calls are free functions
 * that act on one shared model, read back through Screen(), RowText and At. The usual path is to
 * fill a background, copy the model, draw, and compare copy and model with ChangedCells, so that a
 * stray write anywhere in the grid shows. Columns and rows count from 1 on an 80 by 25 grid, while
 * RowText strings and the cells array count from 0.
 */
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <set>

#include "tests/support/fakes.h"
#include "toolkit/toolkit.h"

namespace kelbo {
namespace {

using testing::CellPos;
using testing::ChangedCells;
using testing::FakePlatform;
using testing::Rect;
using testing::RowText;
using Pos = CellPos;

// A screen where every cell differs from a blank, so writes of blanks show.
void FillBackground() { FillArea(1, 1, 80, 25, 2, 0, '.'); }

class ScreenTest : public ::testing::Test {
 protected:
  // Starting the platform again for each test resets the shared model, so nothing drawn or saved
  // by an earlier test leaks into the next.
  void SetUp() override { fp.Start(); }
  const Cell& At(int c, int r) { return Screen().At(c, r); }
  FakePlatform fp;
};

// The sum wraps in eight bits: 7 + 16 * 16 = 263 gives 7, and 255 + 16 * 255 = 4335 gives 239.
TEST(ColorAttrTest, ForegroundPlusSixteenTimesBackgroundModulo256) {
  struct Case {
    std::uint8_t f, b, want;
  } cases[] = {
      {7, 1, 23},     {15, 12, 207},  // a bright background sets the blink bit
      {0, 0, 0},      {15, 15, 255},
      {16, 0, 16},    // a foreground above 15 runs into the background
      {7, 16, 7},     {255, 255, 239},
  };
  // The int casts make a failure print numbers; a std::uint8_t would be streamed as a character.
  for (const Case& c : cases)
    EXPECT_EQ(ColorAttr(c.f, c.b), c.want) << int(c.f) << "," << int(c.b);
}

// A count past 80 is not capped at 80: 81 yields one character, not eighty.
TEST(RepeatCharTest, CountsUpTo80AndASingleCharacterAbove) {
  struct Case {
    std::uint8_t n;
    std::string want;
  } cases[] = {
      {0, ""}, {1, "x"}, {5, "xxxxx"}, {80, std::string(80, 'x')}, {81, "x"}, {255, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(RepeatChar(c.n, 'x').str(), c.want) << int(c.n);
}

TEST_F(ScreenTest, PutTextWritesOnlyTheFirst80Characters) {
  std::string s(80, 'a');
  // The b's would land in row 2 if the text were not cut, because text otherwise runs on into the
  // next row.
  s += std::string(20, 'b');
  const ScreenModel before = Screen();
  PutText(1, 1, 14, 1, s);
  EXPECT_EQ(RowText(1), std::string(80, 'a'));
  EXPECT_EQ(At(80, 1).attr, 0x1E);
  EXPECT_EQ(RowText(2), RowText(before, 2));
}

TEST_F(ScreenTest, PutTextRunsOnIntoTheNextRow) {
  PutText(75, 3, 7, 0, "0123456789");
  // Columns 75 to 80 take six characters, and offset 74 in the string is column 75. The blank
  // after "6789" shows that the text ends there.
  EXPECT_EQ(RowText(3).substr(74), "012345");
  EXPECT_EQ(RowText(4).substr(0, 5), "6789 ");
}

TEST_F(ScreenTest, PutTextAttrDropsWhatPassesTheLastCell) {
  FillBackground();
  const ScreenModel before = Screen();
  PutTextAttr(75, 25, 0x4F, "0123456789");
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(75, 25, 80, 25));
  EXPECT_EQ(RowText(25).substr(74), "012345");
  EXPECT_EQ(At(80, 25).attr, 0x4F);
}

// Texts are written in runs of sixteen and eight cells: every length up to
// past two runs, from a column near a row's end and near the last cell, must
// change exactly its own cells.
TEST_F(ScreenTest, PutTextAttrOfAnyLengthWritesExactlyItsCells) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char>('A' + i % 26);
  // The starts cover a row's beginning, a wrap after 11 cells (columns 70 to 80), and the grid's
  // end, where 36 cells remain and lengths 37 to 40 must be cut.
  for (const Pos& start : {Pos{1, 1}, Pos{70, 3}, Pos{45, 25}}) {
    for (std::size_t len = 0; len <= text.size(); ++len) {
      FillBackground();
      const ScreenModel before = Screen();
      PutTextAttr(static_cast<std::uint8_t>(start.first), static_cast<std::uint8_t>(start.second),
                  0x1E, std::string_view(text).substr(0, len));
      // Turns the position into an index into cells: column 45, row 25 gives 24 * 80 + 44 = 1964.
      // With 40 characters the end would be 2004, so it is capped at 2000.
      const int first = (start.second - 1) * 80 + (start.first - 1);
      const int last = std::min(first + static_cast<int>(len), 80 * 25);
      for (int cell = 0; cell < 80 * 25; ++cell) {
        const Cell got = Screen().cells[static_cast<std::size_t>(cell)];
        const Cell want = cell >= first && cell < last
                              ? Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(cell - first)]), 0x1E}
                              : before.cells[static_cast<std::size_t>(cell)];
        // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 failures for a
        // single length.
        ASSERT_EQ(got, want) << "length " << len << " from column " << start.first << " row "
                             << start.second << ", cell " << cell;
      }
    }
  }
}

TEST_F(ScreenTest, PositionsOutsideTheGridWriteNothing) {
  FillBackground();
  const ScreenModel before = Screen();
  const std::pair<std::uint8_t, std::uint8_t> starts[] = {{0, 5}, {5, 0}, {81, 5}, {5, 26},
                                                          {255, 255}};
  for (auto [x, y] : starts) {
    PutTextAttr(x, y, 0x70, "text");
    PutText(x, y, 0, 7, "text");
    GotoXY(x, y);
  }
  EXPECT_TRUE(ChangedCells(before, Screen()).empty());
  // A cursor move outside the grid is ignored, not clamped: clamping {81, 5} would have left the
  // cursor in column 80.
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, PutTextBetweenCentresWithTheOddSpareColumnOnTheRight) {
  struct Case {
    std::uint8_t x1, x2;
    std::string s;
    int start;
  } cases[] = {
      {1, 80, "ABCDEFG", 37},  // 73 spare: 36 left, 37 right
      {1, 80, "ABCDEF", 38},
      {1, 5, "AB", 2},         // 3 spare: 1 left, 2 right
      {10, 12, "ABCDE", 10},   // longer than the span: from x1, past x2
      {10, 12, "ABC", 10},
      {20, 10, "AB", 20},      // reversed span: from x1
  };
  // The start is x1 plus half the spare columns, rounded down: for seven letters in 1 to 80, 73 /
  // 2 = 36, so column 37.
  for (const Case& c : cases) {
    // The expected string describes the whole row, so the previous case's text has to go first.
    ClearScreen();
    PutTextBetween(c.x1, c.x2, 2, 7, 0, c.s);
    std::string want = std::string(static_cast<std::size_t>(c.start - 1), ' ') + c.s;
    want += std::string(80 - want.size(), ' ');
    EXPECT_EQ(RowText(2), want) << c.s << " between " << int(c.x1) << " and " << int(c.x2);
  }
  ClearScreen();
  PutTextBetween(1, 80, 2, 7, 0, std::string(100, 'z'));
  EXPECT_EQ(RowText(2), std::string(80, 'z'));
  EXPECT_EQ(RowText(3), std::string(80, ' '));
}

TEST_F(ScreenTest, ClearAreaStopsAtColumn80AndSkipsAnEmptyRowRange) {
  FillBackground();
  // The right edge is clipped, not wrapped: columns 81 to 90 must not spill into row 2, which
  // keeps its dots.
  ClearArea(1, 1, 90, 1, 7, 1);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(At(c, 1).attr, 0x17) << c;
  EXPECT_EQ(RowText(2), std::string(80, '.'));

  const ScreenModel before = Screen();
  ClearArea(1, 5, 80, 4, 7, 1);  // Y1 > Y2
  EXPECT_TRUE(ChangedCells(before, Screen()).empty());
}

TEST_F(ScreenTest, AreasReachingPastTheGridWriteOnlyTheCellsInside) {
  const ScreenModel before = Screen();
  FillArea(79, 24, 200, 200, 14, 4, '#');
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(79, 24, 80, 25));
  EXPECT_EQ(At(80, 25), (Cell{'#', 0x4E}));
  // Returns the screen to the blank state held in the copy taken at the top, so that copy serves
  // for the second comparison too.
  ClearScreen();
  // Zero edges are clipped to 1. The cells stay blanks, so only the attribute, 0x70 against 0x07,
  // marks them as changed.
  ClearArea(0, 0, 2, 1, 0, 7);
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(1, 1, 2, 1));
}

TEST_F(ScreenTest, FrameStylesUseTheirSixCharacters) {
  struct Case {
    std::uint8_t style, tl, tr, bl, br, h, v;
  } cases[] = {
      {0, ' ', ' ', ' ', ' ', ' ', ' '},
      {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186},
      {3, 214, 183, 211, 189, 196, 186},
      {4, 213, 184, 212, 190, 205, 179},
      {177, 177, 177, 177, 177, 177, 177},
      {'*', '*', '*', '*', '*', '*', '*'},
  };
  // Styles 0 to 4 select a set of characters; 177 and '*' are themselves the character drawn on
  // all sides.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    FillBackground();
    const ScreenModel before = Screen();
    DrawFrame(3, 2, 7, 5, 15, 1, c.style);
    const std::string top = std::string(1, char(c.tl)) + std::string(3, char(c.h)) + char(c.tr);
    const std::string bottom = std::string(1, char(c.bl)) + std::string(3, char(c.h)) + char(c.br);
    const std::string side = std::string(1, char(c.v)) + "..." + char(c.v);
    EXPECT_EQ(RowText(2).substr(2, 5), top);
    EXPECT_EQ(RowText(3).substr(2, 5), side);
    EXPECT_EQ(RowText(4).substr(2, 5), side);
    EXPECT_EQ(RowText(5).substr(2, 5), bottom);
    // Border only, all in one attribute; the inside and the rest untouched.
    const std::set<CellPos> changed = ChangedCells(before, Screen());
    // Columns 3 to 7 by rows 2 to 5 make 20 cells, less an inside of 3 by 2, which leaves 14.
    EXPECT_EQ(changed.size(), 14u);
    for (auto [col, row] : changed) {
      EXPECT_TRUE(col == 3 || col == 7 || row == 2 || row == 5) << col << "," << row;
      EXPECT_EQ(At(col, row).attr, 0x1F);
    }
  }
}

TEST_F(ScreenTest, TwoByTwoFrameIsItsFourCorners) {
  FillBackground();
  const ScreenModel before = Screen();
  DrawFrame(10, 5, 11, 6, 7, 0, 1);
  EXPECT_EQ(ChangedCells(before, Screen()), Rect(10, 5, 11, 6));
  EXPECT_EQ(At(10, 5).ch, 218);
  EXPECT_EQ(At(11, 5).ch, 191);
  EXPECT_EQ(At(10, 6).ch, 192);
  EXPECT_EQ(At(11, 6).ch, 217);
}

TEST_F(ScreenTest, FrameOnTheScreenEdgeStaysInTheGrid) {
  FillBackground();
  DrawFrame(1, 1, 80, 25, 15, 0, 2);
  EXPECT_EQ(RowText(1), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(25), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(RowText(13), "\xBA" + std::string(78, '.') + "\xBA");
  // A frame past the grid draws only the cells inside it.
  const ScreenModel before = Screen();
  // The top edge shows at columns 79 and 80 and the left edge at row 25. Cell (80, 25) is inside
  // the frame, so it keeps the first frame's corner.
  DrawFrame(79, 24, 90, 30, 15, 0, 1);
  EXPECT_EQ(ChangedCells(before, Screen()), (std::set<CellPos>{{79, 24}, {80, 24}, {79, 25}}));
}

TEST_F(ScreenTest, FilledFrameClearsItsInsideInTheFrameColours) {
  FillBackground();
  DrawFilledFrame(2, 2, 6, 5, 7, 1, 2);
  // A hex escape swallows any hex digits after it; the blank and the dot here end each one
  // properly.
  EXPECT_EQ(RowText(3).substr(0, 7), ".\xBA   \xBA.");
  EXPECT_EQ(At(4, 4), (Cell{' ', 0x17}));
  EXPECT_EQ(RowText(6).substr(0, 7), ".......");
}

class SlotTest : public ScreenTest {
 protected:
  // A picture with the cursor somewhere and in a shape of its own.
  ScreenModel Picture() {
    FillBackground();
    PutText(10, 10, 14, 1, "saved");
    GotoXY(12, 7);
    SetCursorShape(kCursorHalfBlock);
    SetSpareRow(24);
    return Screen();
  }
  // Changes everything Picture sets, cells, cursor, shape and spare row, so that a restore which
  // forgets one of them fails in ExpectScreen.
  void DrawOver() {
    ClearArea(1, 1, 80, 25, 7, 1);
    GotoXY(1, 25);
    SetCursorShape(kCursorHidden);
    SetSpareRow(25);
  }
  // Pass a copy taken earlier; the live model would only be compared with itself.
  static void ExpectScreen(const ScreenModel& want) {
    EXPECT_TRUE(ChangedCells(want, Screen()).empty());
    EXPECT_EQ(Screen().cursor_col, want.cursor_col);
    EXPECT_EQ(Screen().cursor_row, want.cursor_row);
    EXPECT_EQ(Screen().shape, want.shape);
    EXPECT_EQ(Screen().spare_row, want.spare_row) << "the row a 24-row terminal leaves out";
  }
};

// The screen being drawn names its spare row; a cleared screen has row 25.
TEST_F(SlotTest, SpareRowIsTheDrawnScreensOwn) {
  EXPECT_EQ(Screen().spare_row, 25);
  for (int row : {0, 26, 255}) {
    SetSpareRow(static_cast<std::uint8_t>(row));
    EXPECT_EQ(Screen().spare_row, 25) << row;
  }
  SetSpareRow(24);
  EXPECT_EQ(Screen().spare_row, 24);
  ClearScreen();
  EXPECT_EQ(Screen().spare_row, 25);
}

TEST_F(SlotTest, RestoreBringsBackCellsCursorAndShapeAndMayRepeat) {
  const ScreenModel saved = Picture();
  SaveScreen(1);
  DrawOver();
  RestoreScreen(1);
  ExpectScreen(saved);
  DrawOver();
  RestoreScreen(1);  // the slot stays filled
  ExpectScreen(saved);
}

TEST_F(SlotTest, DisposedEmptyAndMissingSlotsRestoreNothing) {
  Picture();
  SaveScreen(1);
  SaveScreen(11);
  SaveScreen(0);
  DisposeScreen(1);
  DrawOver();
  const ScreenModel now = Screen();
  // Slot 1 was disposed of, 2 and 10 were never filled in this test, and 0, 11 and 255 lie outside
  // the range, so saving to 0 and 11 stored nothing.
  for (int n : {0, 1, 2, 10, 11, 255}) RestoreScreen(static_cast<std::uint8_t>(n));
  ExpectScreen(now);
}

TEST_F(SlotTest, SlotsAreIndependentAndSavingAgainReplaces) {
  const ScreenModel first = Picture();
  SaveScreen(1);
  DrawOver();
  const ScreenModel second = Screen();
  // Slots 10 and 2 first hold the same picture. Saving to 2 again must leave 10 alone, which shows
  // that each slot has its own copy.
  SaveScreen(10);
  SaveScreen(2);
  PutText(1, 1, 0, 7, "newer");
  const ScreenModel third = Screen();
  SaveScreen(2);
  RestoreScreen(1);
  ExpectScreen(first);
  RestoreScreen(10);
  ExpectScreen(second);
  RestoreScreen(2);
  ExpectScreen(third);
}

TEST_F(SlotTest, StartingTheToolkitEmptiesTheSlots) {
  Picture();
  SaveScreen(1);
  fp.Start();
  // Taken after the restart, so a slot that survived it would bring back Picture's cells and
  // differ from this.
  const ScreenModel fresh = Screen();
  RestoreScreen(1);
  ExpectScreen(fresh);
}

TEST_F(ScreenTest, StartAndStartupModeGiveABlankScreenAndTheStartupCursor) {
  const Cell blank{' ', 0x07};
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, blank);
  EXPECT_EQ(GetCursorShape(), kCursorUnderline);

  PutText(30, 12, 15, 4, "something");
  GotoXY(30, 12);
  SetCursorShape(kCursorHidden);
  RestoreStartupMode();
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, blank);
  EXPECT_EQ(GetCursorShape(), kCursorUnderline);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, ClearScreenBlanksAndHomesButKeepsTheShape) {
  FillBackground();
  GotoXY(80, 25);
  // Differs from the start-up underline, so a shape that was kept can be told from one that was
  // reset.
  SetCursorShape(kCursorThin);
  EXPECT_EQ(CursorCol(), 80);
  EXPECT_EQ(CursorRow(), 25);
  ClearScreen();
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(GetCursorShape(), kCursorThin);
}

TEST_F(ScreenTest, PresentHandsTheModelToTheTerminal) {
  PutText(1, 1, 7, 0, "shown");
  PresentScreen(false);
  PresentScreen(true);
  // Both calls count here and only the forced one below; an exact 2 also shows that PutText does
  // not present by itself.
  EXPECT_EQ(fp.terminal.presents, 2);
  EXPECT_EQ(fp.terminal.forced_presents, 1);
  EXPECT_EQ(RowText(fp.terminal.last_presented, 1).substr(0, 5), "shown");
  EXPECT_EQ(CurrentPlatform().terminal, &fp.terminal);
}

TEST(ScreenWithoutTerminalTest, PresentIsANoOp) {
  // Never started; it only lends its clock. As that clock is in use, the fake takes the toolkit
  // off the platform when it is destroyed.
  FakePlatform fp;
  Platform none;
  none.clock = &fp.clock;
  InitToolkit(none);
  PresentScreen(true);
  EXPECT_EQ(CurrentPlatform().terminal, nullptr);
  EXPECT_EQ(CurrentPlatform().clock, &fp.clock);
}

}  // namespace
}  // namespace kelbo
