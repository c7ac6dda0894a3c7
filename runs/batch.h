// Many runs at once: each run a record and a generator of its own, played
// by the interactive program's own week function on a pool of jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "game/game_state.h"
#include "runs/pool.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

template <typename State>
class HandedOver;
struct RunInLane;

enum class RunEnd : std::uint8_t { kNone, kJackpot, kYearsUp, kStopped };

// What one run leaves; 40 bytes, so that a batch of millions fits.
struct RunResult {
  std::uint64_t weeks = 0;
  std::uint64_t three = 0;
  NumberMask jackpot_numbers = 0;  // the jackpot week's drawing, or 0
  std::uint32_t four = 0;
  std::uint32_t five = 0;
  std::uint16_t six = 0;
  // Of the C(49, 6) drawings, those that give one of its sets six matches:
  // 5 for five different sets, fewer when sets coincide.
  std::uint8_t jackpot_drawings = 0;
  std::uint8_t winning_set = 0;  // the first set with six matches, or 0
  RunEnd end = RunEnd::kNone;
};

// How a run stands after a stretch without a jackpot: its years up once it
// has played its limit, stopped once a stop is asked, else kNone (on).
inline RunEnd EndAfterStretch(std::uint64_t played, std::uint64_t limit, const std::atomic<bool>* stop) {
  if (played == limit) return RunEnd::kYearsUp;
  if (stop && stop->load(std::memory_order_relaxed)) return RunEnd::kStopped;
  return RunEnd::kNone;
}

// The seed of run `index` of the batch seeded with batch_seed: the
// (index + 1)th output of splitmix64 started at batch_seed, that is
// Mix(batch_seed + (index + 1) * 0x9E3779B97F4A7C15) with splitmix64's
// output mix, all modulo 2^64. Different runs of a batch get different seeds.
std::uint64_t RunSeed(std::uint64_t batch_seed, std::uint64_t index);

// The cores this process may run on (its affinity mask), at least 1.
unsigned UsableCores();

// One run as the interactive program plays it under KELBO_SEED=seed: its
// random picks, then week after week until a jackpot, or until max_weeks
// when that is not 0. Between stretches of weeks it adds what it played to
// *weeks and stops early (RunEnd::kStopped) once *stop is set.
RunResult PlayRun(std::uint64_t seed, std::uint64_t max_weeks, const std::atomic<bool>* stop = nullptr,
                  std::atomic<std::uint64_t>* weeks = nullptr);

// A run under way: its record (picks and tallies), its generator, the weeks
// it has played. What PlayRun plays, begun here and played on by PlayRunOn;
// in between, vector lanes may play it (runs/lanes.h).
struct RunInPlay {
  GameState game;
  Xoshiro256 gen;
  std::uint64_t played = 0;
  std::uint8_t jackpot_drawings = 0;
};
// The run of this seed as it starts: its random picks made.
RunInPlay BeginRun(std::uint64_t seed);
// The rest of a run, on the one-run weeks, as PlayRun plays it.
RunResult PlayRunOn(RunInPlay& run, std::uint64_t max_weeks, const std::atomic<bool>* stop = nullptr,
                    std::atomic<std::uint64_t>* weeks = nullptr);
// What a run leaves that has ended so.
RunResult ResultOf(const RunInPlay& run, RunEnd end);
// The jackpot_drawings of the run of this seed: its random picks alone, the
// first thing a run draws, replayed in some hundred nanoseconds.
std::uint8_t RunJackpotDrawings(std::uint64_t seed);

struct BatchPlan {
  std::uint64_t seed = 0;
  std::uint64_t first = 0;      // the index of the first run
  std::uint64_t runs = 0;
  std::uint64_t max_weeks = 0;  // 0: every run to its jackpot
  unsigned jobs = 1;
  // When not empty, the runs played instead of first onward: run i of the
  // batch is run picked[i], and `runs` is how many there are.
  std::vector<std::uint64_t> picked;
  // 0: the runs in the lanes of the way in use (game/weeks.h), or one by
  // one on a way of one run. Else this many lanes a job, stepped one lane
  // after another (PlayLanesPlainly): the road the lanes are held to.
  unsigned plain_lanes = 0;
};

// The runs of a plan on its jobs, started at construction. Results are kept
// by run index, so what a batch gives does not depend on the jobs.
class Batch {
 public:
  explicit Batch(const BatchPlan& plan);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Asks the jobs to stop: runs under way end as kStopped, within a stretch
  // of weeks (a few milliseconds); no new run starts.
  void Stop() { pool_.Stop(); }
  // Waits until every job has ended or the timeout has passed; true once ended.
  bool WaitUntilDone(std::chrono::milliseconds timeout) { return pool_.WaitUntilDone(timeout); }
  void Join() { pool_.Join(); }

  const BatchPlan& plan() const { return plan_; }
  // Figures while the jobs run.
  std::uint64_t WeeksPlayed() const { return pool_.Played(); }
  std::uint64_t RunsDone() const { return pool_.RunsDone(); }
  // Run i (0-based within the batch) has ended and its result may be read.
  bool Done(std::uint64_t i) const { return pool_.Done(i); }
  const RunResult& Result(std::uint64_t i) const { return results_[i]; }
  // All of them, once the batch has been joined.
  const std::vector<RunResult>& Results() const { return results_; }

 private:
  // What each job plays: its runs one by one, or in lanes.
  RunPool::PlayJob PlayJobs();

  BatchPlan plan_;
  std::vector<RunResult> results_;
  std::unique_ptr<HandedOver<RunInLane>> handed_;
  // Last: its jobs start once what they write exists, and end first.
  RunPool pool_;
};

}  // namespace kelbo
