// Nanoseconds per simulated week: the week function alone, the main loop at
// the fastest speed, and what each of the week's speed tricks buys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bare_loop.h"
#include "bench/today_week.h"
#include "screens/main_screen.h"
#include "sim/command_line.h"
#include "game/game_state.h"
#include "game/weeks.h"
#include "sim/start_up.h"
#include "sim/fast_weeks.h"
#include "sim/main_loop.h"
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
void FivePerSet(GameState& game) {
  ClearPickSets(game);
  for (std::int16_t s = 1; s <= 5; ++s) {
    game.PickFlags.fill(0);
    for (int i = 0; i < 5; ++i) game.PickFlags[static_cast<std::size_t>(s * 7 + i)] = static_cast<std::uint8_t>(s * 7 + i);
    BuildSetText(game, s);
  }
}

// A record of five sets of five, and a generator, kept apart: a generator
// inside the record's object would stay in memory, as the record's stores
// might reach it.
GameState FiveSetsOfFive() {
  GameState game;
  FivePerSet(game);
  return game;
}

Xoshiro256 Generator() {
  Xoshiro256 gen;
  gen.Seed(424242);
  return gen;
}

// The rules of the week after its scoring.
void CountAndCharge(GameState& game) {
  CountWeek(game);
  ComputeBucksWon(game);
  ChargeWeek(game);
}

// The weeks as the fast weeks and the batch play them: stretches of 1,024
// (the fast weeks' stride) on each way this machine runs, and on today's week
// (bench/today_week.h, the week before the drawing from one word). Time per
// week as s_per_week; the figures of one run are ratios to today's.
constexpr std::uint64_t kStretchWeeks = 1024;
using PlayFunction = std::uint64_t (*)(GameState&, Xoshiro256&, std::uint64_t);

void WeeksInStretches(benchmark::State& state, PlayFunction play) {
  GameState game = FiveSetsOfFive();
  Xoshiro256 gen = Generator();
  std::uint64_t weeks = 0;
  for (auto _ : state) weeks += play(game, gen, kStretchWeeks);
  state.counters["s_per_week"] =
      benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(game.BucksWon);
}

std::uint64_t PlayToday(GameState& game, Xoshiro256& gen, std::uint64_t n) {
  return bench::today::PlayStretch(game, gen, n);
}

const bool kWeeklyRulesRegistered = [] {
  benchmark::RegisterBenchmark("BM_WeeklyRules/today", WeeksInStretches, PlayToday)
      ->ComputeStatistics("min", Fastest);
  for (const WeekWay* way : WeekWaysHere())
    benchmark::RegisterBenchmark((std::string("BM_WeeklyRules/") + way->name).c_str(), WeeksInStretches, way->play)
        ->ComputeStatistics("min", Fastest);
  return true;
}();

// One week at a time on the record, as a pass of the main loop plays it (the
// portable place, every figure stored in the record): the base the tricks
// below are measured against.
void BM_WeeklyRulesOnTheRecord(benchmark::State& state) {
  GameState game = FiveSetsOfFive();
  Xoshiro256 gen = Generator();
  for (auto _ : state) PlayWeek(game, gen);
  benchmark::DoNotOptimize(game.BucksWon);
}
BENCHMARK(BM_WeeklyRulesOnTheRecord)->ComputeStatistics("min", Fastest);

// The yardstick: six numbers drawn (the program's drawing, on the same
// processor features) and five sets scored with bit masks and popcount,
// nothing else; in stretches of 1,024 weeks.
void BM_BareLoop(benchmark::State& state) {
  bench::BareLoop bare(424242);
  for (auto _ : state) bare.RunWeeks(kStretchWeeks);
  state.counters["s_per_week"] = benchmark::Counter(static_cast<double>(bare.weeks),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(bare.matches);
}
BENCHMARK(BM_BareLoop)->ComputeStatistics("min", Fastest);

// ---- What each trick of the week buys: the week without it ----

// The drawing spelled out every week (flags and texts), not only when shown.
void BM_WeeklyRulesSpelledOut(benchmark::State& state) {
  GameState game = FiveSetsOfFive();
  Xoshiro256 gen = Generator();
  for (auto _ : state) {
    PlayWeek(game, gen);
    SpellOutDrawing(game);
  }
  benchmark::DoNotOptimize(game.DrawnText);
}
BENCHMARK(BM_WeeklyRulesSpelledOut)->ComputeStatistics("min", Fastest);

// Scoring by the rule's text comparisons (six drawn texts against six
// entries of five sets) instead of the sets' counts per number.
void BM_WeeklyRulesScoredByText(benchmark::State& state) {
  GameState game = FiveSetsOfFive();
  Xoshiro256 gen = Generator();
  for (auto _ : state) {
    DrawSixNumbers(game, gen);
    BuildDrawnText(game);
    for (int s = 1; s <= 5; ++s) {
      unsigned m = 0;
      for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 6; ++j) m += game.DrawnNumbers[k] == game.PickSets[s].Numbers[j] ? 1u : 0u;
      game_detail::Tally(game, m);
    }
    CountAndCharge(game);
  }
  benchmark::DoNotOptimize(game.BucksWon);
}
BENCHMARK(BM_WeeklyRulesScoredByText)->ComputeStatistics("min", Fastest);

// Every set tallied every week, without the one test that tells the weeks
// in which no set matches three.
void BM_WeeklyRulesTallyEveryWeek(benchmark::State& state) {
  GameState game = FiveSetsOfFive();
  Xoshiro256 gen = Generator();
  for (auto _ : state) {
    DrawSixNumbers(game, gen);
    std::uint64_t m = 0;
    for (NumberMask drawn = game.DrawnMask; drawn != 0; drawn &= drawn - 1)
      m += game.PickCounts[static_cast<unsigned>(std::countr_zero(drawn))];
    game_detail::TallySets(game, m);
    CountAndCharge(game);
  }
  benchmark::DoNotOptimize(game.BucksWon);
}
BENCHMARK(BM_WeeklyRulesTallyEveryWeek)->ComputeStatistics("min", Fastest);

// Every number drawn through the source's virtual Below, not its generator.
void BM_WeeklyRulesThroughBelow(benchmark::State& state) {
  SystemRandom random;
  random.Seed(424242);
  GameState game = FiveSetsOfFive();
  NumberSource* source = &random;
  benchmark::DoNotOptimize(source);
  for (auto _ : state) PlayWeek(game, *source);
  benchmark::DoNotOptimize(game.BucksWon);
}
BENCHMARK(BM_WeeklyRulesThroughBelow)->ComputeStatistics("min", Fastest);

// The generator where the program's source keeps it, in memory that the
// record's stores might reach, instead of a copy held in registers.
void BM_WeeklyRulesGeneratorInMemory(benchmark::State& state) {
  auto random = std::make_unique<SystemRandom>();
  random->Seed(424242);
  FivePerSet(Game);
  Xoshiro256* gen = random->Generator();
  benchmark::DoNotOptimize(gen);
  for (auto _ : state) PlayWeek(Game, *gen);
  benchmark::DoNotOptimize(Game.BucksWon);
}
BENCHMARK(BM_WeeklyRulesGeneratorInMemory)->ComputeStatistics("min", Fastest);

// ---- The main loop ----

// The program past its start-up, running at the fastest speed with no key
// to answer, on the system clock and the default frame cap (60 a second) of
// a terminal that shows nothing.
struct RunningFastest {
  NullTerminal terminal;
  SystemClock clock;
  SystemRandom random;
  explicit RunningFastest(bool every_week) {
    random.SeedFromClock();
    ResetProgramState(Platform{&terminal, nullptr, &clock, &random});
    SetCommandLine({"r", "n"});
    StartUpBeforeLoop();
    FivePerSet(Game);
    ShowPickSets();
    SetFastWeeksShowEveryWeek(every_week);
    Game.Running = true;
    Game.SpeedDelay = 0;
    Game.LastKey = 0;
  }
  ~RunningFastest() { SetFastWeeksShowEveryWeek(false); }
};

// The weeks of the main loop at the fastest speed, as the program runs them:
// each pass and the fast weeks after it. Time per week.
void MainLoopWeeks(benchmark::State& state, bool every_week) {
  RunningFastest run(every_week);
  std::int64_t weeks = 0;
  for (auto _ : state) {
    const std::int64_t before = Game.GamesPlayed;
    MainLoopPass();
    RunFastWeeks();
    weeks += Game.GamesPlayed - before;
  }
  state.counters["s_per_week"] =
      benchmark::Counter(static_cast<double>(weeks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(Screen().cells[0]);
}

void BM_MainLoopWeeksFastest(benchmark::State& state) { MainLoopWeeks(state, false); }
BENCHMARK(BM_MainLoopWeeksFastest)->ComputeStatistics("min", Fastest);

// What writing only the fast weeks' last week buys: every display of every week written.
void BM_MainLoopWeeksEveryDisplayWritten(benchmark::State& state) { MainLoopWeeks(state, true); }
BENCHMARK(BM_MainLoopWeeksEveryDisplayWritten)->ComputeStatistics("min", Fastest);

// One pass on its own: a week's rules, its displays and its looks.
void BM_MainLoopPass(benchmark::State& state) {
  RunningFastest run(false);
  for (auto _ : state) MainLoopPass();
  benchmark::DoNotOptimize(Screen().cells[0]);
}
BENCHMARK(BM_MainLoopPass)->ComputeStatistics("min", Fastest);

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
