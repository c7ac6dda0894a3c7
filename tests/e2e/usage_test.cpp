// The command line: the usage screen for a missing or wrong first argument,
// and the banner that a key cuts short.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

class Usage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Usage, ShowsTheUsageAndLeavesItOnTheNormalScreen) {
  PtySession s(Kelbo(GetParam()));
  ExitStatus st = s.WaitExit(10s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
  for (const char* line : {"useage:", "KELBO [R|I] [N]", "KELBO r  (selects random base picks.)",
                           "KELBO i  (allows entry of 5 lotto picks.)",
                           "KELBO r n (turns off music)",
                           "KELBO runs N [options] (N runs at once; runs alone lists the options)",
                           "KELBO odds [options] (the exact odds of a game; odds --list lists the games)",
                           "KELBO --help (lists the keys; ? shows them on the main screen)"})
    EXPECT_TRUE(s.HasText(line)) << line << " in\n" << s.ScreenText();
  EXPECT_EQ(s.Output().find(" KELBO "), std::string::npos) << "no banner before the usage";
}

INSTANTIATE_TEST_SUITE_P(BadCommandLines, Usage,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"n"},
                                           std::vector<std::string>{"random"},
                                           std::vector<std::string>{"", "n"}));

TEST(Banner, AKeyEndsItAtOnce) {
  PtySession s(Kelbo({"R", "N"}));
  ASSERT_TRUE(s.WaitForText(" KELBO ", 10s));
  auto pressed = std::chrono::steady_clock::now();
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitFor([&] { return OnMainScreen(s); }, 10s));
  // Well inside the 6.4 s the banner stays without a key.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 3s);
  // The key was consumed: the program waits paused after its first week.
  EXPECT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  s.WaitQuiet(300ms, 2s);
  EXPECT_EQ(GamesShown(s), "1");
}

}  // namespace
}  // namespace kelbo::e2e
