// The default game's lanes, pinned to one core: each vector form on eight
// runs' worth of lanes beside the same lanes stepped plainly; and one job of
// a whole batch on a way of lanes against the way of one run it would
// otherwise play, the two played in turn in the same repetition, their
// ratio a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pinned.h"
#include "game/weeks.h"
#include "runs/batch.h"
#include "runs/week_lanes.h"

namespace kelbo {
namespace {

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

using bench::PinnedToOneCore;

constexpr unsigned kRunsOfLanes = 8;
constexpr std::uint64_t kStepsARepetition = 200'000;

// Eight runs as the batch begins them: each its own generator, five sets of six.
std::vector<LaneRun> EightRuns() {
  std::vector<LaneRun> runs(kRunsOfLanes);
  Xoshiro256 pick;
  pick.Seed(20);
  for (unsigned l = 0; l < kRunsOfLanes; ++l) {
    runs[l].gen.Seed(RunSeed(20, l));
    for (NumberMask& set : runs[l].sets) {
      set = 0;
      while (std::popcount(set) < 6) set |= NumberMask{1} << (1 + pick.Below(49));
    }
  }
  return runs;
}

std::uint64_t WeeksOf(const std::vector<LaneRun>& runs) {
  std::uint64_t weeks = 0;
  for (const LaneRun& run : runs) weeks += run.weeks;
  return weeks;
}

// The eight runs in lanes of `width`, kStepsARepetition steps of each group
// (on to the next call after a six).
template <typename Play>
void PlayEightRuns(benchmark::State& state, unsigned width, Play play) {
  const PinnedToOneCore pinned;
  std::vector<LaneRun> runs = EightRuns();
  std::uint64_t weeks = 0;
  for (auto _ : state) {
    const std::uint64_t before = WeeksOf(runs);
    for (unsigned first = 0; first < kRunsOfLanes; first += width)
      for (std::uint64_t steps = 0; steps < kStepsARepetition;) steps += play(&runs[first], kStepsARepetition - steps);
    weeks += WeeksOf(runs) - before;
  }
  state.counters["weeks_per_s"] = benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate);
  state.counters["s_per_week"] = benchmark::Counter(static_cast<double>(weeks),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool RunsHere(unsigned width) {
  for (const WeekWay* way : WeekWaysHere())
    if (way->lanes == width) return true;
  return false;
}

void BM_PlayLanes(benchmark::State& state) {
  const auto width = static_cast<unsigned>(state.range(0));
  const PlayLanesFn play = PlayLanesOf(width);
  if (play == nullptr || !RunsHere(width)) {
    state.SkipWithError("this processor runs no lanes of this width");
    return;
  }
  PlayEightRuns(state, width, play);
}
BENCHMARK(BM_PlayLanes)
    ->Arg(8)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

void BM_PlayLanesPlainly(benchmark::State& state) {
  PlayEightRuns(state, kRunsOfLanes,
                [](LaneRun* runs, std::uint64_t steps) { return PlayLanesPlainly(runs, kRunsOfLanes, steps); });
}
BENCHMARK(BM_PlayLanesPlainly)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

const WeekWay* WayHere(std::string_view name) {
  for (const WeekWay* way : WeekWaysHere())
    if (name == way->name) return way;
  return nullptr;
}

// One job of 400 runs capped at 2,000 years on a way, and its weeks.
std::uint64_t OneJobOn(const WeekWay* way, double& seconds) {
  BatchPlan plan;
  plan.seed = 20;
  plan.runs = 400;
  plan.max_weeks = 2000 * 52;
  plan.jobs = 1;
  UseWeekWay(way);
  const auto start = std::chrono::steady_clock::now();
  Batch batch(plan);
  batch.Join();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  UseWeekWay(nullptr);
  return batch.WeeksPlayed();
}

// A way of lanes against a way of one run, each repetition one job of each
// in turn: ns a week of each, and the lanes' speed-up.
void BM_LanesAgainstOneRun(benchmark::State& state, const char* lanes_name, const char* one_run_name) {
  const WeekWay* lanes = WayHere(lanes_name);
  const WeekWay* one_run = WayHere(one_run_name);
  if (lanes == nullptr || one_run == nullptr) {
    state.SkipWithError("this processor runs not both ways");
    return;
  }
  const PinnedToOneCore pinned;
  double lanes_seconds = 0, one_run_seconds = 0;
  std::uint64_t lanes_weeks = 0, one_run_weeks = 0;
  for (auto _ : state) {
    lanes_weeks += OneJobOn(lanes, lanes_seconds);
    one_run_weeks += OneJobOn(one_run, one_run_seconds);
  }
  const double lanes_ns = lanes_seconds * 1e9 / static_cast<double>(lanes_weeks);
  const double one_run_ns = one_run_seconds * 1e9 / static_cast<double>(one_run_weeks);
  state.counters["lanes_ns_per_week"] = lanes_ns;
  state.counters["one_run_ns_per_week"] = one_run_ns;
  state.counters["speed_up"] = one_run_ns / lanes_ns;
}
BENCHMARK_CAPTURE(BM_LanesAgainstOneRun, avx512, "pdep+avx512+lanes8", "pdep+avx512")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LanesAgainstOneRun, avx2, "pdep+lanes4", "pdep")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The same lanes where pdep is slow: against the portable way of one run.
BENCHMARK_CAPTURE(BM_LanesAgainstOneRun, avx2_portable, "lanes4", "portable")
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelbo
