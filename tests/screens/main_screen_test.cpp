/*
 * Checks the main screen that the fixture has already drawn with five known sets: the whole
 * picture against a golden, then the backdrop, the place of each set box, and a set with fewer
 * than six numbers. The tests change shared state in Game or on the screen, call the drawing
 * functions again and read the cells back.
 */
#include "screens/main_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screenlib/writers.h"
#include "game/game_state.h"
#include "tests/screens/main_screen_fixture.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::CompareWithGolden;
using testing::MainScreenTest;
using testing::RowText;

TEST_F(MainScreenTest, LayoutWithTheFiveRandomSets) {
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/main_screen_random.txt"), "");
  // ShowPickSets leaves the current set and the anchor at the last box drawn, set 5.
  EXPECT_EQ(Game.CurrentSet, 5);
  EXPECT_EQ(SetBoxAnchor.Col, 49);
  EXPECT_EQ(SetBoxAnchor.Row, 14);
}

TEST_F(MainScreenTest, DrawMainScreenDrawsNoSetBoxButRedrawsEverythingElse) {
  // Row 10 runs through the boxes of sets 1 to 3, so plain backdrop there shows that both the
  // stray text and the boxes are gone.
  WriteText(10, 10, 4, 4, "xxxxxxxxxx");
  WriteText(30, 23, 4, 4, "yyyyy");
  DrawMainScreen();
  const Cell backdrop{177, 0x0F};
  for (int col = 2; col <= 79; ++col) {
    ASSERT_EQ(Screen().At(col, 10), backdrop) << col;
    ASSERT_EQ(Screen().At(col, 23), backdrop) << col;
  }
}

// Each box from its anchor: frame, caption, six slots with blue columns
// between them, and the set's numbers over the slots.
TEST_F(MainScreenTest, SetBoxesLieOnTheirAnchors) {
  struct Box {
    int set, left, top, caption;
  };
  for (const Box b : {Box{1, 7, 9, 15}, Box{2, 31, 9, 39}, Box{3, 55, 9, 63}, Box{4, 3, 13, 11},
                      Box{5, 58, 13, 66}}) {
    SCOPED_TRACE(b.set);
    const int right = b.left + 20;
    EXPECT_EQ(Screen().At(b.left, b.top), (Cell{218, 0x1E}));
    EXPECT_EQ(Screen().At(right, b.top + 2), (Cell{217, 0x1E}));
    EXPECT_EQ(RowText(b.top).substr(static_cast<std::size_t>(b.caption - 1), 5),
              "Set " + std::to_string(b.set));
    // Slots 1..6 from two columns in; a set of six is one light grey strip.
    const std::string want = Game.PickSets[static_cast<std::size_t>(b.set)].SetText.str();
    // Columns count from 1 and the string from 0, so index left + 1 is column left + 2. Six
    // two-digit slots with five gaps make 17 columns.
    EXPECT_EQ(RowText(b.top + 1).substr(static_cast<std::size_t>(b.left + 1), 17), want);
    for (int col = b.left + 2; col <= b.left + 18; ++col)
      EXPECT_EQ(Screen().At(col, b.top + 1).attr, 0x70) << col;
    EXPECT_EQ(Screen().At(b.left + 1, b.top + 1), (Cell{' ', 0x1E}));
    EXPECT_EQ(Screen().At(b.left + 19, b.top + 1), (Cell{' ', 0x1E}));
  }
}

TEST_F(MainScreenTest, ASetOfTwoLeavesItsOtherSlotsBlankWithBlueColumnsBetween) {
  ClearDrawFlags();
  // A picked number is marked at its own index with its own value; BuildSetText turns the marks
  // into set 1's text, which must happen before ShowPickSets draws it.
  Game.PickFlags[5] = 5;
  Game.PickFlags[12] = 12;
  BuildSetText(1);
  ShowPickSets();
  EXPECT_EQ(RowText(10).substr(7, 19), "  5 12" + std::string(13, ' '));
  const std::string attrs = [] {
    std::string s;
    for (int col = 8; col <= 27; ++col) s += Screen().At(col, 10).attr == 0x70 ? 'g' : 'b';
    return s;
  }();
  // The string covers columns 8 to 27. The text 5 12 greys columns 9 to 13, gap included, while
  // the four blank slots after it keep blue columns between them; the last b is the frame.
  EXPECT_EQ(attrs, "bgggggbggbggbggbggbb");
}

}  // namespace
}  // namespace kelbo
