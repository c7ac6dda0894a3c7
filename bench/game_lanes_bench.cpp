// A batch of any game in lanes beside the same batch one run at a time: one
// job (GameBatch with jobs = 1) pinned to one core, five random tickets, for
// each built-in game on a way of lanes and on the way of one run it is made
// of. Run interleaved (--benchmark_enable_random_interleaving=true with
// repetitions); the ratio of draws_per_s is what the lanes are held to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pinned.h"
#include "game/weeks.h"
#include "runs/game_run.h"

namespace kelbo {
namespace {

constexpr std::uint64_t kRuns = 64;
constexpr std::uint64_t kDrawsPerRun = 100'000;

using bench::PinnedToOneCore;

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const WeekWay* WayNamed(std::string_view name) {
  for (const WeekWay* way : WeekWaysHere())
    if (name == way->name) return way;
  return nullptr;
}

struct GameOnWay {
  const Lottery* game;
  const char* way;
};

// Tickets from the benchmark's argument, five when it has none.
void OneJob(benchmark::State& state, GameOnWay g) {
  const WeekWay* way = WayNamed(g.way);
  if (way == nullptr) {
    state.SkipWithError("this processor does not run the way");
    return;
  }
  const PinnedToOneCore pinned;
  UseWeekWay(way);
  GameBatchPlan plan;
  plan.game = *g.game;
  const auto tickets = static_cast<unsigned>(state.range(0));
  plan.tickets = TicketPlan{tickets, {}};
  // Fewer draws for many tickets: each iteration some tenths of a second.
  plan.max_draws = kDrawsPerRun * 5 / std::max(5u, tickets);
  plan.seed = 20;
  plan.runs = kRuns;
  plan.jobs = 1;
  std::uint64_t draws = 0;
  for (auto _ : state) {
    GameBatch batch(plan);
    batch.Join();
    draws += batch.DrawsPlayed();
  }
  UseWeekWay(nullptr);
  state.counters["draws_per_s"] = benchmark::Counter(static_cast<double>(draws), benchmark::Counter::kIsRate);
}

const bool kRegistered = [] {
  for (const Lottery& g : BuiltinLotteries())
    for (const char* way : {"pdep+avx512+lanes8", "pdep+avx512", "pdep+lanes4", "pdep"})
      benchmark::RegisterBenchmark(("BM_GameLanesOneJob/" + g.name + "/" + way).c_str(), OneJob, GameOnWay{&g, way})
          ->Arg(5)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->ComputeStatistics("min", Fastest);
  // Where the lanes stop winning as the tickets grow (GameLanesWidth's
  // rule): a game of one word of main numbers and one of two.
  for (const char* name : {"euromillions", "powerball"})
    for (const char* way : {"pdep+avx512+lanes8", "pdep+avx512", "pdep+lanes4", "pdep"})
      benchmark::RegisterBenchmark(("BM_GameLanesTickets/" + std::string(name) + "/" + way).c_str(), OneJob,
                                   GameOnWay{FindBuiltinLottery(name), way})
          ->Arg(1)
          ->Arg(8)
          ->Arg(32)
          ->Arg(40)
          ->Arg(56)
          ->Arg(255)
          ->Arg(1000)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond)
          ->ComputeStatistics("min", Fastest);
  return true;
}();

}  // namespace
}  // namespace kelbo
