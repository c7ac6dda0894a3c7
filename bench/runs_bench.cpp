// The batch mode: weeks a second with 1, 2, 4, 8 and every job, each job
// given the same work (100 runs of 2,000 years on a fixed seed), beside
// BM_WeeklyRules in the same binary; one job on each way of playing the weeks
// and on today's week (bench/today_week.h), the same runs; one job in the
// lanes of the way in use against the batch as it was before lanes
// (bench/one_run_batch.h), pinned to one core; and the real `kelbo runs` as
// a user starts it, its time, weeks a second and peak memory, interleaved
// with a baseline binary when KELBO_BASELINE_BINARY names one.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/one_run_batch.h"
#include "bench/pinned.h"
#include "bench/ratios.h"
#include "bench/today_week.h"
#include "game/weeks.h"
#include "runs/batch.h"

extern char** environ;

namespace kelbo {
namespace {

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

constexpr std::uint64_t kRunsPerJob = 100;
constexpr std::uint64_t kYears = 2000;

void BM_Batch(benchmark::State& state) {
  const auto jobs = static_cast<unsigned>(state.range(0));
  BatchPlan plan;
  plan.seed = 20;
  plan.runs = kRunsPerJob * jobs;
  plan.max_weeks = kYears * 52;
  plan.jobs = jobs;
  std::uint64_t weeks = 0;
  for (auto _ : state) {
    Batch batch(plan);
    batch.Join();
    weeks += batch.WeeksPlayed();
  }
  state.counters["weeks_per_s"] = benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate);
  // Seconds per week of one job: its _min is the least disturbed repetition.
  state.counters["s_per_job_week"] = benchmark::Counter(
      static_cast<double>(weeks) / jobs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 1, 2, 4, 8 and every core this process may use (once, when it is one of those).
void BatchArgs(benchmark::internal::Benchmark* b) {
  const auto all = static_cast<int>(UsableCores());
  for (int jobs : {1, 2, 4, 8})
    if (jobs < all) b->Arg(jobs);
  b->Arg(all);
}
BENCHMARK(BM_Batch)
    ->Apply(BatchArgs)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

// One job's 100 runs on a way of playing the weeks (UseWeekWay), or, given
// null, on today's week in this thread: the figure the ratios of the README
// are taken between.
void OneJob(benchmark::State& state, const WeekWay* way) {
  BatchPlan plan;
  plan.seed = 20;
  plan.runs = kRunsPerJob;
  plan.max_weeks = kYears * 52;
  plan.jobs = 1;
  std::uint64_t weeks = 0;
  for (auto _ : state) {
    if (way != nullptr) {
      UseWeekWay(way);
      Batch batch(plan);
      batch.Join();
      weeks += batch.WeeksPlayed();
      UseWeekWay(nullptr);
    } else {
      for (std::uint64_t i = 0; i < plan.runs; ++i)
        weeks += bench::today::PlayRun(RunSeed(plan.seed, i), plan.max_weeks).weeks;
    }
  }
  state.counters["weeks_per_s"] = benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate);
  state.counters["s_per_week"] = benchmark::Counter(static_cast<double>(weeks),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool kOneJobRegistered = [] {
  const auto add = [](const std::string& name, const WeekWay* way) {
    benchmark::RegisterBenchmark(("BM_BatchOneJob/" + name).c_str(), OneJob, way)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Fastest);
  };
  add("today", nullptr);
  for (const WeekWay* way : WeekWaysHere()) add(way->name, way);
  return true;
}();

// One job's runs, the same runs on both sides, pinned to one core: the
// program's batch on the way in use (its lanes, where the way has them)
// against the batch as it was, on the way of one run with the same weeks.
struct OneJobRuns {
  const char* name;
  std::uint64_t runs;
  std::uint64_t max_weeks;  // 0: each run to its jackpot
};
constexpr OneJobRuns kOneJobRuns[] = {
    {"capped", 400, kYears * 52},
    // Some 2.8 million weeks a run on average, and a tail of long ones.
    {"jackpots", 64, 0},
};

BatchPlan OneJobPlan(const OneJobRuns& runs) {
  BatchPlan plan;
  plan.seed = 20;
  plan.runs = runs.runs;
  plan.max_weeks = runs.max_weeks;
  plan.jobs = 1;
  return plan;
}

// Weeks a second, nanoseconds a week by the clock around the loop (a plain
// figure: the library would print an inverted rate in seconds), and the
// weeks an iteration.
void WeekCounters(benchmark::State& state, std::uint64_t weeks, std::chrono::steady_clock::time_point start) {
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["weeks_per_s"] = benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate);
  if (weeks > 0) state.counters["ns_per_week"] = ns / static_cast<double>(weeks);
  // The same on both lines of a pair: the same work.
  state.counters["weeks"] = benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kAvgIterations);
}

void OneJobInLanes(benchmark::State& state, const OneJobRuns* runs) {
  const bench::PinnedToOneCore pinned;
  const BatchPlan plan = OneJobPlan(*runs);
  state.SetLabel(WeekWayInUse().name);
  std::uint64_t weeks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Batch batch(plan);
    batch.Join();
    weeks += batch.WeeksPlayed();
  }
  WeekCounters(state, weeks, start);
}

void OneJobToday(benchmark::State& state, const OneJobRuns* runs) {
  const bench::PinnedToOneCore pinned;
  const BatchPlan plan = OneJobPlan(*runs);
  const WeekWay& way = bench::OneRunWayOf(WeekWayInUse());
  state.SetLabel(way.name);
  UseWeekWay(&way);
  std::uint64_t weeks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bench::OneRunBatch batch(plan);
    batch.Join();
    weeks += batch.WeeksPlayed();
  }
  WeekCounters(state, weeks, start);
  UseWeekWay(nullptr);
}

const bool kInLanesRegistered = [] {
  for (const OneJobRuns& runs : kOneJobRuns) {
    const std::string lanes = std::string("BM_OneJobInLanes/") + runs.name;
    const std::string today = std::string("BM_OneJobToday/") + runs.name;
    using Play = void (*)(benchmark::State&, const OneJobRuns*);
    for (const auto& [name, play] : {std::pair<std::string, Play>{lanes, OneJobInLanes}, {today, OneJobToday}})
      benchmark::RegisterBenchmark(name.c_str(), play, &runs)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->ComputeStatistics("min", Fastest);
    bench::CompareWithBaseline(lanes, today);
  }
  return true;
}();

// The figure "Weeks simulated: N" of a report, or 0.
double WeeksSimulated(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find("Weeks simulated:");
    if (at == std::string::npos) continue;
    std::string digits;
    for (std::size_t i = at + 16; i < line.size() && (line[i] == ' ' || line[i] == ',' || std::isdigit(static_cast<unsigned char>(line[i]))); ++i)
      if (std::isdigit(static_cast<unsigned char>(line[i]))) digits += line[i];
    return digits.empty() ? 0 : std::stod(digits);
  }
  return 0;
}

// What one start of a program gave: its time from exec to exit, its peak
// resident memory, the weeks of its report; ok false with why when it did not
// run through.
struct ProgramRun {
  bool ok = false;
  const char* why = "";
  double seconds = 0, peak_kib = 0, weeks = 0;
};

// A file of its own for each thing a start leaves: its report, read back for
// its weeks, and its measures.
class TempFile {
 public:
  TempFile() {
    const int fd = mkstemp(path_);
    ok_ = fd >= 0;
    if (ok_) close(fd);
  }
  ~TempFile() {
    if (ok_) unlink(path_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  bool ok() const { return ok_; }
  const char* path() const { return path_; }

 private:
  char path_[32] = "/tmp/kelbo-bench-XXXXXX";
  bool ok_ = false;
};

// The program started through kelbo_peak_of (bench/peak_of.cpp), which
// measures its time and peak memory from a small process of its own.
ProgramRun StartProgram(const std::string& program, const std::vector<std::string>& args, const TempFile& report) {
  const TempFile measures;
  if (!measures.ok()) return {false, "no file for the measures"};
  std::vector<std::string> words = {KELBO_PEAK_OF, measures.path(), program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.path(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {false, "cannot start kelbo_peak_of"};
  int helper = 0;
  waitpid(pid, &helper, 0);
  int status = -1;
  long peak_kib = 0;
  double seconds = 0;
  std::FILE* in = std::fopen(measures.path(), "r");
  const bool measured = in != nullptr && std::fscanf(in, "%d %ld %lf", &status, &peak_kib, &seconds) == 3;
  if (in != nullptr) std::fclose(in);
  if (!WIFEXITED(helper) || WEXITSTATUS(helper) != 0 || !measured) return {false, "cannot start the program"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {false, "kelbo runs failed"};
  return {true, "", seconds, static_cast<double>(peak_kib), WeeksSimulated(report.path())};
}

// The program itself, from exec to exit: wall time, peak resident memory and
// the weeks a second of its report.
void RunProgram(benchmark::State& state, const std::vector<std::string>& args) {
  const TempFile report;
  if (!report.ok()) {
    state.SkipWithError("no file for the report");
    return;
  }
  double peak_kib = 0, weeks = 0;
  for (auto _ : state) {
    const ProgramRun run = StartProgram(KELBO_BINARY, args, report);
    if (!run.ok) {
      state.SkipWithError(run.why);
      return;
    }
    peak_kib = std::max(peak_kib, run.peak_kib);
    weeks += run.weeks;
  }
  state.counters["peak_MiB"] = peak_kib / 1024;
  if (weeks > 0) state.counters["weeks_per_s"] = benchmark::Counter(weeks, benchmark::Counter::kIsRate);
}

// The program and a baseline binary of it (KELBO_BASELINE_BINARY), started
// in turn, ours first, with the same arguments on the same machine: the
// line's time is ours, its counters the baseline's and the ratios.
const char* BaselineBinary() {
  const char* baseline = std::getenv("KELBO_BASELINE_BINARY");
  return baseline != nullptr && *baseline != '\0' ? baseline : nullptr;
}

void RunProgramAgainstBaseline(benchmark::State& state, const std::vector<std::string>& args) {
  const char* baseline = BaselineBinary();
  if (baseline == nullptr) {
    state.SkipWithError(
        "no baseline: set KELBO_BASELINE_BINARY to a kelbo to compare with; `make bench-baseline` builds the one "
        "of commit e7badd5 into build-baseline/ (scripts/baseline-kelbo.sh), where `make bench` finds it too");
    return;
  }
  const TempFile report;
  if (!report.ok()) {
    state.SkipWithError("no file for the report");
    return;
  }
  double ours_s = 0, baseline_s = 0, ours_kib = 0, baseline_kib = 0;
  for (auto _ : state) {
    const ProgramRun ours = StartProgram(KELBO_BINARY, args, report);
    const ProgramRun base = ours.ok ? StartProgram(baseline, args, report) : ProgramRun{};
    if (!ours.ok || !base.ok) {
      state.SkipWithError(!ours.ok ? ours.why : "the baseline binary did not run through");
      return;
    }
    state.SetIterationTime(ours.seconds);
    ours_s += ours.seconds;
    baseline_s += base.seconds;
    ours_kib = std::max(ours_kib, ours.peak_kib);
    baseline_kib = std::max(baseline_kib, base.peak_kib);
  }
  state.counters["baseline_s"] = benchmark::Counter(baseline_s, benchmark::Counter::kAvgIterations);
  state.counters[bench::kTimesFaster] = baseline_s / ours_s;
  state.counters["peak_MiB"] = ours_kib / 1024;
  state.counters["baseline_peak_MiB"] = baseline_kib / 1024;
  state.counters[bench::kMemoryRatio] = ours_kib / baseline_kib;
}

// `kelbo runs 1000` on every core: the first thing a user tries.
void BM_RunsProgram1000(benchmark::State& state) { RunProgram(state, {"runs", "1000", "--seed", "1"}); }
BENCHMARK(BM_RunsProgram1000)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kSecond);

// Memory as the batch grows: a million short runs against a thousand.
std::vector<std::string> ShortRuns(std::int64_t runs) {
  return {"runs", std::to_string(runs), "--years", "1", "--seed", "1"};
}
void BM_RunsProgramMemory(benchmark::State& state) { RunProgram(state, ShortRuns(state.range(0))); }
BENCHMARK(BM_RunsProgramMemory)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Both against the baseline, interleaved: ours, baseline, ours, baseline ...
// (each repetition one of each, the repetitions' medians in the table).
// Without a baseline each is one line that says how to get one.
const bool kBaselineRegistered = [] {
  const int repetitions = BaselineBinary() != nullptr ? 5 : 1;
  benchmark::RegisterBenchmark("BM_RunsProgram1000/vs_baseline", RunProgramAgainstBaseline,
                               std::vector<std::string>{"runs", "1000", "--seed", "1"})
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->UseManualTime()
      ->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_RunsProgramMemory/1000000/vs_baseline", RunProgramAgainstBaseline,
                               ShortRuns(1'000'000))
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace kelbo
