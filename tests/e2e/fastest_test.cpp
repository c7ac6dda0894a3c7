// The fastest speed as the terminal shows it: every frame, and every repaint
// after a stop and continue or a window grown again, shows one whole week.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

// The figures of a frame, digits only (commas and the dollar sign dropped);
// -1 for a field without a digit.
std::int64_t Figure(const PtySession& s, int col, int row, int width) {
  std::int64_t v = -1;
  for (const char c : s.Glyphs(col, row, width))
    if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
  return v;
}

struct Week {
  std::int64_t weeks, years, spent, games;
};

Week WeekShown(const PtySession& s) {
  return {Figure(s, 5, 5, 5), Figure(s, 10, 5, 11), Figure(s, 31, 5, 13), Figure(s, 63, 19, 14)};
}

// The panels of one week agree: 52 weeks a year, a game and five dollars a week.
bool OneWeek(const Week& w) {
  return w.games > 0 && w.games == 52 * w.years + w.weeks && w.spent == 5 * w.games;
}

// Every cell but the weekly figures and the clock: frames, labels, sets,
// the speed label and the status line.
std::vector<std::pair<std::string, std::uint8_t>> StillCells(const PtySession& s) {
  std::vector<std::pair<std::string, std::uint8_t>> cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const bool figure = row == 5 || row == 14 || row == 20 || row == 23 || (row == 19 && col >= 63);
      if (!figure) cells.emplace_back(s.Glyphs(col, row, 1), PcAttr(s.Cell(col, row)));
    }
  return cells;
}

// Sets that cannot win, so that the fastest speed runs on: the entry form
// left blank, its warning passed, then F1 four times.
void RunAtFastestForEver(PtySession& s) {
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s)) << s.ScreenText();
  s.Send(keys::kF10);
  ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("No Jackpot Possible"); }, 5s)) << s.ScreenText();
  s.Send(" ");
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  ReachSpeed(s, 4);
}

TEST(FastestRun, StopContinueAndResizeRepaintOneWholeWeek) {
  Options o = Kelbo({"i", "n"});
  o.job_control = true;
  PtySession s(o);
  RunAtFastestForEver(s);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(s.WaitFor([&] { return WeekShown(s).games > 1'000'000 && OneWeek(WeekShown(s)); }, 10s))
      << s.ScreenText();
  const auto still = StillCells(s);
  // A frame read whole shows one week; one caught halfway may not, so each
  // check waits for a whole one, and the weeks must have moved on.
  const auto whole_week_after = [&](std::int64_t games) {
    return s.WaitFor(
        [&] {
          const Week w = WeekShown(s);
          return OneWeek(w) && w.games > games && StillCells(s) == still;
        },
        5s);
  };

  Week before = WeekShown(s);
  s.Send("\x1a");
  ASSERT_TRUE(s.WaitJobStopped(5s)) << "not stopped by Ctrl-Z\n" << s.ScreenText();
  s.ContinueJob();
  EXPECT_TRUE(whole_week_after(before.games)) << s.ScreenText();

  before = WeekShown(s);
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitFor([&] { return !s.HasText(kTitle); }, 5s)) << s.ScreenText();
  s.Resize(25, 80);
  EXPECT_TRUE(whole_week_after(before.games)) << s.ScreenText();

  s.Send(keys::kEsc);
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
}

}  // namespace
}  // namespace kelbo::e2e
