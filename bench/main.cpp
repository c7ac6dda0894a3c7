// kelbo_bench's main: Google Benchmark's own, with the table of ratios to
// the baselines (bench/ratios.h) after the console's lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratios.h"

namespace kelbo::bench {

namespace {

// A function-local static is built on first use, so CompareWithBaseline can be called from static
// initializers in other source files, whatever order they run in.
std::vector<Comparison>& AllComparisons() {
  static std::vector<Comparison> all;
  return all;
}

// The console's lines, and on the side each benchmark's median (or its one
// repetition's) real time in seconds and ratio counters.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class prints first, so the usual console lines stay complete even for runs skipped
    // below.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Mean, deviation and other aggregates share the median's key in figures_, so without this
      // skip they would overwrite it.
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // The key is the function name plus arguments, without the repetition or aggregate suffix;
      // the names given to CompareWithBaseline must have this form to be found.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Figures& f = figures_[name];
      // A median stands for all repetitions; a lone repetition only until one comes.
      if (!median && f.from_median) continue;
      f.from_median = median;
      // The adjusted time is per iteration in the benchmark's own unit; dividing by units per
      // second makes different units comparable: 250 ms / 1000 = 0.25 s.
      f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const char* counter : {kTimesFaster, kMemoryRatio}) {
        const auto it = run.counters.find(counter);
        if (it != run.counters.end()) f.counters[counter] = it->second.value;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    bool header = false;
    // The heading waits for the first line, so a run with no ratios prints no table. Figures line
    // up after 64 columns: a label of 60 characters gets 4 spaces, one of 64 or more gets a single
    // space.
    const auto line = [&](const std::string& what, const std::string& figure) {
      if (!header) out << "\nRatios to the baselines measured in this run, medians (time: the baseline's over ours;"
                      " memory: ours over the baseline's):\n";
      header = true;
      out << "  " << what << std::string(what.size() < 64 ? 64 - what.size() : 1, ' ') << figure << "\n";
    };
    const auto figure = [](double x, const char* unit) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f%s", x, unit);
      return std::string(text);
    };
    for (const Comparison& c : Comparisons()) {
      const auto ours = figures_.find(c.ours);
      const auto baseline = figures_.find(c.baseline);
      // A pair is dropped when a filter left out either side, or when our time would make the
      // division meaningless. Otherwise a baseline of 0.6 s against our 0.2 s prints 3.00x.
      if (ours == figures_.end() || baseline == figures_.end() || ours->second.seconds <= 0) continue;
      line(c.ours + " vs " + c.baseline, figure(baseline->second.seconds / ours->second.seconds, "x"));
    }
    // These ratios were worked out by the benchmarks themselves and arrive as counters, so they
    // need no partner in figures_.
    for (const auto& [name, f] : figures_) {
      const auto x = f.counters.find(kTimesFaster);
      if (x != f.counters.end()) line(name, figure(x->second, "x"));
      const auto mem = f.counters.find(kMemoryRatio);
      if (mem != f.counters.end()) line(name + " memory", figure(mem->second, ""));
    }
  }

 private:
  struct Figures {
    double seconds = 0;
    bool from_median = false;
    std::map<std::string, double, std::less<>> counters;
  };
  // Filled over successive ReportRuns calls and read once in Finalize, when both sides of a
  // comparison have had their turn.
  std::map<std::string, Figures> figures_;
};

// --benchmark_format=json or csv: the library's own reporter, no table.
bool ConsoleFormat(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
      return false;
  return true;
}

}  // namespace

void CompareWithBaseline(std::string ours, std::string baseline) {
  AllComparisons().push_back({std::move(ours), std::move(baseline)});
}

const std::vector<Comparison>& Comparisons() { return AllComparisons(); }

}  // namespace kelbo::bench

int main(int argc, char** argv) {
  // Read before Initialize, which removes the flags it recognises from argv.
  const bool console = kelbo::bench::ConsoleFormat(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (console) {
    const char* term = std::getenv("TERM");
    const bool color = isatty(STDOUT_FILENO) && term != nullptr && std::strcmp(term, "dumb") != 0;
    kelbo::bench::RatioReporter reporter(color ? benchmark::ConsoleReporter::OO_Color
                                               : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    // Without a reporter argument the library creates the one that the format flag names.
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
