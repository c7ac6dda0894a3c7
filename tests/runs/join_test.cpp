// A batch's CSVs joined back into its report: shards in any order give the
// whole batch's report byte for byte, and each way files can fail to be one
// whole batch is refused with its file, line and problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/drawing_version.h"
#include "runs/batch.h"
#include "runs/csv.h"
#include "runs/intervals.h"
#include "runs/join.h"
#include "runs/options.h"
#include "runs/report.h"
#include "runs/report_main.h"
#include "runs/statistics.h"
#include "runs/svg.h"
#include "runs/uncertainty_report.h"
#include "tests/runs/sample_batch.h"
#include "toolkit/core/number_text.h"

namespace kelbo {
namespace {

using namespace testing;

// The results with the jackpot_drawings that their seeds give, as the rows
// of a batch played under `seed` hold them.
std::vector<RunResult> AsPlayed(std::vector<RunResult> results, std::uint64_t seed = kSeed) {
  for (std::uint64_t i = 0; i < results.size(); ++i) results[i].jackpot_drawings = RunJackpotDrawings(RunSeed(seed, i));
  return results;
}

// A batch seed whose run 127 has sets that coincide (four drawings win).
constexpr std::uint64_t kCoincidingSeed = 19935;

// The CSV of runs [from, to) of the batch, as `kelbo runs --first from --of total` writes it.
std::string Csv(const std::vector<RunResult>& results, std::uint64_t from, std::uint64_t to,
                std::optional<std::uint64_t> total = kRuns, std::uint64_t seed = kSeed,
                std::optional<std::uint64_t> jackpot = 2'000'000) {
  std::string text = CsvHeader();
  for (std::uint64_t i = from; i < to; ++i)
    text += CsvRow(i, RunSeed(seed, i), results[i], CsvBatch{seed, total, kYears, jackpot});
  return text;
}

struct File {
  std::string name, text;
};

CsvJoin Join(const std::vector<File>& files) {
  CsvJoin join;
  bool ok = true;
  for (const File& f : files)
    if (ok) ok = join.ReadText(f.text, f.name);
  if (ok) join.Finish();
  return join;
}

TEST(CsvJoinTest, ShardsInAnyOrderGiveTheWholeBatchsReport) {
  const std::uint64_t seed = kCoincidingSeed;
  std::vector<RunResult> results = AsPlayed(Results(), seed);
  ASSERT_EQ(results[127].jackpot_drawings, 4);
  // The jackpot on the set held twice: two sixes.
  results[127] = Won(41, 4);
  results[127].six = 2;
  BatchShape shape = Shape();
  shape.batch_seed = seed;
  const std::string whole = FormatReport(StatisticsOf(shape, results), "T\n", false, true);
  auto csv = [&](std::uint64_t from, std::uint64_t to) { return Csv(results, from, to, kRuns, seed); };
  // What spreadsheets and editors add: a byte-order mark, an empty last line.
  const std::string marked = "\xEF\xBB\xBF" + csv(0, 100), trailing = csv(100, 200) + "\n";
  const std::vector<std::vector<File>> splits = {
      {{"all.csv", csv(0, kRuns)}},
      {{"c.csv", csv(120, 200)}, {"a.csv", csv(0, 50)}, {"b.csv", csv(50, 120)}},
      // Shards of one run each end, and a shard of no runs at all.
      {{"z.csv", csv(199, 200)}, {"e.csv", csv(0, 0)}, {"m.csv", csv(1, 199)}, {"f.csv", csv(0, 1)}},
      {{"bom.csv", marked}, {"blank.csv", trailing}},
      {{"crlf.csv", csv(0, 100) + "\r\n\r\n"}, {"bom-only.csv", "\xEF\xBB\xBF" + csv(100, 200) + "\n\n"}},
  };
  for (const auto& files : splits) {
    CsvJoin join = Join(files);
    ASSERT_EQ(join.problem(), "");
    EXPECT_EQ(join.note(), "");
    EXPECT_EQ(join.rows(), kRuns);
    EXPECT_EQ(FormatReport(join.statistics(), "T\n", false, true), whole) << files[0].name;
  }
  // The tie on the shortest wait goes to the lower run, whichever file comes first.
  EXPECT_NE(whole.find("  shortest jackpot           1   run 9, seed "), std::string::npos) << whole;
  EXPECT_NE(whole.find("  longest jackpot          156   run 13, seed "), std::string::npos) << whole;
  EXPECT_NE(whole.find("Runs whose sets coincide: 1"), std::string::npos) << whole;
}

TEST(CsvJoinTest, WithoutAStatedSizeTheJoinSaysWhatItCouldNotCheck) {
  const std::vector<RunResult> results = AsPlayed(Results());
  BatchShape shape = Shape(std::nullopt);
  const std::string whole = FormatReport(StatisticsOf(shape, results), "T\n", false, false);
  auto csv = [&](std::uint64_t from, std::uint64_t to, std::optional<std::uint64_t> total) {
    return Csv(results, from, to, total, kSeed, std::nullopt);
  };
  // Shards made without --of; a whole batch of 100 (made without --first)
  // grown by 100 runs after it (--first 100, no --of), in either order.
  const struct {
    std::vector<File> files;
    std::string note;
  } cases[] = {
      {{{"b.csv", csv(100, 200, std::nullopt)}, {"a.csv", csv(0, 100, std::nullopt)}},
       "the files do not state the batch's size (made without --of): a missing last shard could not be checked"},
      {{{"n1.csv", csv(0, 100, 100)}, {"n2.csv", csv(100, 200, std::nullopt)}},
       "the runs after the whole batch of 100 in n1.csv do not state the batch's size (made without --of): a "
       "missing last shard could not be checked"},
      {{{"n2.csv", csv(100, 150, std::nullopt)}, {"n3.csv", csv(150, 200, std::nullopt)}, {"n1.csv", csv(0, 100, 100)}},
       "the runs after the whole batch of 100 in n1.csv do not state"},
  };
  for (const auto& c : cases) {
    CsvJoin join = Join(c.files);
    ASSERT_EQ(join.problem(), "") << c.files[0].name;
    EXPECT_EQ(join.note().rfind(c.note, 0), 0u) << join.note();
    EXPECT_EQ(FormatReport(join.statistics(), "T\n", false, false), whole) << c.files[0].name;
  }
}

// Line `line` (1-based) of `text` with field `column` set to `value`.
std::string WithField(std::string text, std::size_t line, std::size_t column, const std::string& value) {
  std::size_t at = 0;
  for (std::size_t l = 1; l < line; ++l) at = text.find('\n', at) + 1;
  for (std::size_t c = 0; c < column; ++c) at = text.find_first_of(",\n", at) + 1;
  const std::size_t end = text.find_first_of(",\n", at);
  return text.replace(at, end - at, value);
}

std::string WithLine(std::string text, std::size_t line, const std::string& value) {
  std::size_t at = 0;
  for (std::size_t l = 1; l < line; ++l) at = text.find('\n', at) + 1;
  return text.replace(at, text.find('\n', at) - at, value);
}

TEST(CsvJoinTest, WhatIsNotOneWholeBatchIsRefusedWithItsFileLineAndProblem) {
  const std::vector<RunResult> results = AsPlayed(Results());
  const std::string a = Csv(results, 0, 100), b = Csv(results, 100, 200);
  const std::string old_header = "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net";
  const std::string row_seed = std::to_string(RunSeed(kSeed, 100));
  const struct {
    std::vector<File> files;
    std::string problem;
  } cases[] = {
      // Another batch, other years, another jackpot, another size.
      {{{"a.csv", a}, {"b.csv", Csv(results, 100, 200, kRuns, 6)}},
       "b.csv:2: batch seed 6, but a.csv has batch seed 5: another batch"},
      {{{"a.csv", a}, {"b.csv", WithField(b, 2, 15, "4")}}, "b.csv:2: years 4, but a.csv has years 3"},
      {{{"a.csv", a}, {"b.csv", Csv(results, 100, 200, kRuns, kSeed, std::nullopt)}},
       "b.csv:2: no jackpot_dollars, but a.csv has jackpot_dollars 2000000"},
      // Sizes that disagree: only a whole batch grows by runs after it of no stated size.
      {{{"a.csv", a}, {"b.csv", WithField(b, 3, 14, "")}},
       "b.csv:3: no batch_runs, but a.csv has batch_runs 200 and this run 101 lies within them: shards join when "
       "each has the same --of TOTAL, or as a whole batch and runs after it made with --first and no --of"},
      {{{"b.csv", Csv(results, 50, 150, std::nullopt)}, {"n1.csv", Csv(results, 0, 50, 100)}},
       "n1.csv:2: batch_runs 100, but run 50 in b.csv (line 2) has no batch_runs and lies within them: shards join"},
      {{{"n1.csv", Csv(results, 0, 100, 100)}, {"b.csv", Csv(results, 100, 200, 300)}},
       "b.csv:2: batch_runs 300, but n1.csv has batch_runs 100: shards join when each has the same --of TOTAL"},
      {{{"n1.csv", Csv(results, 0, 50, 100)}, {"n2.csv", Csv(results, 100, 200, std::nullopt)}},
       "n2.csv:2: runs 50 to 99 are missing before this run 100"},
      // Another drawing, another format, a CSV from before the batch's columns, no KELBO CSV at all.
      {{{"a.csv", a}, {"b.csv", WithField(b, 4, 17, "9")}},
       "b.csv:4: runs of drawing version 9, but this kelbo draws version " + std::to_string(kDrawingVersion)},
      {{{"a.csv", WithField(a, 2, 18, "3")}}, "a.csv:2: a row of format 3; this kelbo reads format 2"},
      {{{"a.csv", a}, {"old.csv", old_header + "\n1,2,3\n"}},
       "old.csv:1: a CSV of an older kelbo, without the batch's columns: make it anew with this kelbo"},
      {{{"a.csv", WithLine(a, 1, "run,seed,weeks,other")}}, "a.csv:1: a KELBO CSV of another format"},
      {{{"x.csv", "name,age\nann,3\n"}}, "x.csv:1: not a KELBO CSV"},
      {{{"x.csv", ""}}, "x.csv:1: an empty file, not a KELBO CSV"},
      {{{"a.csv", a + CsvHeader()}}, "a.csv:102: a second header"},
      // A run twice, runs missing (the first range), a last shard missing.
      {{{"a.csv", a}, {"b.csv", Csv(results, 99, 200)}},
       "b.csv:2: run 99 appears twice, here and in a.csv (line 101)"},
      {{{"a.csv", a}, {"a.csv", a}}, "a.csv:2: run 0 appears twice, here and in a.csv (line 2)"},
      {{{"c.csv", Csv(results, 150, 200)}, {"a.csv", Csv(results, 0, 50)}, {"b.csv", Csv(results, 60, 120)}},
       "b.csv:2: runs 50 to 59 are missing before this run 60"},
      {{{"b.csv", Csv(results, 5, 200)}}, "b.csv:2: runs 0 to 4 are missing before this run 5"},
      {{{"a.csv", a}}, "a.csv:101: runs 100 to 199 are missing after this run 99: the batch has 200 runs"},
      {{{"a.csv", a}, {"b.csv", Csv(results, 100, 199)}}, "b.csv:100: run 199 is missing after this run 198"},
      {{{"e.csv", Csv(results, 0, 0)}}, "e.csv: no runs in it"},
      // Malformed rows: a field that is no number, a wrong count, money that does not add up.
      {{{"a.csv", WithField(a, 5, 2, "12x")}}, "a.csv:5: weeks is not a whole number: \"12x\""},
      {{{"a.csv", WithField(a, 5, 0, "-1")}}, "a.csv:5: run is not a whole number: \"-1\""},
      {{{"a.csv", WithField(a, 5, 18, "2,7")}}, "a.csv:5: a row of 20 fields; kelbo runs writes 19"},
      {{{"a.csv", WithLine(a, 6, "")}}, "a.csv:6: an empty line"},
      {{{"a.csv", WithLine(a, 6, "\r")}}, "a.csv:6: an empty line"},
      {{{"a.csv", a + "\n\n" + CsvRow(100, RunSeed(kSeed, 100), results[100], {kSeed, kRuns, kYears, 2'000'000})}},
       "a.csv:102: an empty line"},
      {{{"a.csv", "\xEF\xBB\xBF" + WithLine(a, 1, "name,age")}}, "a.csv:1: not a KELBO CSV"},
      {{{"a.csv", WithLine(a, 3, "7")}}, "a.csv:3: a row of 1 field; kelbo runs writes 19"},
      {{{"a.csv", WithField(a, 3, 1, "12345")}}, "a.csv:3: seed 12345 is not the seed of run 1 of batch seed 5"},
      {{{"a.csv", WithField(a, 2, 9, "1")}}, "a.csv:2: spent 1 does not add up: 156 weeks cost 780"},
      {{{"a.csv", WithField(a, 3, 10, "7")}}, "a.csv:3: won 7 does not add up"},
      {{{"a.csv", WithField(a, 4, 11, "5")}}, "a.csv:4: net 5 does not add up: won less spent"},
      {{{"a.csv", WithField(a, 4, 2, "155")}}, "a.csv:4: a run without its jackpot that did not play its 156 weeks"},
      {{{"a.csv", WithField(a, 3, 4, "4 8 20")}}, "a.csv:3: jackpot_numbers \"4 8 20\" are not six numbers"},
      {{{"a.csv", WithField(a, 3, 4, "4 8 20 20 29 49")}},
       "a.csv:3: jackpot_numbers \"4 8 20 20 29 49\" are not six numbers from 1 to 49 in rising order"},
      {{{"a.csv", WithField(a, 3, 4, "4 8 26 20 29 49")}}, "a.csv:3: jackpot_numbers \"4 8 26 20 29 49\" are not"},
      {{{"a.csv", WithField(a, 3, 4, "4 8 20 26 29 50")}}, "a.csv:3: jackpot_numbers \"4 8 20 26 29 50\" are not"},
      {{{"a.csv", WithField(a, 3, 4, "0 4 8 20 26 29")}}, "a.csv:3: jackpot_numbers \"0 4 8 20 26 29\" are not"},
      // The sets are the run's first draws: its seed tells their drawings.
      {{{"a.csv", WithField(a, 3, 12, "4")}},
       "a.csv:3: jackpot_drawings is 4, but the sets of seed " + std::to_string(RunSeed(kSeed, 1)) +
           " win in 5 drawings"},
      {{{"a.csv", WithField(a, 3, 3, "0")}}, "a.csv:3: jackpot_set 0 with six 1"},
      // Two sixes only where sets coincide, and no more than the copies of one set.
      {{{"a.csv", WithField(a, 3, 8, "2")}}, "a.csv:3: six is 2 with jackpot_drawings 5: a run ends at its first jackpot"},
      {{{"c.csv", WithField(Csv(AsPlayed(Results(), kCoincidingSeed), 0, kRuns, kRuns, kCoincidingSeed), 129, 8, "3")}},
       "c.csv:129: six is 3 with jackpot_drawings 4: a run ends at its first"},
      {{{"a.csv", WithField(a, 3, 0, "400")}}, "a.csv:3: run 400 lies past the batch of 200 runs"},
      {{{"a.csv", WithField(WithField(a, 3, 0, "200"), 3, 1, std::to_string(RunSeed(kSeed, 200)))}},
       "a.csv:3: run 200 lies past the batch of 200 runs"},
      {{{"a.csv", WithField(WithField(Csv(results, 0, 2, std::nullopt), 3, 0, "18446744073709551615"), 3, 1,
                            std::to_string(RunSeed(kSeed, UINT64_MAX)))}},
       "a.csv:3: run 18446744073709551615 lies past any batch"},
      {{{"a.csv", a.substr(0, a.size() - 1)}}, "a.csv:101: the last line ends without a newline"},
  };
  for (const auto& c : cases) {
    CsvJoin join;
    bool ok = true;
    for (const File& f : c.files)
      if (ok) ok = join.ReadText(f.text, f.name);
    if (ok) ok = join.Finish();
    EXPECT_FALSE(ok) << c.problem;
    EXPECT_EQ(join.problem().rfind(c.problem, 0), 0u) << "wanted: " << c.problem << "\n   got: " << join.problem();
    EXPECT_EQ(join.problem().find('\n'), std::string::npos) << join.problem();
  }
}

// A row past what any run plays, or past what a tally holds, is refused; a
// batch of rows at those limits joins and its report keeps 80 columns with
// no figure cut to a limit.
TEST(CsvJoinTest, RowsPastWhatARunCanPlayAreRefusedAndTheWidestFitTheReport) {
  constexpr std::uint64_t kJackpot = kMaxJackpot, kMostWeeks = kMaxRunYears * 52;
  const CsvBatch batch{kSeed, 4, 0, kJackpot};
  auto row = [&](std::uint64_t run, RunResult r) {
    r.jackpot_drawings = RunJackpotDrawings(RunSeed(kSeed, run));
    return CsvRow(run, RunSeed(kSeed, run), r, batch);
  };
  // Every set matched every week: the most tallies a run can hold.
  RunResult widest = Won(kMostWeeks);
  widest.four = widest.five = UINT32_MAX;
  widest.three = 5 * kMostWeeks - widest.four - widest.five - 1;
  const std::string rows = row(0, widest) + row(1, Won(1)) + row(2, widest) + row(3, Won(1000));
  const std::string csv = CsvHeader() + rows;
  CsvJoin join;
  ASSERT_TRUE(join.ReadText(csv, "w.csv") && join.Finish()) << join.problem();
  auto expect_eighty_columns = [](const std::string& report) {
    for (std::size_t from = 0, nl; (nl = report.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::size_t columns = 0;
      for (std::size_t i = from; i < nl; ++i) columns += (static_cast<unsigned char>(report[i]) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << report.substr(from, nl - from);
    }
  };
  const std::string report = FormatReport(join.statistics(), "T\n", false, true);
  expect_eighty_columns(report);
  EXPECT_EQ(report.find("9,223,372,036,854,775,80"), std::string::npos) << report;
  // At a jackpot of 10^15 the dollars back are grouped like every other
  // figure; a run won in its first week brings back so many that the exact
  // odds go below.
  EXPECT_NE(report.find("Each dollar brought back $7,716.1394 (the exact odds: $71,511,238.6722).\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  dollar back            $0.0000 to $16,420.6448\n"), std::string::npos) << report;
  BatchShape one;
  one.runs = 1;
  one.total = 1;
  one.jackpot = kJackpot;
  const std::string quick = FormatReport(StatisticsOf(one, {Won(1)}), "T\n", false, true);
  expect_eighty_columns(quick);
  EXPECT_NE(quick.find("\nEach dollar brought back $200,000,000,000,000.0000\n  (the exact odds: $71,511,238.6722).\n"),
            std::string::npos)
      << quick;

  RunResult three_too_many = widest;
  ++three_too_many.three;
  const struct {
    std::string text, problem;
  } cases[] = {
      // Hand-made: a run of 3 x 10^18 weeks once printed a median net of -$9,223,372,036,854,775,807.
      {row(0, Won(3'000'000'000'000'000'000)), "w.csv:2: 3000000000000000000 weeks, more than any run plays"},
      {row(0, Won(kMostWeeks + 1)), "w.csv:2: 52000000001 weeks, more than any run plays (52,000,000,000"},
      {row(0, three_too_many), "w.csv:2: three, four, five and six add up to 260000000001, more than five sets"},
      {WithField(row(0, widest), 1, 6, "4294967296"), "w.csv:2: four is more than a run's tally holds"},
      {WithField(row(0, widest), 1, 7, "4294967296"), "w.csv:2: five is more than a run's tally holds"},
      {WithField(row(0, Won(9)), 1, 16, "1000000000000001"), "w.csv:2: a jackpot of more than 10^15 dollars"},
  };
  for (const auto& c : cases) {
    CsvJoin refused;
    EXPECT_FALSE(refused.ReadText(CsvHeader() + c.text, "w.csv")) << c.problem;
    EXPECT_EQ(refused.problem().rfind(c.problem, 0), 0u) << "wanted: " << c.problem << "\n   got: " << refused.problem();
  }
}

// The join checks a row's jackpot_drawings by replaying its seed's picks
// alone: they are the drawings of the run that seed plays, sets that
// coincide included.
TEST(CsvJoinTest, ASeedsPicksReplayedGiveTheDrawingsItsRunHas) {
  int coinciding = 0;
  for (const std::uint64_t batch_seed : {kSeed, kCoincidingSeed, std::uint64_t{10021}})
    for (std::uint64_t run = 0; run < 5000; ++run) {
      const std::uint64_t seed = RunSeed(batch_seed, run);
      const RunResult played = PlayRun(seed, 1);
      ASSERT_EQ(RunJackpotDrawings(seed), played.jackpot_drawings) << "seed " << seed;
      coinciding += played.jackpot_drawings < 5;
    }
  EXPECT_EQ(coinciding, 2) << "runs 127 of batch seed 19935 and 32 of 10021";
}

// A field's number is at most 20 characters and below 2^64: one at 2^64 or
// past it is refused, never read as the number it wraps to (run 0 here, a
// good row's three there), and a long field is shown cut.
TEST(CsvJoinTest, ANumberFieldPastTwoToThe64IsRefusedNotWrapped) {
  const std::vector<RunResult> results = AsPlayed(Results());
  const std::string a = Csv(results, 0, kRuns);
  const std::string wrapped_three = DecimalNumber(WideSum{results[0].three} + (WideSum{1} << 64));
  const struct {
    std::string text, problem;
  } cases[] = {
      {WithField(a, 2, 0, "18446744073709551616"), "a.csv:2: run is not a whole number: \"18446744073709551616\""},
      {WithField(a, 2, 5, wrapped_three), "a.csv:2: three is not a whole number: \"" + wrapped_three + "\""},
      {WithField(a, 2, 0, std::string(21, '0')), "a.csv:2: run is not a whole number: \"000000000000000000000\""},
      {WithField(a, 2, 2, std::string(30, '1')), "a.csv:2: weeks is not a whole number: \"111111111111111111111...\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Join({{"a.csv", c.text}}).problem(), c.problem);
  // Twenty characters, leading zeros and all, are still run 0.
  EXPECT_EQ(Join({{"a.csv", WithField(a, 2, 0, std::string(20, '0'))}}).problem(), "");
}

// --verify: rows played again from their seeds. Real rows of 20 years each
// agree; a row that lies in a field its checks cannot see is named with
// the field, when it is among those played: K rows are those of the K
// smallest seeds, so that the batch seed makes the choice.
TEST(CsvJoinTest, RowsPlayedAgainFromTheirSeedsShowARowThatLies) {
  constexpr std::uint64_t kRealRuns = 24, kRealYears = 20;
  BatchPlan plan;
  plan.seed = kSeed;
  plan.runs = kRealRuns;
  plan.max_weeks = kRealYears * 52;
  plan.jobs = 2;
  Batch batch(plan);
  batch.Join();
  const CsvBatch shape{kSeed, kRealRuns, kRealYears, std::nullopt};
  auto csv = [&](std::uint64_t liar, auto lie) {
    std::string text = CsvHeader();
    for (std::uint64_t i = 0; i < kRealRuns; ++i) {
      RunResult r = batch.Result(i);
      if (i == liar) lie(r);
      text += CsvRow(i, RunSeed(kSeed, i), r, shape);
    }
    return text;
  };
  std::uint64_t smallest = 0, largest = 0;
  for (std::uint64_t i = 0; i < kRealRuns; ++i) {
    ASSERT_EQ(batch.Result(i).six, 0u) << "a jackpot within 20 years: the lies below assume none";
    if (RunSeed(kSeed, i) < RunSeed(kSeed, smallest)) smallest = i;
    if (RunSeed(kSeed, i) > RunSeed(kSeed, largest)) largest = i;
  }
  auto verified = [&](const std::string& text, std::uint64_t rows) {
    CsvJoin join;
    join.KeepForVerify(rows);
    EXPECT_TRUE(join.ReadText(text, "v.csv") && join.Finish()) << join.problem();
    const bool agree = join.Verify(3);
    EXPECT_EQ(join.kept(), std::min<std::uint64_t>(rows, kRealRuns));
    return agree ? std::string() : join.problem();
  };
  const auto truth = [](RunResult&) {};
  EXPECT_EQ(verified(csv(0, truth), CsvJoin::kAllRows), "");
  EXPECT_EQ(verified(csv(0, truth), 5), "");
  const auto one_more_three = [](RunResult& r) { ++r.three; };
  const std::string line = std::to_string(smallest + 2);
  const std::string three = std::to_string(batch.Result(smallest).three);
  EXPECT_EQ(verified(csv(smallest, one_more_three), 1),
            "v.csv:" + line + ": three is " + std::to_string(batch.Result(smallest).three + 1) + ", but run " +
                std::to_string(smallest) + " played again from its seed gives " + three +
                ": the row is not what its seed plays");
  // The row of the largest seed is played by all, not by one.
  EXPECT_EQ(verified(csv(largest, one_more_three), 1), "");
  EXPECT_EQ(verified(csv(largest, one_more_three), CsvJoin::kAllRows).rfind("v.csv:" + std::to_string(largest + 2) + ": three is ", 0), 0u);
  // Each field a run's play decides.
  const struct {
    void (*lie)(RunResult&);
    const char* field;
  } lies[] = {
      {[](RunResult& r) { r.four = r.four + 1; }, "four"},
      {[](RunResult& r) { r.five = r.five + 1; }, "five"},
      // A jackpot in the last week, claimed by a run that had none.
      {[](RunResult& r) {
         r.six = 1;
         r.winning_set = 2;
         r.jackpot_numbers = ((NumberMask{1} << 7) - 1) & ~NumberMask{1};
       },
       "jackpot_set is 2, but"},
  };
  for (const auto& l : lies) {
    const std::string problem = verified(csv(smallest, l.lie), CsvJoin::kAllRows);
    EXPECT_EQ(problem.rfind("v.csv:" + line + ": " + l.field, 0), 0u) << problem;
    EXPECT_NE(problem.find("played again from its seed gives"), std::string::npos) << problem;
  }
}

// Hostile bytes: a valid shard with bytes changed, dropped, repeated or cut,
// many times over under a fixed seed. Whatever comes of it, the join ends
// with either the figures or one line that names the file.
TEST(CsvJoinTest, DamagedFilesAreJoinedOrRefusedInOneLineNeverWorse) {
  const std::vector<RunResult> results = Results();
  const std::string good = Csv(results, 0, 40, 40);
  std::uint64_t state = 2027;
  auto next = [&](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  const char bytes[] = {'0', '9', ',', '\n', '-', ' ', '\r', 'x', '\0', '\xff'};
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    for (std::uint64_t k = 0, edits = 1 + next(4); k < edits; ++k) {
      const std::size_t at = next(text.size());
      switch (next(4)) {
        case 0: text[at] = bytes[next(sizeof bytes)]; break;
        case 1: text.erase(at, 1 + next(8)); break;
        case 2: text.insert(at, text.substr(at, 1 + next(30))); break;
        default: text.resize(at); break;
      }
      if (text.empty()) text = "\n";
    }
    CsvJoin join;
    const bool ok = join.ReadText(text, "d.csv") && join.Finish();
    if (ok) continue;
    ++refused;
    EXPECT_EQ(join.problem().rfind("d.csv", 0), 0u) << join.problem();
    EXPECT_EQ(join.problem().find('\n'), std::string::npos) << join.problem();
  }
  EXPECT_GT(refused, 2500);
}

TEST(CsvJoinTest, TheJoinedLineFitsEightyColumns) {
  EXPECT_EQ(JoinedLine({"a.csv"}), "Joined from 1 file: a.csv.\n");
  EXPECT_EQ(JoinedLine({"-", "b.csv"}), "Joined from 2 files: standard input, b.csv.\n");
  std::vector<std::string> names;
  for (int k = 0; k < 16; ++k) names.push_back("/srv/batches/2027/shard-" + std::to_string(k * 62500) + ".csv");
  const std::string line = JoinedLine(names);
  EXPECT_LE(line.size(), 81u) << line;
  EXPECT_EQ(line.rfind("Joined from 16 files: ", 0), 0u) << line;
  EXPECT_NE(line.find(" more.\n"), std::string::npos) << line;
  const std::string one = JoinedLine({std::string(300, 'x') + "/tail.csv"});
  EXPECT_LE(one.size(), 81u) << one;
  EXPECT_NE(one.find("tail.csv.\n"), std::string::npos) << one;
}

}  // namespace
}  // namespace kelbo
