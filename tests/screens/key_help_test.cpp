#include "screens/key_help.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/screens/screens_start.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::CompareWithGolden;
using testing::FakePlatform;

class KeyHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartScreensLayer(fp);
    fp.terminal.Send("x");
    ShowKeyHelp();
  }
  FakePlatform fp;
};

TEST_F(KeyHelpTest, PageMatchesItsGolden) {
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/key_help.txt"), "");
}

// Whatever a line says, it stays inside the frame with a blank before it, and
// row 25 stays blank, so that a 24-row window shows the whole page.
TEST_F(KeyHelpTest, EveryLineStaysInsideTheFrame) {
  constexpr std::uint8_t kVertical = 186, kCornerTopLeft = 201, kCornerBottomRight = 188;
  EXPECT_EQ(Screen().At(1, 1).ch, kCornerTopLeft);
  EXPECT_EQ(Screen().At(80, 24).ch, kCornerBottomRight);
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(Screen().At(1, row).ch, kVertical) << testing::RowText(row);
    EXPECT_EQ(Screen().At(2, row).ch, ' ') << testing::RowText(row);
    EXPECT_EQ(Screen().At(79, row).ch, ' ') << testing::RowText(row);
    EXPECT_EQ(Screen().At(80, row).ch, kVertical) << testing::RowText(row);
  }
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(Screen().At(col, 25).ch, ' ') << col;
}

}  // namespace
}  // namespace kelbo
