// The program's first minute: banner, main screen, the main-loop keys and the
// two ways out from the keyboard.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

TEST(Foundation, BannerThenTheMainScreenPaused) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(s.WaitSettled([&] { return s.HasText(" KELBO "); }, 10s)) << s.ScreenText();
  // The box from (30, 12) to (50, 17), its lines centred in it.
  EXPECT_TRUE(s.TextAt(37, 13, " KELBO ")) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(30, 12, "\u250c")) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(50, 17, "\u2518")) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(33, 14, "\u25baBy\u25c4 K. Vantry ")) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(36, 15, "Ver. 1.2"));
  EXPECT_TRUE(s.TextAt(36, 16, "08/14/92"));
  for (int col = 37; col < 44; ++col) EXPECT_EQ(PcAttr(s.Cell(col, 13)), 0x09) << col;
  EXPECT_FALSE(OnMainScreen(s));

  s.Send(" ");
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_FALSE(s.HasText(" KELBO "));
  EXPECT_TRUE(s.TextAt(3, 25, kRandomStatus)) << s.RowText(25);
  EXPECT_TRUE(s.HasText("Start Time ")) << s.RowText(23);
  // Weeks 1, years 0; five dollars spent.
  EXPECT_TRUE(s.TextAt(5, at::kValueRow, "    1          0")) << s.RowText(5);
  EXPECT_TRUE(s.TextAt(at::kSpentCol, at::kValueRow, "           $5")) << s.RowText(5);
  std::vector<int> drawing = DrawingShown(s);
  ASSERT_EQ(drawing.size(), 6u) << s.RowText(14);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_GE(drawing[i], 1);
    EXPECT_LE(drawing[i], 49);
    if (i) {
      EXPECT_LT(drawing[i - 1], drawing[i]);
    }
  }
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_TRUE(s.AltScreen());
}

// The main-loop keys from the paused start: step, speed, pause, reset, quit.
TEST(Foundation, StepSpeedPauseResetAndEsc) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();

  s.Send(keys::kEnter);
  ASSERT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(at::kSpentCol, at::kValueRow, "          $10")) << s.RowText(5);
  // Written once a key has answered the first week.
  EXPECT_TRUE(s.TextAt(63, 23, "Time Now ")) << s.RowText(23);
  s.Send("x");  // any key without a branch steps as well
  ASSERT_TRUE(WaitPausedAt(s, 3, 5s)) << s.ScreenText();

  s.Send(keys::kF1);
  EXPECT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, " Slowest ", 5s)) << s.RowText(19);
  s.Send(keys::kF2);
  ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, " Paused ", 10s)) << s.RowText(19);
  s.WaitQuiet(300ms, 5s);
  std::string games = GamesShown(s);
  s.WaitQuiet(300ms, 2s);
  EXPECT_EQ(GamesShown(s), games) << "paused, nothing moves";

  // F9 zeroes the tallies; the week it steps is the first again.
  s.Send(keys::kF9);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(5, at::kValueRow, "    1          0")) << s.RowText(5);
  EXPECT_TRUE(s.TextAt(at::kSpentCol, at::kValueRow, "           $5")) << s.RowText(5);

  s.Send(keys::kEsc);
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
  EXPECT_FALSE(s.HasText(kTitle)) << "the screen was handed back";
}

TEST(Foundation, CtrlCEndsWith255AndRestores) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  s.Send(keys::kCtrlC);
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(255)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
}

}  // namespace
}  // namespace kelbo::e2e
