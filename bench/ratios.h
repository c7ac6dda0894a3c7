// Ratios to baselines: kelbo_bench ends with a table of how many times
// faster each benchmark is than the baseline it is registered against, both
// measured in the same run (bench/main.cpp prints it).
#pragma once

#include <string>
#include <vector>

namespace kelbo::bench {

// The line "ours / baseline" of the table: the baseline's median real time
// over ours. Names as registered, without "/real_time" and the like; both
// benchmarks must do the same work an iteration.
void CompareWithBaseline(std::string ours, std::string baseline);

// A benchmark that measures ours and a baseline itself, interleaved, gives
// its ratios as counters of these names; the table shows their medians.
inline constexpr const char* kTimesFaster = "x_baseline";        // baseline time / ours
inline constexpr const char* kMemoryRatio = "mem_per_baseline";  // our peak memory / the baseline's

struct Comparison {
  std::string ours, baseline;
};
const std::vector<Comparison>& Comparisons();

}  // namespace kelbo::bench
