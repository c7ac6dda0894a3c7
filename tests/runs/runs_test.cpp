// The batch mode's progress line: it fits the terminal, says what is left,
// and blanks what a longer line before it left behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "runs/runs.h"
#include "tests/runs/sample_run.h"

namespace kelbo {
namespace {

using sample_run::Columns;

TEST(RunsProgressTest, TheLineFitsAndSaysWhatIsLeft) {
  for (bool utf8 : {true, false}) {
    const std::string line = ProgressLine(123'456'789, 999'999'999, 6.5e9, 1e7, utf8);
    EXPECT_LE(Columns(line), 79u) << line;
  }
  EXPECT_EQ(ProgressLine(500, 1000, 4.2e8, 3.2, false),
            "[############............] 500/1,000 runs, 420.0M weeks/s, about 4 s left");
  EXPECT_EQ(ProgressLine(0, 1000, 0, -1, false), "[........................] 0/1,000 runs, 0 weeks/s");
}

// "about 10 s left" and then "about 9 s left": the shorter line blanks the
// old one's last column ("leftt" otherwise).
TEST(RunsProgressTest, AShorterLineBlanksWhatTheLongerOneLeft) {
  const struct {
    std::string line;
    std::size_t shown;
    std::string out;
  } cases[] = {
      {"about 9 s left", 15, "\rabout 9 s left "},
      {"about 10 s left", 14, "\rabout 10 s left"},
      {"abc", 0, "\rabc"},
      {"[\u2588\u2591] 1", 8, "\r[\u2588\u2591] 1  "},  // six columns, ten bytes
  };
  for (const auto& c : cases) EXPECT_EQ(OverwriteLine(c.line, c.shown), c.out) << c.line;
  const std::string longer = ProgressLine(1, 1000, 4.2e8, 10, false);
  const std::string shorter = ProgressLine(2, 1000, 4.2e8, 9, false);
  ASSERT_LT(shorter.size(), longer.size());
  EXPECT_EQ(OverwriteLine(shorter, longer.size()).size(), longer.size() + 1);
}

}  // namespace
}  // namespace kelbo
