// The edges a user meets: the key help page and --help, a window too small
// or of unknown size, output held at the exit.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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
  // The main screen comes back over several writes: its title may show
  // before its row 19 does.
  EXPECT_TRUE(s.WaitFor(
      [&] { return OnMainScreen(s) && s.TextAt(at::kSpeedCol, at::kSpeedRow, "   Fast  "); }, 5s))
      << s.ScreenText();
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

// The terminal's screen as a golden file holds it: the glyphs of each row, a
// blank line, then each cell's PC attribute as two hex digits.
std::string TerminalPicture(const PtySession& s) {
  static const char* hex = "0123456789abcdef";
  std::string glyphs, attrs;
  for (int row = 1; row <= s.rows(); ++row) {
    for (int col = 1; col <= s.cols(); ++col) {
      const TermCell cell = s.Cell(col, row);
      glyphs += cell.utf8;
      const std::uint8_t a = PcAttr(cell);
      attrs += hex[a >> 4];
      attrs += hex[a & 15];
    }
    glyphs += '\n';
    attrs += '\n';
  }
  return glyphs + "\n" + attrs;
}

// The page as a terminal of 80 x 25 and of 80 x 24 shows it, beside the
// model's golden picture and one of the 24 rows a smaller window shows
// (KELBO_UPDATE_GOLDEN=1 writes that one, which is this test's own).
TEST(KeyHelp, PageInATerminalOfTwentyFiveAndOfTwentyFourRowsMatchesItsGolden) {
  struct Case {
    int rows;
    const char* golden;
    bool own;
  };
  const Case cases[] = {{25, "key_help.txt", false}, {24, "key_help_80x24.txt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Options o = Kelbo({"r", "n"});
    o.rows = c.rows;
    PtySession s(o);
    StartPaused(s);
    s.Send("?");
    ASSERT_TRUE(WaitKeyHelp(s)) << s.ScreenText();
    const std::string path = std::string(KELBO_SOURCE_DIR) + "/tests/screens/golden/" + c.golden;
    const std::string got = TerminalPicture(s);
    const char* update = std::getenv("KELBO_UPDATE_GOLDEN");
    if (c.own && update && std::string(update) == "1") std::ofstream(path, std::ios::binary) << got;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream want_lines(want.str()), got_lines(got);
    std::string w, g;
    for (int line = 1; std::getline(want_lines, w); ++line) {
      if (!std::getline(got_lines, g)) g = "<none>";
      EXPECT_EQ(g, w) << "line " << line;
    }
    EXPECT_FALSE(std::getline(got_lines, g)) << "more lines than the golden file";
    s.Send(keys::kEsc);
    ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
    s.Send(keys::kEsc);
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  }
}

TEST(KeyHelp, HelpOptionPrintsUsageAndKeysWithoutTheFullScreen) {
  PtySession s(Kelbo({"--help"}));
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  // Every subcommand too, with its options.
  for (const char* text : {"KELBO [R|I] [N]", "KELBO --help", "kelbo runs N [--game G]", "[--jackpot AMOUNT]",
                           "kelbo report FILE... [--game G] [--svg FILE]", "Main screen:", "F8, Alt+8", "F10, Alt+0", "Alt+D",
                           "the key help page"})
    EXPECT_NE(s.Output().find(text), std::string::npos) << text << " in\n" << s.Output();
  // Without a terminal too.
  const PlainResult plain = RunPlain(Kelbo({"--help"}), "", 5s);
  EXPECT_TRUE(plain.status.ExitedWith(0));
  EXPECT_NE(plain.out.find("F7, Alt+7"), std::string::npos) << plain.out;
}

// ---- The too-small notice ----

constexpr std::string_view kQuitLine = "Esc or Ctrl-C: quit";

bool NoticeUp(PtySession& s) {
  return s.WaitSettled([&] { return s.HasText(kQuitLine) && s.HasText("70 x 20"); }, 5s);
}

bool HasSummary(const PtySession& s) { return s.Output().find("KELBO played") != std::string::npos; }

std::string FirstSummaryLine(const PtySession& s) {
  const std::size_t at = s.Output().find("KELBO played");
  if (at == std::string::npos) return {};
  const std::size_t end = s.Output().find_first_of("\r\n", at);
  return s.Output().substr(at, end - at);
}

bool WaitForm(PtySession& s) {
  return s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s);
}

// Running at the fastest speed, paused, then F3 after winnings: the prompt.
// The pause comes once 100,000 weeks are shown (winnings of some $25,000, the
// prompt needs $11), whatever the machine's speed, long before the seed's
// jackpot.
void ReachReselectPrompt(PtySession& s) {
  StartPaused(s);
  ReachSpeed(s, 4);
  ASSERT_TRUE(s.WaitFor(
      [&] {
        std::string games = GamesShown(s);
        std::erase(games, ',');
        return !games.empty() && games.find_first_not_of("0123456789") == std::string::npos &&
               std::stoll(games) >= 100'000;
      },
      5s))
      << s.ScreenText();
  s.Send(keys::kF2);
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused "); }, 5s))
      << s.ScreenText();
  s.Send(keys::kF3);
  ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("press F4 to continue"); }, 5s)) << s.ScreenText();
}

// Esc under the notice is the Esc of the screen beneath: a way out, or
// that screen's any key.
struct EscCase {
  const char* name;
  std::vector<std::string> args;
  std::uint64_t seed;
  std::function<void(PtySession&)> reach;  // gets to the screen
  bool quits;                               // else the screen goes on
  std::function<bool(PtySession&)> after;   // once grown again (or the summary, when it quits)
};

const std::vector<EscCase>& EscCases() {
  const auto paused = [](PtySession& s) { StartPaused(s); };
  static const std::vector<EscCase> cases = {
      {"main screen, paused", {"r", "n"}, 1, paused, true,
       [](PtySession& s) { return FirstSummaryLine(s) == "KELBO played 0 years and 1 week: 1 game."; }},
      {"main screen, running", {"r", "n"}, kLateJackpotSeed,
       [](PtySession& s) {
         StartPaused(s);
         ReachSpeed(s, 4);
       },
       true, HasSummary},
      // The pause between weeks follows the Esc before the loop ends.
      {"main screen, running slowest", {"r", "n"}, kLateJackpotSeed,
       [](PtySession& s) {
         StartPaused(s);
         ReachSpeed(s, 1);
       },
       true, HasSummary},
      {"main screen, paused after running", {"r", "n"}, kLateJackpotSeed,
       [](PtySession& s) {
         StartPaused(s);
         ReachSpeed(s, 1);
         s.Send(keys::kF2);
         ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused "); }, 5s));
       },
       true, HasSummary},
      {"reselect prompt", {"r", "n"}, kLateJackpotSeed, ReachReselectPrompt,
       true, HasSummary},
      {"entry form after F5", {"r", "n"}, 1,
       [](PtySession& s) {
         StartPaused(s);
         s.Send(keys::kF5);
         ASSERT_TRUE(WaitForm(s)) << s.ScreenText();
       },
       true, HasSummary},
      {"banner", {"r", "n"}, 1,
       [](PtySession& s) { ASSERT_TRUE(s.WaitForText(" KELBO ", 10s)); }, false,
       [](PtySession& s) { return WaitPausedAt(s, 1, 5s); }},
      {"graph", {"r", "n"}, 1,
       [](PtySession& s) {
         StartPaused(s);
         s.Send(keys::kF7);
         ASSERT_TRUE(s.WaitSettled([&] { return !OnMainScreen(s); }, 5s));
       },
       false, [](PtySession& s) { return s.WaitSettled([&] { return OnMainScreen(s); }, 5s); }},
      {"odds page", {"r", "n"}, 1,
       [](PtySession& s) {
         StartPaused(s);
         s.Send(keys::kF8);
         ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("The Odds Beside The Tallies"); }, 5s));
       },
       false, [](PtySession& s) { return WaitPausedAt(s, 1, 5s); }},
      {"warning box", {"i", "n"}, 1,
       [](PtySession& s) {
         ASSERT_TRUE(PassBanner(s));
         ASSERT_TRUE(WaitForm(s));
         s.Send(keys::kEnter);
         ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("Range Error"); }, 5s)) << s.ScreenText();
       },
       false,
       [](PtySession& s) { return s.WaitSettled([&] { return !s.HasText("Range Error") && s.TextAt(4, 25, kFormStatus); }, 5s); }},
      // The final screen's key ends the program.
      {"final screen", {"r", "n"}, 1,
       [](PtySession& s) {
         StartPaused(s);
         ReachSpeed(s, 4);
         ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(35, 25, "Press A Key"); }, 60s)) << s.ScreenText();
       },
       true, [](PtySession& s) { return s.Output().find("Jackpot: set ") != std::string::npos; }},
  };
  return cases;
}

class EscUnderTheNotice : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EscUnderTheNotice, ActsOnTheScreenBeneath) {
  const EscCase& c = EscCases()[GetParam()];
  PtySession s(Kelbo(c.args, c.seed));
  c.reach(s);
  if (HasFatalFailure()) return;
  s.Resize(20, 70);
  ASSERT_TRUE(NoticeUp(s)) << s.ScreenText();
  s.Send(keys::kEsc);
  if (c.quits) {
    const ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
    EXPECT_EQ(s.RestoreProblems(), "");
    EXPECT_TRUE(c.after(s)) << s.Output().substr(s.Output().size() > 600 ? s.Output().size() - 600 : 0);
    return;
  }
  // Still running; the screen beneath has taken the Esc as its key.
  EXPECT_TRUE(s.WaitExit(500ms).timed_out);
  s.Resize(25, 80);
  EXPECT_TRUE(c.after(s)) << s.ScreenText();
  s.Send(keys::kEsc);
  s.Send(keys::kEsc);
  EXPECT_FALSE(s.WaitExit(5s).timed_out);
}

INSTANTIATE_TEST_SUITE_P(TooSmall, EscUnderTheNotice, ::testing::Range<std::size_t>(0, EscCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string name = EscCases()[param.param].name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Esc let through to the odds page of a running program: the page goes, and
// the run holds again under the notice.
TEST(TooSmall, AfterAnEscLetThroughTheRunHoldsAgain) {
  PtySession s(Kelbo({"r", "n"}, kLateJackpotSeed));
  StartPaused(s);
  ReachSpeed(s, 3);  // Fast: five weeks a second
  s.Send(keys::kF8);
  ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("The Odds Beside The Tallies"); }, 5s));
  const std::string row = s.RowText(17);
  std::istringstream in(row.substr(row.find("Played so far") + 13));
  long played = 0;
  in >> played;
  ASSERT_GT(played, 0) << row;
  s.Resize(20, 70);
  ASSERT_TRUE(NoticeUp(s));
  s.Send(keys::kEsc);
  std::this_thread::sleep_for(1500ms);
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitFor([&] { return OnMainScreen(s) && !GamesShown(s).empty(); }, 5s)) << s.ScreenText();
  EXPECT_LE(std::stol(GamesShown(s)), played + 2) << "weeks went on under the notice";
  EXPECT_TRUE(s.TextAt(at::kSpeedCol, at::kSpeedRow, "   Fast  ")) << s.RowText(19);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

TEST(TooSmall, CtrlCEndsTheProgramAndOtherKeysWaitInOrder) {
  {
    PtySession s(Kelbo({"r", "n"}));
    StartPaused(s);
    s.Resize(23, 80);
    ASSERT_TRUE(s.WaitSettled([&] { return s.HasText(kQuitLine); }, 5s)) << s.ScreenText();
    s.Send(keys::kCtrlC);
    const ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(255)) << st.Describe();
    EXPECT_FALSE(HasSummary(s));
    EXPECT_EQ(s.RestoreProblems(), "");
  }
  {
    // Two steps typed under the notice wait for it to go; an Esc after
    // them goes first, and no week is drawn before it.
    PtySession s(Kelbo({"r", "n"}));
    StartPaused(s);
    s.Resize(20, 70);
    ASSERT_TRUE(NoticeUp(s));
    s.Send(keys::kEnter);
    s.Send(keys::kEnter);
    s.WaitQuiet(300ms, 1s);
    s.Resize(25, 80);
    EXPECT_TRUE(WaitPausedAt(s, 3, 5s)) << s.ScreenText();
    s.Resize(20, 70);
    ASSERT_TRUE(NoticeUp(s));
    s.Send(keys::kEnter);
    s.Send(keys::kEsc);
    const ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
    EXPECT_EQ(FirstSummaryLine(s), "KELBO played 0 years and 3 weeks: 3 games.");
  }
}

// A terminal that reports 0 x 0 is taken at the size its entry gives
// (xterm-256color: 80 x 24), not shown a notice.
TEST(TooSmall, ZeroByZeroIsAnUnknownSizeNotASmallOne) {
  Options o = Kelbo({"r", "n"});
  o.rows = 24;
  PtySession s(o);
  StartPaused(s);
  s.ReportSize(0, 0);
  s.WaitQuiet(300ms, 2s);
  EXPECT_TRUE(OnMainScreen(s)) << s.ScreenText();
  s.Send(keys::kEnter);
  EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

// ---- Output held at the exit ----

// Output held (XOFF, a console's Hold key) when the player leaves: once it
// resumes, the modes are reset and the summary follows; the program does not
// wait for it past about a second.
TEST(HeldOutput, PlayersExitsResetTheModesAndLeaveTheSummaryOnceItResumes) {
  struct Case {
    const char* name;
    std::uint64_t seed;
    std::function<void(PtySession&)> reach;
    std::string_view key;
  };
  const Case cases[] = {
      {"Esc in the main loop", 1, [](PtySession& s) { StartPaused(s); }, keys::kEsc},
      {"Esc at the reselect prompt", kLateJackpotSeed, ReachReselectPrompt, keys::kEsc},
      {"Esc on the form after F5", 1,
       [](PtySession& s) {
         StartPaused(s);
         s.Send(keys::kF5);
         ASSERT_TRUE(WaitForm(s)) << s.ScreenText();
       },
       keys::kEsc},
      {"a key after the jackpot", 1,
       [](PtySession& s) {
         StartPaused(s);
         ReachSpeed(s, 4);
         ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(35, 25, "Press A Key"); }, 60s)) << s.ScreenText();
       },
       " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(Kelbo({"r", "n"}, c.seed));
    c.reach(s);
    if (HasFatalFailure()) return;
    s.WaitQuiet(100ms, 1s);
    s.StopOutput();
    s.Send(c.key);
    std::this_thread::sleep_for(300ms);
    s.ResumeOutput();
    const ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
    EXPECT_EQ(s.RestoreProblems(), "");
    EXPECT_TRUE(HasSummary(s)) << s.ScreenText();
  }
}

TEST(HeldOutput, OutputThatNeverResumesHoldsTheExitAboutASecond) {
  PtySession s(Kelbo({"r", "n"}));
  StartPaused(s);
  s.WaitQuiet(100ms, 1s);
  s.StopOutput();
  const auto start = std::chrono::steady_clock::now();
  s.Send(keys::kEsc);
  const ExitStatus st = s.WaitExit(5s);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_LT(took, 2500ms);
  s.ResumeOutput();
}

}  // namespace
}  // namespace kelbo::e2e
