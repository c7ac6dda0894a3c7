// The batch mode: weeks a second with 1, 2, 4, 8 and every job, each job
// given the same work (100 runs of 2,000 years on a fixed seed), beside
// BM_WeeklyRules in the same binary; one job on each way of playing the weeks
// and on today's week (bench/today_week.h), the same runs; and the real
// `kelbo runs` as a user starts it, its time, weeks a second and peak memory.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <chrono>
#include <string>
#include <vector>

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

// The program itself, from exec to exit: wall time, peak resident memory and
// the weeks a second of its report.
void RunProgram(benchmark::State& state, std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string program = KELBO_BINARY;
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double peak_kib = 0, weeks = 0;
  char report[] = "/tmp/kelbo-bench-report-XXXXXX";
  const int report_fd = mkstemp(report);
  if (report_fd < 0) {
    state.SkipWithError("no file for the report");
    return;
  }
  close(report_fd);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report, O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start kelbo");
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("kelbo runs failed");
      return;
    }
    peak_kib = std::max(peak_kib, static_cast<double>(usage.ru_maxrss));
    weeks += WeeksSimulated(report);
  }
  unlink(report);
  state.counters["peak_MiB"] = peak_kib / 1024;
  if (weeks > 0) state.counters["weeks_per_s"] = benchmark::Counter(weeks, benchmark::Counter::kIsRate);
}

// `kelbo runs 1000` on every core: the first thing a user tries.
void BM_RunsProgram1000(benchmark::State& state) { RunProgram(state, {"runs", "1000", "--seed", "1"}); }
BENCHMARK(BM_RunsProgram1000)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kSecond);

// Memory as the batch grows: a million short runs against a thousand.
void BM_RunsProgramMemory(benchmark::State& state) {
  RunProgram(state, {"runs", std::to_string(state.range(0)), "--years", "1", "--seed", "1"});
}
BENCHMARK(BM_RunsProgramMemory)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelbo
