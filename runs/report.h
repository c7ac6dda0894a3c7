// The report of a batch of runs: the spread of the waits for the jackpot
// beside the exact odds, the money, and a histogram, in plain text that fits
// 80 columns. It formats the batch's statistics and computes nothing: the
// histogram's bins come from the statistics module (BinWaits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/odds.h"
#include "runs/batch.h"
#include "runs/game_fingerprint.h"
#include "runs/options.h"
#include "runs/statistics.h"

namespace kelbo {

struct ReportInput {
  RunsOptions options;
  std::uint64_t batch_seed = 0;
  const std::vector<RunResult>* results = nullptr;  // kNone: not played
  double seconds = 0;
  unsigned jobs = 1;
  bool partial = false;
  bool utf8 = true;
};

// The shape of the batch that the options and seed describe.
// A batch other than the default one (IsDefaultBatch) states its game.
BatchShape ShapeOf(const RunsOptions& o, std::uint64_t batch_seed);
// The game, tickets and --interest of the options.
GameShape GameShapeOf(const RunsOptions& o);

// The whole report. Its one line that depends on the machine starts "Time:".
std::string RunsReport(const ReportInput& in);
// The same from statistics already computed; `time_line` is the "Time:" line,
// its newline included.
std::string FormatReport(const BatchStatistics& s, const std::string& time_line, bool partial, bool utf8);
// "Time: 1.09 s, 679,801,308 weeks a second, 15 jobs.\n"
std::string TimeLine(WideSum weeks, double seconds, unsigned jobs, const std::string& unit = "weeks");
// What a batch's waits are counted in: "weeks" for the default game's rules,
// "draws" for any other game's.
std::string WaitUnit(const BatchShape& shape);
std::string Capitalised(std::string text);

// The histogram alone: the waits of the runs that had their jackpot (sorted),
// beside the counts the exact odds expect; cap 0 for runs to the jackpot.
// About fourteen bars up to the 99th percentile of the exact odds.
std::string WaitHistogram(const std::vector<std::uint64_t>& sorted_waits, const ExactWaits& exact,
                          std::uint64_t cap, bool utf8, const std::string& unit = "weeks");

}  // namespace kelbo
