/*
 * Checks the frequency graph first as arithmetic, then as a drawn screen. GraphScaleHundredths
 * turns the largest count into hundredths of a count per row, and GraphBarHeight divides a count
 * by that scale into whole rows. The screen tests fill Game.DrawCounts before Show draws the
 * graph, then read bars, labels and colours back from Screen().
 */
#include "screens/graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/game_state.h"
#include "tests/screens/screens_start.h"
#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::CompareWithGolden;
using testing::FakePlatform;

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

TEST(GraphScaleTest, HundredthsOfTheScale) {
  struct Case {
    std::uint64_t m;
    WideSum k;
  };
  // The largest 64-bit count has a scale beyond 64 bits, so the expected value is put together
  // from a high part and a low part.
  const WideSum past64 = (WideSum{4} << 64) + 10'061'860'403'841'573'654u;
  // Up to 22 the scale stays at 100, one count to a row. Above that the values follow 100 * M / 22
  // + 50, rounded down: 23 gives 104 + 50 = 154, and 44 gives 200 + 50 = 250.
  for (const Case c : {Case{0, 100}, Case{1, 100}, Case{22, 100}, Case{23, 154}, Case{44, 250},
                       Case{255, 1209}, Case{1'000'000'000'000, 4'545'454'545'504},
                       Case{kMax64, past64}}) {
    EXPECT_TRUE(GraphScaleHundredths(c.m) == c.k) << "M " << c.m;
  }
}

// The tallest bar for every largest count up to 255, range by range, and far past it.
TEST(GraphScaleTest, TallestBarStaysBelowTwentyTwoRows) {
  struct Range {
    std::uint64_t from, to, rows;
  };
  // Heights round down: 28 has scale 177 and 2800 / 177 gives 15 rows, while 29 has scale 181 and
  // reaches 16. The inner loop also tests m >= r.from because ++m wraps to 0 after kMax64 and
  // would otherwise never end.
  for (const Range r : {Range{23, 23, 14}, Range{24, 28, 15}, Range{29, 37, 16},
                        Range{38, 48, 17}, Range{49, 68, 18}, Range{69, 107, 19},
                        Range{108, 228, 20}, Range{229, 255, 21},
                        Range{1'000'000'000'000, 1'000'000'000'000, 21},
                        Range{kMax64, kMax64, 21}})
    for (std::uint64_t m = r.from; m >= r.from && m <= r.to; ++m)
      ASSERT_EQ(GraphBarHeight(m, GraphScaleHundredths(m)), r.rows) << "M " << m;
  for (std::uint64_t m = 0; m <= 22; ++m)
    ASSERT_EQ(GraphBarHeight(m, GraphScaleHundredths(m)), m) << "M " << m;
}

TEST(GraphScaleTest, BarHeightsUnderAScale) {
  struct Case {
    std::uint64_t m, count, rows;
  };
  for (const Case c : {Case{22, 22, 22}, Case{22, 0, 0}, Case{23, 23, 14}, Case{23, 22, 14},
                       Case{23, 1, 0}, Case{44, 44, 17}, Case{44, 40, 16}, Case{44, 5, 2},
                       Case{kMax64, kMax64 / 2, 10}, Case{kMax64, 1, 0}})
    EXPECT_EQ(GraphBarHeight(c.count, GraphScaleHundredths(c.m)), c.rows)
        << "M " << c.m << " count " << c.count;
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::StartScreensLayer(fp); }
  void Show() {
    // The key is queued first because the graph stays up until one is read.
    fp.terminal.Send("x");
    ShowFrequencyGraph();
  }
  // The column of number n, bottom to top from row 22.
  static std::string Bar(int n) {
    // Number n stands in column n + 15, so 1 to 49 fill columns 16 to 64; counting stops at the
    // first cell that is not the bar character.
    std::string s;
    for (int row = 22; row >= 1 && Screen().At(n + 15, row).ch == 177; --row) s += '#';
    return s;
  }
  FakePlatform fp;
};

TEST_F(GraphTest, LabelsBarsAndColours) {
  for (int n = 1; n <= 49; ++n) Game.DrawCounts[static_cast<std::size_t>(n)] = static_cast<std::uint64_t>(n * 7 % 45);
  // 44 is the largest count, so the scale is 250 and the counts 44, 40 and 5 give 17, 16 and 2
  // rows.
  Game.DrawCounts[1] = 44;
  Game.DrawCounts[2] = 40;
  Game.DrawCounts[3] = 5;
  Game.DrawCounts[7] = 0;
  Show();
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/graph.txt"), "");

  EXPECT_EQ(Bar(1).size(), 17u);
  EXPECT_EQ(Bar(2).size(), 16u);
  EXPECT_EQ(Bar(3).size(), 2u);
  EXPECT_EQ(Bar(7).size(), 0u);  // never drawn: a label and no bar
  // Odd numbers yellow, even numbers green, both on blue.
  EXPECT_EQ(Screen().At(16, 22).attr, 0x1E);
  EXPECT_EQ(Screen().At(17, 22).attr, 0x12);
  EXPECT_EQ(Screen().At(18, 21).attr, 0x1E);
  // Seventeen rows up from row 22 end at row 6, so row 5 is the first free cell.
  EXPECT_EQ(Screen().At(16, 5), (Cell{' ', 0x0F}));  // above the bar
  // 7: one digit on row 23, row 24 stays black; 23: tens over units.
  EXPECT_EQ(Screen().At(22, 23), (Cell{'7', 0x1E}));
  EXPECT_EQ(Screen().At(22, 24), (Cell{' ', 0x0F}));
  EXPECT_EQ(Screen().At(38, 23), (Cell{'2', 0x1E}));
  EXPECT_EQ(Screen().At(38, 24), (Cell{'3', 0x1E}));
  EXPECT_EQ(Screen().At(64, 23), (Cell{'4', 0x1E}));
  EXPECT_EQ(Screen().At(64, 24), (Cell{'9', 0x1E}));
  // Columns 15 and 65 lie just outside the first and last labels.
  EXPECT_EQ(Screen().At(15, 23), (Cell{' ', 0x0F}));
  EXPECT_EQ(Screen().At(65, 23), (Cell{' ', 0x0F}));
}

TEST_F(GraphTest, CountsOfTwentyTwoOrLessAreTheirOwnHeights) {
  for (int n = 1; n <= 49; ++n) Game.DrawCounts[static_cast<std::size_t>(n)] = static_cast<std::uint64_t>(n % 23);
  Show();
  for (int n = 1; n <= 49; ++n) EXPECT_EQ(Bar(n).size(), static_cast<std::size_t>(n % 23)) << n;
  EXPECT_EQ(Screen().At(37, 1).ch, 177);  // 22 reaches row 1
}

TEST_F(GraphTest, AHugeCountGetsTwentyOneRows) {
  // The half row added to the scale keeps the tallest bar at 21 rows, so it ends at row 2 and row
  // 1 stays black; 255 is too small here for even one row.
  Game.DrawCounts[5] = 1'000'000'000'000;
  Game.DrawCounts[6] = 999'999'999'999;
  Game.DrawCounts[8] = 255;
  Show();
  EXPECT_EQ(Bar(5).size(), 21u);
  EXPECT_EQ(Bar(6).size(), 21u);
  EXPECT_EQ(Bar(8).size(), 0u);
  EXPECT_EQ(Screen().At(20, 1), (Cell{' ', 0x0F}));
}

TEST_F(GraphTest, AFunctionKeyLeavingTheGraphLeavesNothingPending) {
  // The x waits behind F7: if the graph took only part of the function key, GetKeyCode would
  // return the rest instead of x.
  fp.terminal.Send(seq::kF7);
  fp.terminal.Send("x");
  ShowFrequencyGraph();
  EXPECT_EQ(GetKeyCode(), 'x');
}

}  // namespace
}  // namespace kelbo
