// Runs of any game: draws a second of one job, pinned to one core, five
// random tickets, for each built-in game beside the default game's own run
// (runs/batch.h) in the same binary and the same thread: the ratio the
// engine of any game is held to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/pinned.h"
#include "runs/batch.h"
#include "runs/game_run.h"

namespace kelbo {
namespace {

constexpr std::uint64_t kRuns = 40;
constexpr std::uint64_t kDrawsPerRun = 100'000;

using bench::PinnedToOneCore;

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Counters(benchmark::State& state, std::uint64_t draws) {
  state.counters["draws_per_s"] = benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsRate);
}

// The default game's run as a batch of it plays today.
void BM_GameOneJobDefault(benchmark::State& state) {
  const PinnedToOneCore pinned;
  std::uint64_t draws = 0;
  for (auto _ : state)
    for (std::uint64_t i = 0; i < kRuns; ++i) draws += PlayRun(RunSeed(20, i), kDrawsPerRun).weeks;
  Counters(state, draws);
}
BENCHMARK(BM_GameOneJobDefault)->UseRealTime()->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// A built-in game by its own engine, five random tickets.
void OneGame(benchmark::State& state, const Lottery* game) {
  const PinnedToOneCore pinned;
  const GamePlayer player(*game, TicketPlan{5, {}});
  std::vector<std::uint64_t> tallies(player.Tiers());
  std::uint64_t draws = 0;
  for (auto _ : state)
    for (std::uint64_t i = 0; i < kRuns; ++i) draws += player.Play(RunSeed(20, i), kDrawsPerRun, tallies).draws;
  Counters(state, draws);
}

const bool kGamesRegistered = [] {
  for (const Lottery& g : BuiltinLotteries())
    benchmark::RegisterBenchmark(("BM_GameOneJob/" + g.name).c_str(), OneGame, &g)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Fastest);
  return true;
}();

}  // namespace
}  // namespace kelbo
