// A batch of 200 runs of 3 years, at hand as results, whose figures the
// tests of the uncertainty block and of the picture read: the batch that
// the join's tests write out as CSV shards.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runs/batch.h"
#include "runs/statistics.h"

namespace kelbo::testing {

inline constexpr std::uint64_t kSeed = 5, kRuns = 200, kYears = 3;

inline RunResult Won(std::uint64_t weeks, std::uint8_t drawings = 5) {
  RunResult r;
  r.weeks = weeks;
  r.three = weeks * 5 / 57;
  r.four = static_cast<std::uint32_t>(weeks * 5 / 1032);
  r.six = 1;
  r.jackpot_drawings = drawings;
  r.winning_set = 3;
  r.jackpot_numbers = (NumberMask{1} << 4) | (NumberMask{1} << 8) | (NumberMask{1} << 20) |
                      (NumberMask{1} << 26) | (NumberMask{1} << 29) | (NumberMask{1} << 49);
  r.end = RunEnd::kJackpot;
  return r;
}

inline RunResult NotWon(std::uint64_t weeks) {
  RunResult r;
  r.weeks = weeks;
  r.three = weeks * 5 / 57 + 1;
  r.jackpot_drawings = 5;
  r.end = RunEnd::kYearsUp;
  return r;
}

// A batch of 200 runs of 3 years: a quarter won, with ties on the shortest
// and longest waits in different shards, and a run whose sets coincide.
inline std::vector<RunResult> Results() {
  std::vector<RunResult> results;
  for (std::uint64_t i = 0; i < kRuns; ++i)
    results.push_back(i % 4 == 1 ? Won(1 + (i * 37) % 156) : NotWon(kYears * 52));
  results[9] = Won(1);
  results[193] = Won(1);
  results[13] = Won(156);
  results[150] = Won(156);
  results[77] = Won(40, 4);
  return results;
}

inline BatchShape Shape(std::optional<std::uint64_t> jackpot = 2'000'000) {
  BatchShape shape;
  shape.batch_seed = kSeed;
  shape.runs = kRuns;
  shape.years = kYears;
  shape.jackpot = jackpot;
  shape.total = kRuns;
  return shape;
}

}  // namespace kelbo::testing
