// The command line of `kelbo runs`: many runs at once, each to its first
// jackpot or for a number of years.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelbo {

struct RunsOptions {
  std::uint64_t runs = 0;
  std::uint64_t years = 0;  // 0: each run goes on to its jackpot
  std::optional<std::uint64_t> seed;
  unsigned jobs = 0;  // 0: every core the process may use
  std::optional<std::string> csv;  // "-": standard output
  std::optional<std::uint64_t> jackpot;
  std::uint64_t first = 0;
  // The size of the whole batch this one is a shard of; none when --first is
  // given without --of. A batch without --first is its own whole.
  std::optional<std::uint64_t> of;
  std::optional<std::string> svg;  // the histogram of the waits as SVG
};

// The most a batch accepts, so that no sum of its money or weeks can wrap.
inline constexpr std::uint64_t kMaxRunYears = 1'000'000'000;
inline constexpr std::uint64_t kMaxJackpot = 1'000'000'000'000'000;
inline constexpr unsigned kMaxJobs = 1024;

struct ParsedRuns {
  std::optional<RunsOptions> options;
  std::string problem;  // one line, when options is empty and help is not asked
  bool help = false;    // --help or -h: the usage on standard output, exit 0
};
// args as after the program's name, "runs" first.
ParsedRuns ParseRunsCommandLine(const std::vector<std::string>& args);

// The usage of the batch mode, a few lines.
std::string RunsUsage();

}  // namespace kelbo
