/*
 * Plays a batch one run at a time and keeps each result at its index in the batch. The constructor
 * settles the plan and sizes the results before the pool starts; each pool job then turns an index
 * into a run number, derives that run's seed and calls PlayOneRun. A run advances in stretches,
 * and between them it publishes its progress and checks for its jackpot, its limit and the stop
 * flag, in that order.
 */
#include "bench/one_run_batch.h"

#include <algorithm>
#include <string_view>

#include "game/odds.h"
#include "toolkit/core/random_generator.h"

namespace kelbo::bench {

namespace {

// Weeks between two looks at the stop flag, as then.
constexpr std::uint64_t kStretch = 1 << 16;

}  // namespace

const WeekWay& OneRunWayOf(const WeekWay& way) {
  if (way.lanes <= 1) return way;
  // "pdep+avx512+lanes8" plays its single runs on "pdep+avx512", "lanes4" on "portable".
  const std::string_view name = way.name;
  const std::size_t at = name.find("lanes");
  // For "pdep+avx512+lanes8" the match is at 12, and taking 11 characters also drops the plus
  // sign. At 0 there is no prefix, and at - 1 would wrap around.
  const std::string_view one = at == std::string_view::npos ? name : at == 0 ? "portable" : name.substr(0, at - 1);
  for (const WeekWay& w : WeekWays())
    if (w.lanes == 1 && one == w.name) return w;
  // A way of lanes plays its single runs on its own play.
  return way;
}

RunResult PlayOneRun(std::uint64_t seed, std::uint64_t max_weeks, const std::atomic<bool>* stop,
                     std::atomic<std::uint64_t>* weeks) {
  GameState game{};
  Xoshiro256 gen;
  gen.Seed(seed);
  // The sets come from the same generator as the drawings, so they must be picked first for a seed
  // to give the same run.
  RandomPickSets(game, gen);
  RunResult r;
  r.jackpot_drawings = static_cast<std::uint8_t>(JackpotDrawings(game.PickSets));
  const std::uint64_t limit = max_weeks != 0 ? max_weeks : UINT64_MAX;
  std::uint64_t played = 0;
  for (;;) {
    // With a limit of 100,000 the stretches are at most 65,536 and then 34,464 weeks.
    const std::uint64_t k = PlayWeeks(game, gen, std::min(limit - played, kStretch));
    played += k;
    if (weeks) weeks->fetch_add(k, std::memory_order_relaxed);
    if (game.SixMatches != 0) {
      r.end = RunEnd::kJackpot;
      r.jackpot_numbers = game.DrawnMask;
      r.winning_set = static_cast<std::uint8_t>(WinningSet(game));
      break;
    }
    // Tested after the jackpot, so one won in the last allowed week still counts, and before the
    // stop flag, so a finished run isn't marked stopped.
    if (played == limit) {
      r.end = RunEnd::kYearsUp;
      break;
    }
    if (stop && stop->load(std::memory_order_relaxed)) {
      r.end = RunEnd::kStopped;
      break;
    }
  }
  r.weeks = played;
  r.three = static_cast<std::uint64_t>(game.ThreeMatches);
  r.four = static_cast<std::uint32_t>(game.FourMatches);
  r.five = static_cast<std::uint32_t>(game.FiveMatches);
  r.six = static_cast<std::uint16_t>(game.SixMatches);
  return r;
}

OneRunBatch::OneRunBatch(const BatchPlan& plan)
    : plan_([&] {
        BatchPlan p = plan;
        p.jobs = PoolJobs(plan.runs, plan.jobs);
        return p;
      }()),
      results_(plan.runs),
      pool_(plan_.runs, plan_.jobs,
            [this](std::uint64_t i, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* weeks) {
              // Without picked runs the numbers are consecutive: first = 100 and i = 3 give run
              // 103.
              const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
              results_[i] = PlayOneRun(RunSeed(plan_.seed, run), plan_.max_weeks, stop, weeks);
            }) {}

OneRunBatch::~OneRunBatch() {
  // Stopping before joining spares the destructor from waiting for runs to reach their jackpot or
  // limit.
  pool_.Stop();
  pool_.Join();
}

}  // namespace kelbo::bench
