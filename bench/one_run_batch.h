// The default game's batch as it stood before its runs were played in
// lanes (commit e7badd5): each job of the pool plays one run after another,
// each run in stretches of the one-run weeks (PlayWeeks). Kept here, out of
// the program, as the baseline the batch in lanes is measured against in
// the same binary, so that no later change to runs/batch.cpp moves it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "game/weeks.h"
#include "runs/batch.h"
#include "runs/pool.h"

namespace kelbo::bench {

// The way of one run that a way plays its single runs on: itself, or for a
// way of lanes the way of one run with the same weeks.
const WeekWay& OneRunWayOf(const WeekWay& way);

// A run as PlayRun played it then: stretches of PlayWeeks on the way in use
// until its jackpot, its limit or a stop.
RunResult PlayOneRun(std::uint64_t seed, std::uint64_t max_weeks, const std::atomic<bool>* stop = nullptr,
                     std::atomic<std::uint64_t>* weeks = nullptr);

// The batch then: the plan's runs (plain_lanes aside) on its jobs, one run
// after another a job, started at construction.
class OneRunBatch {
 public:
  explicit OneRunBatch(const BatchPlan& plan);
  ~OneRunBatch();
  OneRunBatch(const OneRunBatch&) = delete;
  OneRunBatch& operator=(const OneRunBatch&) = delete;

  void Join() { pool_.Join(); }
  std::uint64_t WeeksPlayed() const { return pool_.Played(); }
  const std::vector<RunResult>& Results() const { return results_; }

 private:
  BatchPlan plan_;
  std::vector<RunResult> results_;
  // Last: its jobs start once what they write exists, and end first.
  RunPool pool_;
};

}  // namespace kelbo::bench
