// A batch's CSVs joined back into its report: shards in any order give the
// whole batch's report byte for byte, and each way files can fail to be one
// whole batch is refused with its file, line and problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/drawing_version.h"
#include "runs/csv.h"
#include "runs/intervals.h"
#include "runs/join.h"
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
  std::vector<RunResult> results = Results();
  // Sets that coincide, the jackpot on the one held twice: two sixes.
  results[78] = Won(41, 4);
  results[78].six = 2;
  const std::string whole = FormatReport(StatisticsOf(Shape(), results), "T\n", false, true);
  const std::vector<std::vector<File>> splits = {
      {{"all.csv", Csv(results, 0, kRuns)}},
      {{"c.csv", Csv(results, 120, 200)}, {"a.csv", Csv(results, 0, 50)}, {"b.csv", Csv(results, 50, 120)}},
      // Shards of one run each end, and a shard of no runs at all.
      {{"z.csv", Csv(results, 199, 200)}, {"e.csv", Csv(results, 0, 0)}, {"m.csv", Csv(results, 1, 199)},
       {"f.csv", Csv(results, 0, 1)}},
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
  EXPECT_NE(whole.find("Runs whose sets coincide: 2"), std::string::npos) << whole;
}

TEST(CsvJoinTest, WithoutAStatedSizeTheJoinSaysWhatItCouldNotCheck) {
  const std::vector<RunResult> results = Results();
  BatchShape shape = Shape(std::nullopt);
  const std::string whole = FormatReport(StatisticsOf(shape, results), "T\n", false, false);
  CsvJoin join = Join({{"b.csv", Csv(results, 100, 200, std::nullopt, kSeed, std::nullopt)},
                       {"a.csv", Csv(results, 0, 100, std::nullopt, kSeed, std::nullopt)}});
  ASSERT_EQ(join.problem(), "");
  EXPECT_NE(join.note().find("a missing last shard could not be checked"), std::string::npos) << join.note();
  EXPECT_EQ(FormatReport(join.statistics(), "T\n", false, false), whole);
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
  const std::vector<RunResult> results = Results();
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
      {{{"a.csv", a}, {"b.csv", WithField(b, 3, 14, "")}}, "b.csv:3: no batch_runs, but a.csv has batch_runs 200"},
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
      {{{"a.csv", WithLine(a, 6, "")}}, "a.csv:6: a row of 1 field; kelbo runs writes 19"},
      {{{"a.csv", WithField(a, 3, 1, "12345")}}, "a.csv:3: seed 12345 is not the seed of run 1 of batch seed 5"},
      {{{"a.csv", WithField(a, 2, 9, "1")}}, "a.csv:2: spent 1 does not add up: 156 weeks cost 780"},
      {{{"a.csv", WithField(a, 3, 10, "7")}}, "a.csv:3: won 7 does not add up"},
      {{{"a.csv", WithField(a, 4, 11, "5")}}, "a.csv:4: net 5 does not add up: won less spent"},
      {{{"a.csv", WithField(a, 4, 2, "155")}}, "a.csv:4: a run without its jackpot that did not play its 156 weeks"},
      {{{"a.csv", WithField(a, 3, 4, "4 8 20")}}, "a.csv:3: jackpot_numbers \"4 8 20\" are not six numbers"},
      {{{"a.csv", WithField(a, 3, 3, "0")}}, "a.csv:3: jackpot_set 0 with six 1"},
      // Two sixes only where sets coincide, and no more than the copies of one set.
      {{{"a.csv", WithField(a, 3, 8, "2")}}, "a.csv:3: six is 2 with jackpot_drawings 5: a run ends at its first jackpot"},
      {{{"a.csv", WithField(a, 79, 8, "3")}}, "a.csv:79: six is 3 with jackpot_drawings 4: a run ends at its first"},
      {{{"a.csv", WithField(a, 3, 0, "400")}}, "a.csv:3: run 400 lies past the batch of 200 runs"},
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

// A field's number is at most 20 characters and below 2^64: one at 2^64 or
// past it is refused, never read as the number it wraps to (run 0 here, a
// good row's three there), and a long field is shown cut.
TEST(CsvJoinTest, ANumberFieldPastTwoToThe64IsRefusedNotWrapped) {
  const std::vector<RunResult> results = Results();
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
