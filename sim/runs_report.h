// The report of a batch of runs: the spread of the waits for the jackpot
// beside the exact odds, the money, and a histogram, in plain text that fits
// 80 columns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screens/odds.h"
#include "screens/odds_page.h"
#include "sim/runs_batch.h"
#include "sim/runs_options.h"

namespace kelbo {

// The waits of a batch's runs as the exact odds give them: the wait of a run
// whose sets win in d of the C(49, 6) drawings is geometric with
// p = d / C(49, 6), and the batch's is the mixture over its runs.
class ExactWaits {
 public:
  void Add(unsigned jackpot_drawings, std::uint64_t runs = 1);
  std::uint64_t runs() const { return total_; }
  // The share of runs expected to have had their jackpot by week w.
  double Cdf(std::uint64_t w) const;
  // The smallest w with Cdf(w) >= q, for 0 < q < 1.
  std::uint64_t Quantile(double q) const;
  double Mean() const;
  // The mean of min(wait, cap): the weeks a run of at most cap weeks plays.
  double MeanCapped(std::uint64_t cap) const;

 private:
  std::array<std::uint64_t, 6> by_drawings_{};  // 1..5
  std::uint64_t total_ = 0;
};

// What a dollar of tickets brings back on average, jackpots aside: the
// prizes of three, four and five matches of one six-number set.
double ExpectedReturnPerDollar(std::uint64_t jackpot);

struct ReportInput {
  RunsOptions options;
  std::uint64_t batch_seed = 0;
  const std::vector<RunResult>* results = nullptr;  // kNone: not played
  double seconds = 0;
  unsigned jobs = 1;
  bool partial = false;
  bool utf8 = true;
};

// The whole report. Its one line that depends on the machine starts "Time:".
std::string RunsReport(const ReportInput& in);

// The histogram alone: the waits of the runs that had their jackpot (sorted),
// beside the counts the exact odds expect; cap 0 for runs to the jackpot.
std::string WaitHistogram(const std::vector<std::uint64_t>& sorted_waits, const ExactWaits& exact,
                          std::uint64_t cap, bool utf8);

// A number with its thousands grouped: 1,234,567.
std::string GroupedNumber(WaysSum n);

}  // namespace kelbo
