// The edges a user meets: the key help page and --help, a window too small
// or of unknown size, output held at the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

bool WaitKeyHelp(PtySession& s) {
  return s.WaitSettled([&] { return s.HasText(" Keys ") && s.HasText("Field editor"); }, 5s);
}

bool RowBlank(const PtySession& s, int row) {
  return s.RowText(row).find_first_not_of(' ') == std::string::npos;
}

TEST(KeyHelp, QuestionMarkOpensThePageAndAnyKeyGoesBackAtTheSameWeek) {
  PtySession s(Kelbo({"r", "n"}));
  StartPaused(s);
  s.Send("?");
  ASSERT_TRUE(WaitKeyHelp(s)) << s.ScreenText();
  // Every key of the three screens, with the Alt forms; row 25 left blank.
  for (const char* text : {"Main screen", "Entry form", "Field editor", "Alt+1", "Alt+2", "Alt+3",
                           "Alt+5", "Alt+7", "Alt+8", "Alt+9", "Alt+0", "Alt+D", "F10", "Tab",
                           "Backspace", "Ins", "Ctrl-C", "Esc", "?"})
    EXPECT_TRUE(s.HasText(text)) << text << " in\n" << s.ScreenText();
  EXPECT_TRUE(RowBlank(s, 25)) << s.RowText(25);
  s.Send(keys::kEnter);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  s.WaitQuiet(300ms, 1s);
  EXPECT_EQ(GamesShown(s), "1");
  // Running: the page holds the run, which goes on after it.
  ReachSpeed(s, 3);
  s.Send("?");
  ASSERT_TRUE(WaitKeyHelp(s)) << s.ScreenText();
  s.WaitQuiet(500ms, 1s);
  EXPECT_TRUE(s.HasText("Field editor"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([&] { return OnMainScreen(s); }, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(at::kSpeedCol, at::kSpeedRow, "   Fast  ")) << s.RowText(19);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

TEST(KeyHelp, HelpOptionPrintsUsageAndKeysWithoutTheFullScreen) {
  PtySession s(Kelbo({"--help"}));
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  for (const char* text : {"KELBO [R|I] [N]", "KELBO --help", "Main screen:", "F8, Alt+8",
                           "F10, Alt+0", "Alt+D", "the key help page"})
    EXPECT_NE(s.Output().find(text), std::string::npos) << text << " in\n" << s.Output();
  // Without a terminal too.
  const PlainResult plain = RunPlain(Kelbo({"--help"}), "", 5s);
  EXPECT_TRUE(plain.status.ExitedWith(0));
  EXPECT_NE(plain.out.find("F7, Alt+7"), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace kelbo::e2e
