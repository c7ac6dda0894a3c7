// The odds page on F8 and the summary a run leaves on the normal screen,
// through a real terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

constexpr std::string_view kPageTitle = "The Odds Beside The Tallies";
constexpr std::string_view kAlt8 = "\x1b" "8";

bool WaitPage(PtySession& s) {
  return s.WaitSettled([&] { return s.HasText(kPageTitle); }, 5s);
}

// "Played so far   N weeks": N as shown.
std::string PlayedOnPage(const PtySession& s) {
  std::string row = s.RowText(17);
  const std::size_t at = row.find("Played so far");
  if (at == std::string::npos) return {};
  std::istringstream in(row.substr(at + 13));
  std::string n;
  in >> n;
  return n;
}

bool RowBlank(const PtySession& s, int row) {
  return s.RowText(row).find_first_not_of(' ') == std::string::npos;
}

TEST(OddsPage, PausedItOpensAndClosesAtTheSameWeek) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  for (std::string_view open : {keys::kF8, kAlt8}) {
    s.Send(open);
    ASSERT_TRUE(WaitPage(s)) << s.ScreenText();
    EXPECT_EQ(PlayedOnPage(s), "1") << s.RowText(17);
    EXPECT_TRUE(RowBlank(s, 25)) << s.RowText(25);
    EXPECT_TRUE(s.HasText("1 in 13,983,816")) << s.ScreenText();
    // F8 closes it too: the key that closes the page is used up.
    s.Send(keys::kF8);
    ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
    s.WaitQuiet(300ms, 1s);
    EXPECT_EQ(GamesShown(s), "1");
    EXPECT_FALSE(s.HasText(kPageTitle));
  }
  // Still paused at the same week: a key steps one week as before.
  s.Send(keys::kEnter);
  EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
}

TEST(OddsPage, RunningItShowsTheWeekAndRunsOnAfter) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  // Fast: a week every 0.2 s.
  for (const char* label : {" Slowest ", "   Slow  ", "   Fast  "}) {
    s.Send(keys::kF1);
    ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, label, 10s)) << label;
  }
  s.Send(keys::kF8);
  ASSERT_TRUE(WaitPage(s)) << s.ScreenText();
  const std::string played = PlayedOnPage(s);
  ASSERT_FALSE(played.empty()) << s.RowText(17);
  // No week is drawn while the page is up.
  s.WaitQuiet(700ms, 1s);
  EXPECT_TRUE(s.HasText(kPageTitle));
  EXPECT_EQ(PlayedOnPage(s), played);
  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([&] { return OnMainScreen(s); }, 5s));
  const long before = std::stol(played);
  EXPECT_TRUE(s.WaitFor([&] { return OnMainScreen(s) && std::stol("0" + GamesShown(s)) > before + 1; }, 5s))
      << GamesShown(s);
  EXPECT_TRUE(s.TextAt(at::kSpeedCol, at::kSpeedRow, "   Fast  ")) << s.RowText(19);
}


// Digits and commas as numbers, in the order they stand.
std::vector<long> Figures(const std::string& text) {
  std::vector<long> v;
  bool in = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!in) v.push_back(0);
      v.back() = v.back() * 10 + (c - '0');
      in = true;
    } else if (c != ',') {
      in = false;
    }
  }
  return v;
}

struct JackpotRun {
  std::vector<long> weeks_years;  // as the final screen shows them
  std::vector<long> matches;      // Three, Four, Five, Six
  long spent = 0;
  std::vector<std::string> summary;
};

JackpotRun RunToJackpot(std::uint64_t seed) {
  JackpotRun r;
  PtySession s(Kelbo({"r", "n"}, seed));
  EXPECT_TRUE(PassBanner(s));
  EXPECT_TRUE(WaitPausedAt(s, 1, 5s));
  ReachSpeed(s, 4);
  EXPECT_TRUE(s.WaitForTextAt(57, 23, "End Time ", 90s)) << s.ScreenText();
  r.weeks_years = Figures(s.Glyphs(5, 5, 20));
  r.matches = Figures(s.Glyphs(23, 20, 34));
  const std::vector<long> spent = Figures(s.Glyphs(31, 5, 21));
  r.spent = spent.empty() ? -1 : spent[0];
  s.Send(" ");
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
  r.summary = SummaryLines(s.Output());
  return r;
}

TEST(RunSummary, JackpotRunAgreesWithItsScreenAndReplays) {
  const JackpotRun run = RunToJackpot(1);
  ASSERT_GE(run.summary.size(), 5u) << ::testing::PrintToString(run.summary);
  ASSERT_EQ(run.weeks_years.size(), 2u);
  // "KELBO played Y years and W weeks: G games."
  const std::vector<long> played = Figures(run.summary[0]);
  ASSERT_EQ(played.size(), 3u) << run.summary[0];
  EXPECT_EQ(played[0], run.weeks_years[1]) << run.summary[0];
  EXPECT_EQ(played[1], run.weeks_years[0]) << run.summary[0];
  EXPECT_EQ(played[2], played[0] * 52 + played[1]) << run.summary[0];
  const std::vector<long> money = Figures(LineStarting(run.summary, "Spent "));
  ASSERT_GE(money.size(), 3u);
  EXPECT_EQ(money[0], run.spent);
  EXPECT_EQ(money[0], played[2] * 5);
  EXPECT_EQ(Figures(LineStarting(run.summary, "Matches: ")), run.matches);
  EXPECT_NE(LineStarting(run.summary, "Jackpot: set "), "") << run.summary[3];
  // Seed 1's wait of 255,403 weeks: P(wait > w) = 0.9127 for five different sets.
  EXPECT_EQ(LineStarting(run.summary, "This run was "),
            "This run was luckier than 91 % of players (expected wait 2,796,763 weeks).");
  // Every line fits an 80-column terminal without wrapping.
  for (const std::string& line : run.summary) EXPECT_LT(line.size(), 80u) << line;
  const std::string replay = LineStarting(run.summary, "Replay: ");
  // The arguments as given, the program as it was started.
  ASSERT_EQ(replay, std::string("Replay: KELBO_SEED=1 ") + KELBO_BINARY + " r n");

  // The printed line, run again: the jackpot in the same week, the same summary.
  const std::vector<long> seed = Figures(replay.substr(0, replay.find(' ', 8)));
  ASSERT_EQ(seed.size(), 1u);
  const JackpotRun again = RunToJackpot(static_cast<std::uint64_t>(seed[0]));
  EXPECT_EQ(again.summary, run.summary);
  EXPECT_EQ(again.weeks_years, run.weeks_years);
}

TEST(RunSummary, EscAfterOneWeekLeavesTheSummary) {
  PtySession s(Kelbo({"r", "n"}, 77));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  s.Send(keys::kEsc);
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  const std::vector<std::string> lines = SummaryLines(s.Output());
  ASSERT_FALSE(lines.empty()) << s.Output();
  EXPECT_EQ(lines[0], "KELBO played 0 years and 1 week: 1 game.");
  EXPECT_EQ(LineStarting(lines, "Spent "), "Spent $5, won $0, net -$5.");
  EXPECT_EQ(LineStarting(lines, "Each dollar "), "Each dollar brought back $0.0000.");
  EXPECT_EQ(LineStarting(lines, "Replay: "), std::string("Replay: KELBO_SEED=77 ") + KELBO_BINARY + " r n");
  EXPECT_EQ(LineStarting(lines, "Jackpot"), "");
  // After the terminal is restored: on the normal screen.
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.HasText("KELBO played 0 years and 1 week: 1 game.")) << s.ScreenText();
}

// New picks after two weeks are named. F5 also starts the tallies again and
// ends on the form, whose Esc still leaves the summary: its first line counts
// the whole run, the next one names the figures since the reset.
TEST(RunSummary, NewPicksAndAResetAreNamed) {
  struct Case {
    std::string_view key;
    bool to_form;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {keys::kF3, false,
       {"The picks changed (F3) after 2 weeks: a replay is the same run only up to there."}},
      {keys::kF5, true,
       {"KELBO played 0 years and 2 weeks: 2 games.",
        "Since the last reset, after 2 weeks of the run: 0 games.",
        "The picks changed (F5) after 2 weeks: a replay is the same run only up to there."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to_form ? "F5" : "F3");
    PtySession s(Kelbo({"r", "n"}, 5));
    ASSERT_TRUE(PassBanner(s));
    ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
    s.Send(keys::kEnter);
    ASSERT_TRUE(WaitPausedAt(s, 2, 5s));
    s.Send(c.key);
    if (c.to_form)
      ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s)) << s.ScreenText();
    else
      ASSERT_TRUE(WaitPausedAt(s, 3, 5s)) << s.ScreenText();
    s.Send(keys::kEsc);
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
    const std::vector<std::string> lines = SummaryLines(s.Output());
    for (const std::string& want : c.want)
      EXPECT_EQ(LineStarting(lines, want.substr(0, 16)), want) << ::testing::PrintToString(lines);
  }
}

// No summary without a week, nor after Ctrl-C.
TEST(RunSummary, NoneWithoutAWeekOrAfterCtrlC) {
  {
    PtySession s(Kelbo({"i", "n"}));
    ASSERT_TRUE(PassBanner(s));
    ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s));
    s.Send(keys::kEsc);
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
    EXPECT_EQ(s.Output().find("KELBO played"), std::string::npos);
  }
  {
    PtySession s(Kelbo({"r", "n"}));
    ASSERT_TRUE(PassBanner(s));
    ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
    s.Send("\x03");
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(255));
    EXPECT_EQ(s.Output().find("KELBO played"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelbo::e2e
