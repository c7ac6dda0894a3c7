// The batch's report: eighty columns in UTF-8 and in ASCII, the exact odds
// beside the batch's figures, coinciding sets, runs past their years and
// stopped runs, the jackpot in the money only when asked; and the histogram
// of the waits, bar by bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/odds.h"
#include "runs/report.h"
#include "tests/runs/sample_run.h"

namespace kelbo {
namespace {

using sample_run::Columns;
using sample_run::Won;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RunsReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.options.runs = 1000;
    in.batch_seed = 1;
    in.seconds = 2.5;
    in.jobs = 4;
    // Waits spread over the whole range, the longest far out.
    for (std::uint64_t i = 0; i < 1000; ++i) results.push_back(Won(1 + i * i * 13));
    in.results = &results;
  }
  std::string Report() { return RunsReport(in); }
  ReportInput in;
  std::vector<RunResult> results;
};

TEST_F(RunsReportTest, FitsEightyColumnsInUtf8AndInAscii) {
  for (bool utf8 : {true, false}) {
    in.utf8 = utf8;
    in.options.jackpot = 1'000'000'000'000'000'000u;
    const std::string r = Report();
    for (const std::string& line : Lines(r)) EXPECT_LE(Columns(line), 80u) << line;
    if (!utf8) {
      for (unsigned char c : r) ASSERT_LT(c, 0x80) << "a non-ASCII byte in\n" << r;
    }
    EXPECT_NE(r.find("Break-even jackpot for a dollar ticket: $10,459,966"), std::string::npos) << r;
  }
}

TEST_F(RunsReportTest, ShowsTheExactOddsBesideTheBatchAndTheShortestRun) {
  const std::string r = Report();
  EXPECT_NE(r.find("294,669"), std::string::npos) << r;
  EXPECT_NE(r.find("1,938,569"), std::string::npos) << r;
  EXPECT_NE(r.find("6,439,785"), std::string::npos) << r;
  EXPECT_NE(r.find("2,796,763.2"), std::string::npos) << r;
  EXPECT_NE(r.find("  shortest                   1   run 0, seed " + std::to_string(RunSeed(1, 0)) + "\n"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("Runs whose sets coincide: 0.\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("partial"), std::string::npos) << r;
  // Every run is in the histogram once.
  std::uint64_t in_bars = 0;
  bool bars = false;
  for (const std::string& line : Lines(r)) {
    if (line.find("runs  expected") != std::string::npos) {
      bars = true;
      continue;
    }
    if (!bars) continue;
    std::istringstream words(line.substr(line.size() - 18));
    std::string count;
    words >> count;
    count.erase(std::remove(count.begin(), count.end(), ','), count.end());
    in_bars += std::stoull(count);
  }
  EXPECT_EQ(in_bars, 1000u) << r;
}

TEST_F(RunsReportTest, CoincidingSetsAreCountedAndNamed) {
  results[3] = Won(500, 1);
  results[7] = Won(500, 4);
  EXPECT_NE(Report().find("Runs whose sets coincide: 2 (counted above under their own odds).\n"),
            std::string::npos);
}

TEST_F(RunsReportTest, RunsPastTheirYearsAndStoppedRunsCountAsNotWon) {
  in.options.years = 50;
  for (std::size_t i = 0; i < results.size(); ++i)
    if (i % 10 != 0) {
      results[i] = Won(2600);
      results[i].six = 0;
      results[i].end = RunEnd::kYearsUp;
    } else {
      results[i] = Won(1 + i);
    }
  std::string r = Report();
  EXPECT_NE(r.find("median             no jackpot in 50 years"), std::string::npos) << r;
  EXPECT_NE(r.find("Jackpots: 100 of 1,000 runs (the exact odds expect 0.9).\n"), std::string::npos) << r;
  EXPECT_NE(r.find("No jackpot in 50 years: 900 runs (expected 999.1).\n"), std::string::npos) << r;

  in.partial = true;
  results[1].end = RunEnd::kStopped;
  results[2].end = RunEnd::kNone;
  r = Report();
  EXPECT_EQ(r.rfind("KELBO runs (partial: stopped before the end)\n", 0), 0u) << r;
  EXPECT_NE(r.find("999 runs of five random sets"), std::string::npos) << r;
  EXPECT_NE(r.find("998 runs ended, 1 stopped under way (counted as not won by their week), 1 not begun.\n"),
            std::string::npos)
      << r;
}

TEST_F(RunsReportTest, MoneyCountsTheJackpotOnlyWhenAsked) {
  results.assign(2, Won(100'000));
  results[1].weeks = 1;
  results[1].three = results[1].four = results[1].five = 0;
  in.options.runs = 2;
  std::string r = Report();
  EXPECT_NE(r.find("Runs that ended ahead: 0 of 2 (0.00 %)."), std::string::npos) << r;
  in.options.jackpot = 1'000'000;
  r = Report();
  // Only the one-week run: $5 against a million; the other spent $500,000.
  EXPECT_NE(r.find("Runs that ended ahead: 2 of 2 (100.00 %)."), std::string::npos) << r;
  EXPECT_NE(r.find("(a jackpot counted as $1,000,000)"), std::string::npos) << r;
}

// ---- The histogram ----

// The histogram's bars as printed: label, the 40 cells, the run count.
struct BarLine {
  std::string label, cells;
  std::uint64_t runs = 0;
};

std::vector<BarLine> Bars(const std::string& histogram) {
  std::vector<BarLine> bars;
  bool in_bars = false;
  for (const std::string& line : Lines(histogram)) {
    if (line.find("runs  expected") != std::string::npos) {
      in_bars = true;
      continue;
    }
    if (!in_bars) continue;
    BarLine b;
    const std::size_t from = line.find_first_not_of(' ');
    const std::size_t to = line.find("  ", from);
    b.label = line.substr(from, to - from);
    // The cells: 40 columns after the two blanks, some of several bytes.
    std::size_t at = to + 2;
    for (int col = 0; col < 40 && at < line.size(); ++col) {
      std::size_t end = at + 1;
      while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
      b.cells += line.substr(at, end - at);
      at = end;
    }
    std::istringstream rest(line.substr(at));
    std::string runs;
    rest >> runs;
    runs.erase(std::remove(runs.begin(), runs.end(), ','), runs.end());
    b.runs = std::stoull(runs);
    bars.push_back(b);
  }
  return bars;
}

// A bar's cells hold a part of the bar itself, not only blanks and the tick.
bool HasBar(const std::string& cells) {
  for (const char* block : {"#", "\u2588", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"})
    if (cells.find(block) != std::string::npos) return true;
  return false;
}

// Ten years: bars of 50 weeks, lo < w <= hi, so a wait on an edge is in the
// lower bar only.
TEST(RunsHistogramTest, AWaitOnABarsEdgeIsCountedOnceInTheLowerBar) {
  const std::vector<std::uint64_t> waits = {1, 50, 50, 51, 100, 101, 500, 501, 520};
  ExactWaits exact;
  exact.Add(5, waits.size());
  const std::vector<BarLine> bars = Bars(WaitHistogram(waits, exact, 520, true));
  ASSERT_EQ(bars.size(), 11u);
  const struct {
    std::size_t bar;
    const char* label;
    std::uint64_t runs;
  } expected[] = {{0, "0 - 50", 3}, {1, "50 - 100", 2}, {2, "100 - 150", 1}, {3, "150 - 200", 0},
                  {9, "450 - 500", 1}, {10, "500 - 520", 2}};
  for (const auto& e : expected) {
    EXPECT_EQ(bars[e.bar].label, e.label);
    EXPECT_EQ(bars[e.bar].runs, e.runs) << e.label;
  }
  std::uint64_t total = 0;
  for (const BarLine& b : bars) total += b.runs;
  EXPECT_EQ(total, waits.size());
}

// A bar of one run beside one of a thousand is far below one cell (or one
// eighth of one): it still shows, in UTF-8 and in ASCII, and an empty bar
// shows nothing.
TEST(RunsHistogramTest, ABarWithRunsShowsHoweverShortAndAnEmptyOneDoesNot) {
  std::vector<std::uint64_t> waits(1000, 10);
  waits.push_back(260);
  ExactWaits exact;
  exact.Add(5, waits.size());
  for (bool utf8 : {true, false}) {
    const std::vector<BarLine> bars = Bars(WaitHistogram(waits, exact, 520, utf8));
    ASSERT_EQ(bars.size(), 11u);
    for (const BarLine& b : bars) {
      EXPECT_EQ(HasBar(b.cells), b.runs > 0) << (utf8 ? "UTF-8 " : "ASCII ") << b.label << " [" << b.cells << "]";
    }
    EXPECT_EQ(bars[5].runs, 1u);
  }
}

}  // namespace
}  // namespace kelbo
