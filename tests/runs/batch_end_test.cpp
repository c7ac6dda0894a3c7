// The end of a batch in this process: a stop that comes once every run has
// ended, delivered there through RunsMain's hook rather than by a race.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runs/runs.h"

namespace kelbo {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The stop keeps its exit code, which a shell's loop heeds; the CSV and the
// report are those of the whole batch, unmarked, and a line says they are.
TEST(BatchEndTest, AStopAfterTheLastRunKeepsItsCodeAndSaysTheOutputIsWhole) {
  const struct {
    int signal;  // delivered after the last run, or 0
    int code;
    const char* err;  // what standard error says (a regular expression)
  } cases[] = {
      {SIGINT, 130, "^kelbo runs: stopped after the batch had ended: the CSV and the report are whole\n$"},
      {SIGTERM, 143, "^kelbo runs: stopped after the batch had ended: the CSV and the report are whole\n$"},
      {0, 0, "^$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const std::string base = ::testing::TempDir() + "kelbo_batch_end_" + std::to_string(getpid());
    const std::string csv = base + ".csv", report = base + ".txt";
    EXPECT_EXIT(
        {
          if (!std::freopen(report.c_str(), "w", stdout)) std::_Exit(99);
          const int sig = c.signal;
          const int code = RunsMain({"runs", "5", "--years", "1", "--seed", "1", "--jobs", "2", "--csv", csv},
                                    [sig] {
                                      if (sig != 0) raise(sig);
                                    });
          std::fflush(stdout);
          std::_Exit(code);
        },
        ::testing::ExitedWithCode(c.code), c.err);
    const std::vector<std::string> rows = Lines(Read(csv));
    ASSERT_EQ(rows.size(), 6u) << Read(csv);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].rfind(std::to_string(i - 1) + ",", 0), 0u);
    const std::vector<std::string> text = Lines(Read(report));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], "KELBO runs");
    EXPECT_EQ(Read(report).find("partial"), std::string::npos);
    std::remove(csv.c_str());
    std::remove(report.c_str());
  }
}

}  // namespace
}  // namespace kelbo
