#include "runs/batch.h"

#include <sched.h>

#include <algorithm>
#include <array>

#include "game/odds.h"
#include "game/weeks.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

namespace {

// Weeks between two looks at the stop flag: about a millisecond.
constexpr std::uint64_t kStretch = 1 << 16;

}  // namespace

std::uint64_t RunSeed(std::uint64_t batch_seed, std::uint64_t index) {
  return SplitMix64Mix(batch_seed + (index + 1) * kSplitMix64Gamma);
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

std::uint8_t RunJackpotDrawings(std::uint64_t seed) {
  // The picks as RandomPickSets makes them, six different numbers a set,
  // kept as masks alone. Sets of six numbers win in one drawing each, the
  // same one when they are equal: the drawings are the different sets.
  Xoshiro256 gen;
  gen.Seed(seed);
  std::array<NumberMask, 5> sets{};
  unsigned different = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    NumberMask set = 0;
    for (int k = 0; k < 6; ++k) {
      std::uint32_t n;
      do {
        n = gen.Below(49) + 1;
      } while ((set >> n) & 1);
      set |= NumberMask{1} << n;
    }
    sets[s] = set;
    different += std::find(sets.begin(), sets.begin() + static_cast<std::ptrdiff_t>(s), set) ==
                 sets.begin() + static_cast<std::ptrdiff_t>(s);
  }
  return static_cast<std::uint8_t>(different);
}

RunResult PlayRun(std::uint64_t seed, std::uint64_t max_weeks, const std::atomic<bool>* stop,
                  std::atomic<std::uint64_t>* weeks) {
  GameState game{};
  Xoshiro256 gen;
  gen.Seed(seed);
  RandomPickSets(game, gen);
  RunResult r;
  r.jackpot_drawings = static_cast<std::uint8_t>(JackpotDrawings(game.PickSets));
  const std::uint64_t limit = max_weeks != 0 ? max_weeks : UINT64_MAX;
  std::uint64_t played = 0;
  for (;;) {
    // The interactive program's fast weeks play the same stretches.
    const std::uint64_t k = PlayWeeks(game, gen, std::min(limit - played, kStretch));
    played += k;
    if (weeks) weeks->fetch_add(k, std::memory_order_relaxed);
    if (game.SixMatches != 0) {
      r.end = RunEnd::kJackpot;
      r.jackpot_numbers = game.DrawnMask;
      r.winning_set = static_cast<std::uint8_t>(WinningSet(game));
      break;
    }
    r.end = EndAfterStretch(played, limit, stop);
    if (r.end != RunEnd::kNone) break;
  }
  r.weeks = played;
  r.three = static_cast<std::uint64_t>(game.ThreeMatches);
  r.four = static_cast<std::uint32_t>(game.FourMatches);
  r.five = static_cast<std::uint32_t>(game.FiveMatches);
  r.six = static_cast<std::uint16_t>(game.SixMatches);
  return r;
}

Batch::Batch(const BatchPlan& plan)
    : plan_([&] {
        BatchPlan p = plan;
        p.jobs = PoolJobs(plan.runs, plan.jobs);
        return p;
      }()),
      results_(plan.runs),
      pool_(plan_.runs, plan_.jobs,
            [this](std::uint64_t i, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* weeks) {
              const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
              results_[i] = PlayRun(RunSeed(plan_.seed, run), plan_.max_weeks, stop, weeks);
            }) {}

Batch::~Batch() {
  Stop();
  Join();
}

}  // namespace kelbo
