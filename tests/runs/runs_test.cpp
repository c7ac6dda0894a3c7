// The batch mode's parts: its command line, the exact odds it compares with,
// the report, the CSV rows and the progress line; and a seeded batch against
// the exact odds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "runs/runs.h"
#include "runs/batch.h"
#include "game/drawing_version.h"
#include "runs/csv.h"
#include "runs/options.h"
#include "runs/report.h"

namespace kelbo {
namespace {

// ---- The command line ----

struct GoodCase {
  std::vector<std::string> args;
  RunsOptions expected;
};

TEST(RunsOptionsTest, ReadsEveryOptionInEitherForm) {
  RunsOptions all;
  all.runs = 100000;
  all.years = 50;
  all.seed = 18446744073709551615u;
  all.jobs = 3;
  all.csv = "-";
  all.jackpot = 5000000;
  all.first = 1000;
  const GoodCase cases[] = {
      {{"runs", "1"}, [] { RunsOptions o; o.runs = 1; return o; }()},
      {{"RUNS", "100000", "--years", "50", "--seed", "18446744073709551615", "--jobs", "3", "--csv", "-",
        "--jackpot", "5000000", "--first", "1000"},
       all},
      {{"Runs", "--years=50", "--seed=18446744073709551615", "--jobs=3", "--csv=-", "--jackpot=5000000",
        "--first=1000", "100000"},
       all},
  };
  for (const GoodCase& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    ASSERT_TRUE(p.options) << p.problem;
    const RunsOptions& o = *p.options;
    EXPECT_EQ(o.runs, c.expected.runs);
    EXPECT_EQ(o.years, c.expected.years);
    EXPECT_EQ(o.seed, c.expected.seed);
    EXPECT_EQ(o.jobs, c.expected.jobs);
    EXPECT_EQ(o.csv, c.expected.csv);
    EXPECT_EQ(o.jackpot, c.expected.jackpot);
    EXPECT_EQ(o.first, c.expected.first);
  }
  // A batch without --first is its own whole; with it, --of states the whole.
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7"}).options->of, 7u);
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--first", "0"}).options->of, std::nullopt);
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--first", "3", "--of", "10"}).options->of, 10u);
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--svg=w.svg"}).options->svg, "w.svg");
}

TEST(RunsOptionsTest, EachBadCommandLineNamesItsProblem) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"runs"}, "the number of runs N is missing"},
      {{"runs", "0"}, "N, the number of runs, must be a positive whole number, not \"0\""},
      {{"runs", "-5"}, "N, the number of runs, must be a positive whole number, not \"-5\""},
      {{"runs", "1.5"}, "N, the number of runs, must be a positive whole number, not \"1.5\""},
      {{"runs", "ten"}, "N, the number of runs, must be a positive whole number, not \"ten\""},
      {{"runs", "99999999999999999999"}, "must be a positive whole number"},
      {{"runs", "5", "6"}, "one number of runs only; \"6\" is one too many"},
      {{"runs", "5", "--fast"}, "unknown option --fast"},
      {{"runs", "5", "-j", "2"}, "unknown option -j"},
      {{"runs", "5", "--years", "0"}, "--years needs a whole number of years from 1 to 1000000000, not \"0\""},
      {{"runs", "5", "--years"}, "--years needs a value"},
      {{"runs", "5", "--years", "1", "--years", "2"}, "--years is given twice"},
      {{"runs", "5", "--jobs", "0"}, "--jobs needs a whole number from 1 to 1024, not \"0\""},
      {{"runs", "5", "--seed", "x"}, "--seed needs a whole number"},
      {{"runs", "5", "--jackpot", "$5"}, "--jackpot needs a whole number of dollars"},
      {{"runs", "5", "--first", "-1"}, "--first needs a whole number"},
      {{"runs", "5", "--csv="}, "--csv needs a file name (or - for standard output)"},
      {{"runs", "10", "--first", "35", "--of", "40"}, "--first 35 and N 10 reach past the batch of --of 40 runs"},
      {{"runs", "10", "--first", "18446744073709551615", "--of", "18446744073709551615"}, "reach past the batch"},
      {{"runs", "5", "--of", "0"}, "--of needs a whole number of runs from 1"},
      {{"runs", "5", "--of", "5", "--of", "5"}, "--of is given twice"},
      {{"runs", "5", "--svg", "-"}, "--svg needs a file name"},
  };
  for (const auto& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    EXPECT_FALSE(p.options) << c.problem;
    EXPECT_NE(p.problem.find(c.problem), std::string::npos) << p.problem;
    EXPECT_EQ(p.problem.find('\n'), std::string::npos) << "one line: " << p.problem;
  }
}

// ---- A seeded batch against the exact odds ----

// Bounds that a correct program fails with a probability below one in a
// million: |Z| > 4.892 for a normal count, and the Dvoretzky-Kiefer-Wolfowitz
// bound for the whole spread of the waits, P(sup |F_n - F| > e) <= 2 exp(-2 n e^2).
constexpr double kZ = 4.892;
constexpr double kAlpha = 1e-6;

TEST(RunsBatchTest, ASeededBatchAgreesWithTheExactOdds) {
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kRuns = 60, kYears = 2000;
#else
  constexpr std::uint64_t kRuns = 400, kYears = 20000;
#endif
  BatchPlan plan;
  plan.seed = 2026;
  plan.runs = kRuns;
  plan.max_weeks = kYears * 52;
  plan.jobs = UsableCores();
  Batch batch(plan);
  batch.Join();

  ExactWaits exact;
  std::vector<std::uint64_t> waits;
  double weeks = 0, three = 0, four = 0, five = 0;
  for (const RunResult& r : batch.Results()) {
    ASSERT_NE(r.end, RunEnd::kNone);
    ASSERT_NE(r.end, RunEnd::kStopped);
    exact.Add(r.jackpot_drawings);
    weeks += static_cast<double>(r.weeks);
    three += static_cast<double>(r.three);
    four += static_cast<double>(r.four);
    five += static_cast<double>(r.five);
    if (r.end == RunEnd::kJackpot) {
      waits.push_back(r.weeks);
      EXPECT_EQ(r.six, 1u);
      EXPECT_NE(r.winning_set, 0u);
      EXPECT_EQ(std::popcount(r.jackpot_numbers), 6);
    } else {
      EXPECT_EQ(r.weeks, plan.max_weeks);
    }
  }
  std::sort(waits.begin(), waits.end());

  // The share that won: binomial.
  const double p_won = exact.Cdf(plan.max_weeks);
  const double n = static_cast<double>(kRuns);
  EXPECT_NEAR(static_cast<double>(waits.size()), n * p_won, kZ * std::sqrt(n * p_won * (1 - p_won)));

  // The spread: at every wait seen (either side of its step), the share of
  // runs that had won by then against the exact odds.
  const double e = std::sqrt(std::log(2 / kAlpha) / (2 * n));
  for (std::size_t i = 0; i < waits.size(); ++i) {
    const double f = exact.Cdf(waits[i]);
    EXPECT_LE(std::abs(static_cast<double>(i + 1) / n - f), e) << "at " << waits[i];
    EXPECT_LE(std::abs(static_cast<double>(i) / n - exact.Cdf(waits[i] - 1)), e) << "at " << waits[i];
  }

  // The tallies over the weeks played. A week's count of sets matching m,
  // X, lies in 0..5, so Var X <= E[X^2] <= 5 E[X]: the bound uses that.
  const double c = 13'983'816.0;
  const struct {
    double tally, ways;
  } tallies[] = {{three, 20.0 * 12341}, {four, 15.0 * 903}, {five, 6.0 * 43}};
  for (const auto& t : tallies) {
    const double mean = weeks * 5 * t.ways / c;
    EXPECT_NEAR(t.tally, mean, kZ * std::sqrt(5 * mean)) << t.ways;
  }
}

TEST(RunsBatchTest, AStoppedBatchEndsItsRunsUnderWayAndBeginsNoMore) {
  BatchPlan plan;
  plan.seed = 5;
  plan.runs = 1000;  // hours of weeks on one job
  plan.jobs = 2;
  Batch batch(plan);
  while (batch.WeeksPlayed() == 0) batch.WaitUntilDone(std::chrono::milliseconds(5));
  batch.Stop();
  EXPECT_TRUE(batch.WaitUntilDone(std::chrono::seconds(1)));
  batch.Join();
  std::uint64_t stopped = 0, none = 0;
  for (const RunResult& r : batch.Results()) {
    stopped += r.end == RunEnd::kStopped;
    none += r.end == RunEnd::kNone;
  }
  EXPECT_GE(stopped, 1u);
  EXPECT_LE(stopped, 2u);
  EXPECT_GT(none, 900u);
}

// ---- The report ----

RunResult Won(std::uint64_t weeks, std::uint8_t drawings = 5) {
  RunResult r;
  r.weeks = weeks;
  r.three = weeks * 5 / 57;
  r.four = static_cast<std::uint32_t>(weeks * 5 / 1032);
  r.five = static_cast<std::uint32_t>(weeks * 5 / 54201);
  r.six = 1;
  r.jackpot_drawings = drawings;
  r.winning_set = 2;
  r.jackpot_numbers = (NumberMask{1} << 4) | (NumberMask{1} << 8) | (NumberMask{1} << 20) |
                      (NumberMask{1} << 26) | (NumberMask{1} << 29) | (NumberMask{1} << 35);
  r.end = RunEnd::kJackpot;
  return r;
}

// Display columns of a UTF-8 line: bytes that start a character.
std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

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

// ---- CSV and progress ----

TEST(RunsCsvTest, ARowHoldsTheRunItsSeedItsJackpotItsMoneyAndItsBatch) {
  RunResult r = Won(639'743);
  r.three = 56'313;
  r.four = 3'161;
  r.five = 57;
  EXPECT_EQ(CsvHeader(),
            "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
            "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format\n");
  // The last two columns: the drawing's version and the CSV's.
  const std::string versions = "," + std::to_string(kDrawingVersion) + ",2\n";
  const CsvBatch plain{5, std::nullopt, 0, std::nullopt};
  const CsvBatch stated{5, 4000, 0, 10'000'000};
  EXPECT_EQ(CsvRow(7, 99, r, plain),
            "7,99,639743,2,4 8 20 26 29 35,56313,3161,57,1,3198715,812715,-2386000,5,5,,," + versions);
  EXPECT_EQ(CsvRow(7, 99, r, stated),
            "7,99,639743,2,4 8 20 26 29 35,56313,3161,57,1,3198715,10812715,7614000,5,5,4000,,10000000" + versions);
  r.end = RunEnd::kYearsUp;
  r.six = 0;
  r.winning_set = 0;
  r.jackpot_numbers = 0;
  r.jackpot_drawings = 4;
  EXPECT_EQ(CsvRow(8, 1, r, CsvBatch{5, 9, 12302, 0}),
            "8,1,639743,0,,56313,3161,57,0,3198715,812715,-2386000,4,5,9,12302,0" + versions);
}

TEST(RunsProgressTest, TheLineFitsAndSaysWhatIsLeft) {
  for (bool utf8 : {true, false}) {
    const std::string line = ProgressLine(123'456'789, 999'999'999, 6.5e9, 1e7, utf8);
    EXPECT_LE(Columns(line), 79u) << line;
  }
  EXPECT_EQ(ProgressLine(500, 1000, 4.2e8, 3.2, false),
            "[############............] 500/1,000 runs, 420.0M weeks/s, about 4 s left");
  EXPECT_EQ(ProgressLine(0, 1000, 0, -1, false), "[........................] 0/1,000 runs, 0 weeks/s");
}

}  // namespace
}  // namespace kelbo
