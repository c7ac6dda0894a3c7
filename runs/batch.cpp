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

Batch::Batch(const BatchPlan& plan)
    : plan_(plan),
      results_(plan.runs),
      done_(new std::atomic<std::uint8_t>[plan.runs]()),
      counts_(new JobCounts[std::max(1u, plan.jobs)]) {
  const std::uint64_t jobs = std::clamp<std::uint64_t>(plan.jobs, 1, std::max<std::uint64_t>(plan.runs, 1));
  plan_.jobs = static_cast<unsigned>(jobs);
  // Short runs are taken a few at a time, so that the jobs do not queue on
  // the counter; long ones one by one, so that the last ones spread out.
  block_ = std::clamp<std::uint64_t>(plan.runs / (jobs * 256), 1, 64);
  jobs_left_ = plan_.jobs;
  threads_.reserve(plan_.jobs);
  try {
    for (unsigned j = 0; j < plan_.jobs; ++j) threads_.emplace_back([this, j] { Job(j); });
  } catch (...) {
    // The jobs already started end before the failure goes on up.
    Stop();
    Join();
    throw;
  }
}

Batch::~Batch() {
  Stop();
  Join();
}

void Batch::Stop() { stop_.store(true, std::memory_order_relaxed); }

bool Batch::WaitUntilDone(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return jobs_left_ == 0; });
}

void Batch::Join() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

std::uint64_t Batch::WeeksPlayed() const {
  std::uint64_t w = 0;
  for (unsigned j = 0; j < plan_.jobs; ++j) w += counts_[j].weeks.load(std::memory_order_relaxed);
  return w;
}

std::uint64_t Batch::RunsDone() const {
  std::uint64_t r = 0;
  for (unsigned j = 0; j < plan_.jobs; ++j) r += counts_[j].runs.load(std::memory_order_relaxed);
  return r;
}

void Batch::Job(unsigned job) {
  JobCounts& counts = counts_[job];
  while (!stop_.load(std::memory_order_relaxed)) {
    const std::uint64_t from = next_.fetch_add(block_, std::memory_order_relaxed);
    if (from >= plan_.runs) break;
    const std::uint64_t to = std::min(plan_.runs, from + block_);
    for (std::uint64_t i = from; i < to; ++i) {
      // A run not begun before the stop is not played at all.
      if (stop_.load(std::memory_order_relaxed)) break;
      const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
      results_[i] = PlayRun(RunSeed(plan_.seed, run), plan_.max_weeks, &stop_, &counts.weeks);
      done_[i].store(1, std::memory_order_release);
      counts.runs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (--jobs_left_ == 0) ended_.notify_all();
}

}  // namespace kelbo
