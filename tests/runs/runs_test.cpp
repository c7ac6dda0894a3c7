// The batch mode's parts: its command line, the exact odds it compares with,
// the report, the CSV rows and the progress line; and a seeded batch against
// the exact odds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <algorithm>
#include <cmath>
#include <random>
#include <optional>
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
      {{"runs", "5", "--jackpot", "1000000000000001"}, "--jackpot needs a whole number of dollars up to 10^15"},
      // The last run's number, K + N - 1, would pass 2^64 - 1 and wrap onto run 0.
      {{"runs", "3", "--first", "18446744073709551615"},
       "--first 18446744073709551615 leaves room for 1 run, not 3: run numbers end at 18446744073709551615"},
      {{"runs", "18446744073709551615", "--first", "2"}, "leaves room for 18446744073709551614 runs, not"},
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

TEST(RunsOptionsTest, TakesTheLimitsThemselves) {
  const std::vector<std::vector<std::string>> cases = {
      {"runs", "1", "--first", "18446744073709551615"},
      {"runs", "2", "--first", "18446744073709551614"},
      {"runs", "18446744073709551615", "--first", "1"},
      {"runs", "1", "--jackpot", "1000000000000000"},
  };
  for (const auto& args : cases) {
    const ParsedRuns p = ParseRunsCommandLine(args);
    EXPECT_TRUE(p.options) << p.problem;
  }
}

TEST(RunsOptionsTest, HelpAnywhereAsksForTheUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"runs", "--help"}, {"runs", "-h"}, {"runs", "5", "--years", "1", "--help"}, {"runs", "--bogus", "--help"}}) {
    const ParsedRuns p = ParseRunsCommandLine(args);
    EXPECT_TRUE(p.help) << ::testing::PrintToString(args);
    EXPECT_FALSE(p.options);
  }
  EXPECT_FALSE(ParseRunsCommandLine({"runs", "5"}).help);
}

// ---- The run seeds ----

// Values computed once outside the program (splitmix64 in a few lines of
// Python, tests/runs/fixtures/second_road.py --seeds): every CSV ever made
// and the README's formula depend on them, so they are written out here.
TEST(RunsSeedTest, RunSeedsAreTheSplitMixOutputsAfterTheBatchSeed) {
  const struct {
    std::uint64_t batch_seed, index, seed;
  } cases[] = {
      {0, 0, 16294208416658607535u},
      {0, 1, 7960286522194355700u},
      {1, 0, 10451216379200822465u},
      {1, 459, 12074805971578112626u},
      {1, 503, 16154278673000116595u},
      {6, 1086, 9780577168268328017u},
      {18446744073709551615u, 0, 16490336266968443936u},
      {18446744073709551615u, 18446744073709551614u, 15999695513772384452u},
  };
  for (const auto& c : cases) EXPECT_EQ(RunSeed(c.batch_seed, c.index), c.seed) << c.batch_seed << " " << c.index;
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

// ---- Figures that sit on an edge ----

// A run whose years ran out after `weeks` weeks with `three` matches of three.
RunResult NotWon(std::uint64_t weeks, std::uint64_t three) {
  RunResult r;
  r.weeks = weeks;
  r.three = three;
  r.jackpot_drawings = 5;
  r.end = RunEnd::kYearsUp;
  return r;
}

BatchStatistics StatisticsOfRuns(const std::vector<RunResult>& results, std::uint64_t years = 0) {
  BatchShape shape;
  shape.batch_seed = 1;
  shape.runs = results.size();
  shape.years = years;
  return StatisticsOf(shape, results);
}

// The median net of a batch is found among its results, byte by byte of the
// key, instead of from a copy of every run's net: both roads, and a plain
// sort, give the same run's net, negative, positive, tied or clamped.
TEST(RunsStatisticsTest, TheMedianNetFoundAmongTheResultsIsTheKeptNetsMedian) {
  std::mt19937_64 random(5);
  const std::uint64_t jackpots[] = {0, 10'000'000, 1'000'000'000'000'000};
  for (std::size_t runs : {1u, 2u, 3u, 10u, 257u, 1000u}) {
    for (std::uint64_t jackpot : jackpots) {
      std::vector<RunResult> results(runs);
      std::vector<std::int64_t> nets;
      for (std::size_t i = 0; i < runs; ++i) {
        RunResult& r = results[i];
        r.weeks = random() % 3000 + 1;
        r.three = random() % 40;
        r.four = static_cast<std::uint32_t>(random() % 3);
        r.six = static_cast<std::uint16_t>(random() % 9 == 0 ? 1 : 0);
        r.jackpot_drawings = 5;
        r.end = i % 7 == 3 ? RunEnd::kNone : r.six != 0 ? RunEnd::kJackpot : RunEnd::kYearsUp;
        if (r.end == RunEnd::kNone) continue;
        const auto spent = static_cast<std::int64_t>(r.weeks * 5);
        const std::int64_t won = static_cast<std::int64_t>(r.three * 5 + r.four * 150) +
                                 static_cast<std::int64_t>(r.six) * static_cast<std::int64_t>(jackpot);
        nets.push_back(won - spent);
      }
      if (nets.empty()) continue;
      std::sort(nets.begin(), nets.end());
      const std::int64_t want = nets[(nets.size() + 1) / 2 - 1];

      BatchShape shape;
      shape.runs = runs;
      shape.years = 100;
      shape.jackpot = jackpot;
      const BatchStatistics found = StatisticsOf(shape, results);
      BatchStatistics kept;
      kept.shape = shape;
      kept.cap_weeks = shape.years * 52;
      for (std::size_t i = 0; i < runs; ++i) kept.Add(i, results[i]);
      kept.Finish();
      EXPECT_TRUE(found.nets.empty()) << "a batch keeps no copy of the nets";
      for (const BatchStatistics* st : {&found, static_cast<const BatchStatistics*>(&kept)}) {
        const SignedAmount m = st->median_net;
        const std::int64_t got = m.negative ? -static_cast<std::int64_t>(m.magnitude) : static_cast<std::int64_t>(m.magnitude);
        EXPECT_EQ(got, want) << runs << " runs, jackpot " << jackpot << (st == &found ? ", found" : ", kept");
      }
    }
  }
}

// The nearest rank: the k-th smallest wait for k = ceil(q n), rounded up
// where q n is not whole, and none past the runs that won.
TEST(RunsStatisticsTest, AQuantileIsTheNearestRankRoundedUp) {
  const struct {
    std::uint64_t runs, won;
    std::optional<std::uint64_t> tenth, median, ninetieth;  // in hundreds of weeks
  } cases[] = {
      {10, 10, 1, 5, 9},                         // q n whole: ranks 1, 5, 9
      {11, 11, 2, 6, 10},                        // 1.1, 5.5, 9.9 up to 2, 6, 10
      {15, 15, 2, 8, 14},                        // 1.5, 7.5, 13.5 up to 2, 8, 14
      {10, 4, 1, std::nullopt, std::nullopt},    // rank 5 is past the 4 that won
      {10, 5, 1, 5, std::nullopt},               // rank 5 is the last that won
  };
  for (const auto& c : cases) {
    std::vector<RunResult> results;
    for (std::uint64_t i = 0; i < c.runs; ++i) results.push_back(i < c.won ? Won(100 * (i + 1)) : NotWon(5200, 0));
    const BatchStatistics st = StatisticsOfRuns(results, c.won < c.runs ? 100 : 0);
    const std::optional<std::uint64_t> expected[3] = {c.tenth, c.median, c.ninetieth};
    for (int q = 0; q < 3; ++q) {
      const std::optional<std::uint64_t> want =
          expected[q] ? std::optional<std::uint64_t>(*expected[q] * 100) : std::nullopt;
      EXPECT_EQ(st.quantiles[q].batch, want) << c.runs << " runs, " << c.won << " won, quantile " << q;
    }
  }
}

// Won against spent: a run that broke even is not ahead; a share that is
// not nothing never prints as nothing, nor one short of all as all.
TEST(RunsStatisticsTest, BreakingEvenIsNotAheadAndNoShareRoundsAway) {
  // One week costs $5: no three is behind, one three is even, two are ahead.
  const std::vector<RunResult> three = {NotWon(1, 0), NotWon(1, 1), NotWon(1, 2)};
  EXPECT_EQ(StatisticsOfRuns(three, 1).ahead, 1u);
  const struct {
    std::uint64_t ahead, runs;
    const char* line;
  } cases[] = {
      {1, 3, "Runs that ended ahead: 1 of 3 (33.33 %).\n"},
      {0, 100'000, "Runs that ended ahead: 0 of 100,000 (0.00 %).\n"},
      {1, 100'000, "Runs that ended ahead: 1 of 100,000 (< 0.01 %).\n"},
      {5, 100'000, "Runs that ended ahead: 5 of 100,000 (0.01 %).\n"},
      {99'999, 100'000, "Runs that ended ahead: 99,999 of 100,000 (> 99.99 %).\n"},
      {3, 3, "Runs that ended ahead: 3 of 3 (100.00 %).\n"},
  };
  for (const auto& c : cases) {
    std::vector<RunResult> results(c.runs, NotWon(1, 1));  // even
    for (std::uint64_t i = 0; i < c.ahead; ++i) results[i] = NotWon(1, 2);
    const std::string r = FormatReport(StatisticsOfRuns(results, 1), "Time: -\n", false, true);
    EXPECT_NE(r.find(c.line), std::string::npos) << c.line << r;
  }
}

// Each mean rounded on its own can make spent, won and net disagree by a
// dollar: $7.50 spent rounds up, $1.25 won down, and -$6.25 net to -$6.
TEST(RunsStatisticsTest, ThePrintedNetIsThePrintedWonMinusThePrintedSpent) {
  const std::vector<RunResult> results = {NotWon(1, 1), NotWon(1, 0), NotWon(2, 0), NotWon(2, 0)};
  const BatchStatistics st = StatisticsOfRuns(results, 1);
  EXPECT_EQ(st.spent_per_run.magnitude, WideSum{8});
  EXPECT_EQ(st.won_per_run.magnitude, WideSum{1});
  EXPECT_EQ(st.net_per_run.magnitude, WideSum{7});
  EXPECT_TRUE(st.net_per_run.negative);
  const std::string r = FormatReport(st, "Time: -\n", false, true);
  EXPECT_NE(r.find("  spent " + std::string(26, ' ') + "$8\n"), std::string::npos) << r;
  EXPECT_NE(r.find("  won   " + std::string(26, ' ') + "$1\n"), std::string::npos) << r;
  EXPECT_NE(r.find("  net   " + std::string(25, ' ') + "-$7   median"), std::string::npos) << r;
}

TEST(RunsStatisticsTest, WhereSomeRunsDidNotWinShortestAndLongestSaySo) {
  std::vector<RunResult> results = {Won(300), Won(100), NotWon(520, 0)};
  std::string r = FormatReport(StatisticsOfRuns(results, 10), "Time: -\n", false, true);
  EXPECT_NE(r.find("  shortest jackpot         100   run 1, seed "), std::string::npos) << r;
  EXPECT_NE(r.find("  longest jackpot          300   run 0, seed "), std::string::npos) << r;
  results.pop_back();
  r = FormatReport(StatisticsOfRuns(results, 10), "Time: -\n", false, true);
  EXPECT_NE(r.find("  shortest                 100   run 1, seed "), std::string::npos) << r;
}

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
