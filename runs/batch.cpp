#include "runs/batch.h"

#include <sched.h>

#include <algorithm>
#include <array>

#include "game/odds.h"
#include "game/weeks.h"
#include "runs/lanes.h"
#include "runs/week_lanes.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

namespace {

// Weeks between two looks at the stop flag: about a millisecond.
constexpr std::uint64_t kStretch = 1 << 16;

// Run i of a plan's batch.
std::uint64_t RunOf(const BatchPlan& plan, std::uint64_t i) {
  return plan.picked.empty() ? plan.first + i : plan.picked[i];
}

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

RunInPlay BeginRun(std::uint64_t seed) {
  RunInPlay run;
  run.gen.Seed(seed);
  RandomPickSets(run.game, run.gen);
  run.jackpot_drawings = static_cast<std::uint8_t>(JackpotDrawings(run.game.PickSets));
  return run;
}

RunResult ResultOf(const RunInPlay& run, RunEnd end) {
  const GameState& game = run.game;
  RunResult r;
  r.jackpot_drawings = run.jackpot_drawings;
  r.end = end;
  if (end == RunEnd::kJackpot) {
    r.jackpot_numbers = game.DrawnMask;
    r.winning_set = static_cast<std::uint8_t>(WinningSet(game));
  }
  r.weeks = run.played;
  r.three = static_cast<std::uint64_t>(game.ThreeMatches);
  r.four = static_cast<std::uint32_t>(game.FourMatches);
  r.five = static_cast<std::uint32_t>(game.FiveMatches);
  r.six = static_cast<std::uint16_t>(game.SixMatches);
  return r;
}

RunResult PlayRunOn(RunInPlay& run, std::uint64_t max_weeks, const std::atomic<bool>* stop,
                    std::atomic<std::uint64_t>* weeks) {
  const std::uint64_t limit = max_weeks != 0 ? max_weeks : UINT64_MAX;
  for (;;) {
    // The interactive program's fast weeks play the same stretches.
    const std::uint64_t k = PlayWeeks(run.game, run.gen, std::min(limit - run.played, kStretch));
    run.played += k;
    if (weeks) weeks->fetch_add(k, std::memory_order_relaxed);
    if (run.game.SixMatches != 0) return ResultOf(run, RunEnd::kJackpot);
    const RunEnd end = EndAfterStretch(run.played, limit, stop);
    if (end != RunEnd::kNone) return ResultOf(run, end);
  }
}

RunResult PlayRun(std::uint64_t seed, std::uint64_t max_weeks, const std::atomic<bool>* stop,
                  std::atomic<std::uint64_t>* weeks) {
  RunInPlay run = BeginRun(seed);
  return PlayRunOn(run, max_weeks, stop, weeks);
}

// A run as a lane plays it: no record, only what the lane steps and what
// its result needs besides (a record is some 16 KB, a lane 96 bytes).
struct RunInLane {
  LaneRun lane;
  std::uint64_t seed = 0;
  std::uint8_t jackpot_drawings = 0;
};

namespace {

RunInLane LaneOf(std::uint64_t seed) {
  const RunInPlay run = BeginRun(seed);
  RunInLane r;
  r.lane.gen = run.gen;
  for (std::size_t s = 0; s < r.lane.sets.size(); ++s) r.lane.sets[s] = run.game.SetMasks[s];
  r.seed = seed;
  r.jackpot_drawings = run.jackpot_drawings;
  return r;
}

// What a run leaves that ended in its lane. The random sets hold six
// different numbers each, so a set with six matches is one whose mask the
// drawing covers, as WinningSet finds it on the record.
RunResult LaneResult(const RunInLane& r, RunEnd end) {
  const LaneRun& lane = r.lane;
  RunResult result;
  result.weeks = lane.weeks;
  result.three = lane.three;
  result.four = static_cast<std::uint32_t>(lane.four);
  result.five = static_cast<std::uint32_t>(lane.five);
  result.six = static_cast<std::uint16_t>(lane.six);
  result.jackpot_drawings = r.jackpot_drawings;
  result.end = end;
  if (end == RunEnd::kJackpot) {
    result.jackpot_numbers = lane.drawn;
    for (std::size_t s = 0; s < lane.sets.size() && result.winning_set == 0; ++s)
      if ((lane.drawn & lane.sets[s]) == lane.sets[s]) result.winning_set = static_cast<std::uint8_t>(s + 1);
  }
  return result;
}

// The same run on its record again, from where its lane left it: its picks
// made anew from its seed, its generator and figures the lane's.
RunInPlay RecordOf(const RunInLane& r) {
  RunInPlay run = BeginRun(r.seed);
  const LaneRun& lane = r.lane;
  run.gen = lane.gen;
  run.played = lane.weeks;
  run.game.ThreeMatches = static_cast<std::int64_t>(lane.three);
  run.game.FourMatches = static_cast<std::int64_t>(lane.four);
  run.game.FiveMatches = static_cast<std::int64_t>(lane.five);
  run.game.SixMatches = static_cast<std::int16_t>(lane.six);
  run.game.DrawnMask = lane.drawn;
  return run;
}

// The default game's runs in lanes.
class WeekLanesOfRuns {
 public:
  WeekLanesOfRuns(unsigned width, PlayLanesFn play) : play_(play), lanes_(width), runs_(width) {}
  unsigned Width() const { return static_cast<unsigned>(lanes_.size()); }
  void Put(unsigned l, RunInLane&& run) {
    lanes_[l] = run.lane;
    runs_[l] = run;
  }
  RunInLane Take(unsigned l) {
    RunInLane run = runs_[l];
    run.lane = lanes_[l];
    lanes_[l] = LaneRun{};
    return run;
  }
  std::uint64_t Played(unsigned l) const { return lanes_[l].weeks; }
  bool Jackpot(unsigned l) const { return lanes_[l].six != 0; }
  std::uint64_t Play(std::uint64_t steps) {
    if (play_ != nullptr) return play_(lanes_.data(), steps);
    return PlayLanesPlainly(lanes_.data(), Width(), steps);
  }

 private:
  PlayLanesFn play_;
  // The lanes stepped together, and beside them the rest of each run.
  std::vector<LaneRun> lanes_;
  std::vector<RunInLane> runs_;
};

// The batch's side of its runs in lanes.
class BatchRuns {
 public:
  BatchRuns(const BatchPlan& plan, std::vector<RunResult>& results) : plan_(plan), results_(results) {}
  RunInLane Begin(std::uint64_t i) const { return LaneOf(RunSeed(plan_.seed, RunOf(plan_, i))); }
  std::uint64_t Limit() const { return plan_.max_weeks != 0 ? plan_.max_weeks : UINT64_MAX; }
  void End(std::uint64_t i, RunInLane&& run, RunEnd end) { results_[i] = LaneResult(run, end); }
  void Finish(std::uint64_t i, RunInLane&& run, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* weeks) {
    RunInPlay record = RecordOf(run);
    results_[i] = PlayRunOn(record, plan_.max_weeks, stop, weeks);
  }

 private:
  const BatchPlan& plan_;
  std::vector<RunResult>& results_;
};

}  // namespace

Batch::Batch(const BatchPlan& plan)
    : plan_([&] {
        BatchPlan p = plan;
        p.jobs = PoolJobs(plan.runs, plan.jobs);
        return p;
      }()),
      results_(plan.runs),
      pool_(plan_.runs, plan_.jobs, PlayJobs()) {}

RunPool::PlayJob Batch::PlayJobs() {
  const WeekWay& way = WeekWayInUse();
  const unsigned width = plan_.plain_lanes != 0 ? plan_.plain_lanes : way.lanes;
  const PlayLanesFn play = plan_.plain_lanes != 0 ? nullptr : PlayLanesOf(width);
  if (width <= 1 || (plan_.plain_lanes == 0 && play == nullptr)) {
    return [this](unsigned, JobRuns& job) {
      std::uint64_t i = 0;
      while (job.Take(&i)) {
        results_[i] = PlayRun(RunSeed(plan_.seed, RunOf(plan_, i)), plan_.max_weeks, job.stop(), job.played());
        job.Ended(i);
      }
    };
  }
  handed_ = std::make_unique<HandedOver<RunInLane>>();
  return [this, width, play](unsigned, JobRuns& job) {
    WeekLanesOfRuns lanes(width, play);
    BatchRuns runs(plan_, results_);
    PlayJobInLanes(lanes, runs, job, *handed_, HandOverAt(width));
  };
}

Batch::~Batch() {
  Stop();
  Join();
}

}  // namespace kelbo
