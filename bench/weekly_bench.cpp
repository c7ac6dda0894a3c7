// Nanoseconds per simulated week: the weekly rules alone, and one whole pass
// of the main loop at the fastest speed writing into the screen model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bare_loop.h"
#include "screens/main_screen.h"
#include "sim/command_line.h"
#include "sim/game_state.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "sim/program_state.h"
#include "toolkit/backend/system.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

// This machine shares its cores: the fastest of several repetitions is the
// figure least disturbed by neighbours.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// A terminal that shows nothing and has one key, which ends the banner.
class NullTerminal : public Terminal {
 public:
  void Present(const ScreenModel&, bool) override {}
  ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t) override {
    if (key_sent_ || cap == 0) return {};
    key_sent_ = true;
    buf[0] = 'x';
    return {1, InputEnd::kNone};
  }

 private:
  bool key_sent_ = false;
};

// Five sets of five numbers: they score every week but can never hit six,
// so the run never ends in the jackpot's tune.
void FivePerSet() {
  ClearPickSets();
  for (std::int16_t s = 1; s <= 5; ++s) {
    auto& flags = Game.Drawing().PickFlags;
    flags.fill(0);
    for (int i = 0; i < 5; ++i) flags[static_cast<std::size_t>(s * 7 + i)] = static_cast<std::uint8_t>(s * 7 + i);
    BuildSetText(s);
  }
}

void BM_WeeklyRules(benchmark::State& state) {
  SystemRandom random;
  random.SeedFromClock();
  SetRandomSource(&random);
  FivePerSet();
  ResetTallies();
  for (auto _ : state) {
    DrawWeek();
    ScoreWeek();
    CountWeek();
    ComputeBucksWon();
    ChargeWeek();
  }
  benchmark::DoNotOptimize(Game.BucksWon);
}
BENCHMARK(BM_WeeklyRules)->ComputeStatistics("min", Fastest);

// The yardstick: six numbers drawn and five sets scored with bit masks and
// popcount, nothing else.
void BM_BareLoop(benchmark::State& state) {
  bench::BareLoop bare(424242);
  for (auto _ : state) bare.RunWeeks(1);
  benchmark::DoNotOptimize(bare.matches);
}
BENCHMARK(BM_BareLoop)->ComputeStatistics("min", Fastest);

// The program past its start-up, running at the fastest speed with no key
// to answer; deferred: the displays held until the screen is read, as the
// program runs, or else every display written every week.
struct RunningFastest {
  NullTerminal terminal;
  SystemClock clock;
  SystemRandom random;
  explicit RunningFastest(bool deferred) {
    random.SeedFromClock();
    ResetProgramState(Platform{&terminal, nullptr, &clock, &random});
    SetCommandLine({"r", "n"});
    StartUpBeforeLoop();
    FivePerSet();
    ShowPickSets();
    SetPanelsDeferred(deferred);
    Game.Running = true;
    Game.SpeedDelay = 0;
    Game.LastKey = 0;
  }
};

// Passes at the fastest speed, one week each.
void MainLoopPasses(benchmark::State& state, bool deferred) {
  RunningFastest run(deferred);
  for (auto _ : state) MainLoopPass();
  benchmark::DoNotOptimize(Screen().cells[0]);
}

void BM_MainLoopPassFastest(benchmark::State& state) { MainLoopPasses(state, true); }
BENCHMARK(BM_MainLoopPassFastest)->ComputeStatistics("min", Fastest);

// The weeks of the main loop at the fastest speed, as the program runs them:
// each pass and the quiet weeks after it. Time per week.
void BM_MainLoopWeeksFastest(benchmark::State& state) {
  RunningFastest run(true);
  std::int64_t weeks = 0;
  for (auto _ : state) {
    const std::int64_t before = Game.GamesPlayed;
    MainLoopPass();
    RunQuietWeeks();
    weeks += Game.GamesPlayed - before;
  }
  state.counters["s_per_week"] =
      benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(Screen().cells[0]);
}
BENCHMARK(BM_MainLoopWeeksFastest)->ComputeStatistics("min", Fastest);

// What holding the displays buys.
void BM_MainLoopPassEveryDisplayWritten(benchmark::State& state) { MainLoopPasses(state, false); }
BENCHMARK(BM_MainLoopPassEveryDisplayWritten)->ComputeStatistics("min", Fastest);

// The parts of a week on their own, to see where the time goes.
void BM_DrawWeek(benchmark::State& state) {
  SystemRandom random;
  random.SeedFromClock();
  SetRandomSource(&random);
  for (auto _ : state) DrawWeek();
  benchmark::DoNotOptimize(Game.Drawing().DrawnText);
}
BENCHMARK(BM_DrawWeek)->ComputeStatistics("min", Fastest);

// What keeping only the mask saves: the drawing spelled out every week.
void BM_DrawWeekSpelledOut(benchmark::State& state) {
  SystemRandom random;
  random.SeedFromClock();
  SetRandomSource(&random);
  for (auto _ : state) {
    DrawWeek();
    benchmark::DoNotOptimize(Game.Drawing().DrawnText);
  }
}
BENCHMARK(BM_DrawWeekSpelledOut)->ComputeStatistics("min", Fastest);

void BM_ScoreWeek(benchmark::State& state) {
  SystemRandom random;
  random.SeedFromClock();
  SetRandomSource(&random);
  FivePerSet();
  ResetTallies();
  DrawWeek();
  for (auto _ : state) ScoreWeek();
  benchmark::DoNotOptimize(Game.ThreeMatches);
}
BENCHMARK(BM_ScoreWeek)->ComputeStatistics("min", Fastest);

void BM_RandomBelow49(benchmark::State& state) {
  SystemRandom random;
  random.SeedFromClock();
  RandomSource* r = &random;
  benchmark::DoNotOptimize(r);
  for (auto _ : state) benchmark::DoNotOptimize(r->Below(49));
}
BENCHMARK(BM_RandomBelow49)->ComputeStatistics("min", Fastest);

void BM_ClockNowUs(benchmark::State& state) {
  SystemClock clock;
  Clock* c = &clock;
  benchmark::DoNotOptimize(c);
  for (auto _ : state) benchmark::DoNotOptimize(c->NowUs());
}
BENCHMARK(BM_ClockNowUs)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace kelbo
