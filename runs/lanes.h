// A batch's job playing its runs several at once, one in each lane of a
// vector register, for either kind of batch: a lane whose run ends takes the
// job's next run; once no run is left to take and only a few lanes still
// play, the job hands its runs under way over to the one-run engine, where
// every job that is out of runs helps to finish them. Each run draws what it
// draws alone, whatever lane or job plays it, so that a batch gives the same
// results on every way and for every number of jobs.
//
// Why the hand-over: the lanes cost the same a step however few of them
// still play, so a job left with one long run plays it at an eighth of the
// lanes' rate, while the other jobs stand idle. On the one-run engine that
// run goes some three times faster, and the jobs share the last runs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runs/batch.h"
#include "runs/pool.h"

namespace kelbo {

// Steps of the lanes between two looks at the stop flag and at ended runs:
// well under a millisecond of lanes.
inline constexpr std::uint64_t kLaneStretch = 1 << 15;

// The lanes still playing at which a job of this width hands its runs over.
// Half: a model of the default game's 1,000 runs to their jackpots on 15
// jobs of eight lanes, at the lanes' measured rate, ended soonest from a
// half (a third and five eighths were within 2 %; without the hand-over
// 35 % later).
inline unsigned HandOverAt(unsigned width) { return width / 2; }

// The runs under way that jobs handed over, for any job to finish.
template <typename State>
class HandedOver {
 public:
  void Put(std::uint64_t i, State&& run) {
    std::lock_guard<std::mutex> lock(mutex_);
    runs_.emplace_back(i, std::move(run));
  }
  std::optional<std::pair<std::uint64_t, State>> Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (runs_.empty()) return std::nullopt;
    std::pair<std::uint64_t, State> run = std::move(runs_.front());
    runs_.erase(runs_.begin());
    return run;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, State>> runs_;
};

// Plays one job's runs: in the lanes of `lanes`, then the handed-over ones.
//
// Lanes (the vector form of one game and width) holds a run in each lane:
//   unsigned Width() const;
//   void Put(unsigned lane, State&& run);  a run begun or under way into a free lane
//   State Take(unsigned lane);             it out again, as far as it has played; the lane free
//   std::uint64_t Played(unsigned lane) const;  the weeks or draws of its run
//   bool Jackpot(unsigned lane) const;     its run has just drawn its jackpot
//   std::uint64_t Play(std::uint64_t steps);
//       up to steps steps of every lane (a word of each lane's generator for
//       the default game, a whole draw for any other), ending after the first
//       step that gives a lane its jackpot; no lane plays more weeks or draws
//       than steps.
// Runs (the batch's side) begins, ends and finishes runs:
//   State Begin(std::uint64_t i);          run i as it starts
//   std::uint64_t Limit() const;           the weeks or draws a run may play, UINT64_MAX for any
//   void End(std::uint64_t i, State&& run, RunEnd end);  stores a run that ended in a lane
//   void Finish(std::uint64_t i, State&& run, const std::atomic<bool>* stop,
//               std::atomic<std::uint64_t>* played);
//       plays the rest of a run on the one-run engine and stores it
//
// The job hands over once nothing is left to take and at most hand_over_at
// lanes still play.
template <typename Lanes, typename Runs, typename State>
void PlayJobInLanes(Lanes& lanes, Runs& runs, JobRuns& job, HandedOver<State>& handed, unsigned hand_over_at) {
  const unsigned width = lanes.Width();
  constexpr std::uint64_t kFree = UINT64_MAX;
  std::vector<std::uint64_t> run_of(width, kFree);
  const std::uint64_t limit = runs.Limit();
  bool taking = true;
  for (;;) {
    unsigned playing = 0;
    for (unsigned l = 0; l < width; ++l) {
      if (run_of[l] == kFree && taking) {
        std::uint64_t i = 0;
        if (job.Take(&i)) {
          lanes.Put(l, runs.Begin(i));
          run_of[l] = i;
        } else {
          taking = false;
        }
      }
      playing += run_of[l] != kFree;
    }
    if (playing == 0) break;
    if (!taking && playing <= hand_over_at && !job.stop()->load(std::memory_order_relaxed)) {
      for (unsigned l = 0; l < width; ++l) {
        if (run_of[l] == kFree) continue;
        handed.Put(run_of[l], lanes.Take(l));
        run_of[l] = kFree;
      }
      break;
    }
    // No lane past its limit: the steps its nearest lane has left.
    std::uint64_t steps = kLaneStretch;
    std::uint64_t before = 0;
    for (unsigned l = 0; l < width; ++l) {
      if (run_of[l] == kFree) continue;
      steps = std::min(steps, limit - lanes.Played(l));
      before += lanes.Played(l);
    }
    lanes.Play(steps);
    std::uint64_t after = 0;
    for (unsigned l = 0; l < width; ++l)
      if (run_of[l] != kFree) after += lanes.Played(l);
    job.played()->fetch_add(after - before, std::memory_order_relaxed);
    for (unsigned l = 0; l < width; ++l) {
      if (run_of[l] == kFree) continue;
      const RunEnd end = lanes.Jackpot(l) ? RunEnd::kJackpot : EndAfterStretch(lanes.Played(l), limit, job.stop());
      if (end == RunEnd::kNone) continue;
      runs.End(run_of[l], lanes.Take(l), end);
      job.Ended(run_of[l]);
      run_of[l] = kFree;
    }
  }
  while (auto run = handed.Get()) {
    runs.Finish(run->first, std::move(run->second), job.stop(), job.played());
    job.Ended(run->first);
  }
}

}  // namespace kelbo
