// The stored batches: 5,000 runs of the default game for a year under batch
// seed 5, and a small batch of each built-in game and of a game file
// (fixtures/stored_batches.txt), their CSVs and reports (the Time line aside)
// as tests/runs/fixtures holds them, made again on 1, 2 and 8 jobs. The runs are handed out several at a time, so a job
// that lost a run of its block, a seed or a drawing that moved, a row or a
// figure formatted otherwise, shows here.
//
// Who may change the fixtures: only a change of the drawing or of the file
// format, in the same commit as that change, and only once the new CSV has
// been checked against a second road (fixtures/second_road.py computes it
// from the written rules without the program's code; fixtures/README.md).
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runs/batch.h"
#include "runs/csv.h"
#include "runs/game_run.h"
#include "runs/options.h"
#include "runs/output_file.h"
#include "runs/report.h"
#include "runs/statistics.h"

namespace kelbo {
namespace {

const std::vector<std::string> kArgs = {"runs", "5000", "--years", "1", "--seed", "5", "--jackpot", "10000000"};
const std::string kFixture = std::string(KELBO_RUNS_FIXTURES) + "/seed-5-5000-runs-1-year";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string WithoutTime(const std::string& report) {
  std::istringstream in(report);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Time: ", 0) != 0) out += line + "\n";
  return out;
}

// The first line where two texts part, for a message that fits a screen.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, x)), more_b = static_cast<bool>(std::getline(b, y));
    if (!more_a && !more_b) return "the same lines (a newline differs)";
    if (x != y || more_a != more_b)
      return "line " + std::to_string(line) + ":\n  made:   " + (more_a ? x : "(none)") +
             "\n  stored: " + (more_b ? y : "(none)");
  }
}

TEST(RunsBatchTest, AFreshBatchGivesTheStoredCsvAndReportOnAnyJobs) {
  const ParsedRuns parsed = ParseRunsCommandLine(kArgs);
  ASSERT_TRUE(parsed.options) << parsed.problem;
  const RunsOptions& o = *parsed.options;
  const std::string csv_stored = Read(kFixture + ".csv");
  const std::string report_stored = Read(kFixture + ".report");
  ASSERT_FALSE(csv_stored.empty()) << kFixture;
  ASSERT_FALSE(report_stored.empty()) << kFixture;
  const std::string csv_path = ::testing::TempDir() + "kelbo_known_" + std::to_string(getpid()) + ".csv";
  for (unsigned jobs : {1u, 2u, 8u}) {
    BatchPlan plan;
    plan.seed = *o.seed;
    plan.first = o.first;
    plan.runs = o.runs;
    plan.max_weeks = o.years * 52;
    plan.jobs = jobs;
    Batch batch(plan);
    batch.Join();
    // Through the writer the program uses, into a file replaced whole.
    {
      OutputFile out;
      ASSERT_TRUE(out.Open(csv_path));
      CsvWriter rows(out, o.first, CsvBatch{plan.seed, o.of, o.years, o.jackpot});
      ASSERT_TRUE(rows.WriteHeader() && rows.WriteRest(batch));
      EXPECT_EQ(rows.rows_written(), o.runs);
      ASSERT_TRUE(out.Commit());
    }
    const std::string csv = Read(csv_path);
    EXPECT_TRUE(csv == csv_stored) << jobs << " jobs, the CSV at " << FirstDifference(csv, csv_stored);

    ReportInput in;
    in.options = o;
    in.batch_seed = plan.seed;
    in.results = &batch.Results();
    in.seconds = 1;
    in.jobs = batch.plan().jobs;
    in.utf8 = true;
    const std::string report = WithoutTime(RunsReport(in));
    EXPECT_TRUE(report == report_stored) << jobs << " jobs, the report at "
                                         << FirstDifference(report, report_stored);
  }
  unlink(csv_path.c_str());
}

struct StoredBatch {
  std::string name;
  std::vector<std::string> args;  // "runs" first
};

// The words of a line as a shell splits them: blanks apart, "..." one word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// The batches stored_batches.txt lists, a game file's name made its path.
std::vector<StoredBatch> StoredBatches() {
  std::istringstream in(Read(std::string(KELBO_RUNS_FIXTURES) + "/stored_batches.txt"));
  std::vector<StoredBatch> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    StoredBatch b{line.substr(0, colon), {"runs"}};
    for (std::string& w : Words(line.substr(colon + 1))) {
      if (b.args.back() == "--game" && w.ends_with(".toml")) w = std::string(KELBO_RUNS_FIXTURES) + "/" + w;
      b.args.push_back(w);
    }
    out.push_back(std::move(b));
  }
  return out;
}

// Every other stored batch (another game, typed tickets, --interest): its
// CSV of format 3 and its report, through the engine of any game.
TEST(RunsBatchTest, EveryStoredBatchOfAnyGameIsMadeAgainOnAnyJobs) {
  const std::vector<StoredBatch> stored = StoredBatches();
  ASSERT_GE(stored.size(), 2u) << "stored_batches.txt unread";
  std::size_t games = 0;
  for (const StoredBatch& b : stored) {
    const ParsedRuns parsed = ParseRunsCommandLine(b.args);
    ASSERT_TRUE(parsed.options) << b.name << ": " << parsed.problem;
    const RunsOptions& o = *parsed.options;
    // The default batch is the test above's.
    if (IsDefaultBatch(o.game, o.tickets, o.interest)) continue;
    ++games;
    const std::string fixture = std::string(KELBO_RUNS_FIXTURES) + "/" + b.name;
    const std::string csv_stored = Read(fixture + ".csv");
    const std::string report_stored = Read(fixture + ".report");
    ASSERT_FALSE(csv_stored.empty()) << fixture;
    ASSERT_FALSE(report_stored.empty()) << fixture;
    const std::string csv_path = ::testing::TempDir() + "kelbo_known_game_" + std::to_string(getpid()) + ".csv";
    for (unsigned jobs : {1u, 2u, 8u}) {
      GameBatchPlan plan;
      plan.game = o.game;
      plan.tickets = o.tickets;
      plan.seed = *o.seed;
      plan.first = o.first;
      plan.runs = o.runs;
      plan.max_draws = o.years * 52 * o.game.draws_per_week;
      plan.jobs = jobs;
      GameBatch batch(plan);
      batch.Join();
      const BatchShape shape = ShapeOf(o, plan.seed);
      {
        OutputFile out;
        ASSERT_TRUE(out.Open(csv_path));
        CsvWriter rows(out, o.first, CsvBatch{plan.seed, o.of, o.years, o.jackpot, shape.game});
        ASSERT_TRUE(rows.WriteHeader() && rows.WriteRest(batch));
        EXPECT_EQ(rows.rows_written(), o.runs);
        ASSERT_TRUE(out.Commit());
      }
      const std::string csv = Read(csv_path);
      EXPECT_TRUE(csv == csv_stored) << b.name << " on " << jobs << " jobs, the CSV at "
                                     << FirstDifference(csv, csv_stored);
      const std::string report =
          WithoutTime(FormatReport(StatisticsOf(shape, batch), "Time: -\n", false, true));
      EXPECT_TRUE(report == report_stored) << b.name << " on " << jobs << " jobs, the report at "
                                           << FirstDifference(report, report_stored);
    }
    unlink(csv_path.c_str());
  }
  EXPECT_GE(games, 1u);
}

}  // namespace
}  // namespace kelbo
