// The pool of jobs both kinds of batch play their runs on: every job takes
// the next runs by index until none are left or a stop comes, so that what
// a batch gives does not depend on its jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelbo {

// The jobs a pool of these runs has: 1 to runs (one at least).
unsigned PoolJobs(std::uint64_t runs, unsigned jobs);

class RunPool;

// What one job of a pool is given: the runs it takes, one after another by
// index, and where it says what it has played and ended.
class JobRuns {
 public:
  // The next run (0-based within the batch) into *i; false once every run
  // is taken or a stop has come (a run not begun before the stop is not
  // played at all).
  bool Take(std::uint64_t* i);
  // Run i's result is stored.
  void Ended(std::uint64_t i);
  // Set once the runs under way are to end early.
  const std::atomic<bool>* stop() const;
  // Where the job adds the weeks or draws it plays as it goes.
  std::atomic<std::uint64_t>* played() const;

 private:
  friend class RunPool;
  JobRuns(RunPool& pool, unsigned job) : pool_(&pool), job_(job) {}
  RunPool* pool_;
  unsigned job_;
  std::uint64_t from_ = 0, to_ = 0;  // the runs taken, not yet handed out
};

class RunPool {
 public:
  // play(i, stop, played) plays run i (0-based) and stores its result; it
  // adds what it plays to *played as it goes and ends early once *stop is
  // set. The jobs start at construction: whatever play reads must exist
  // before the pool does.
  using Play = std::function<void(std::uint64_t i, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* played)>;
  RunPool(std::uint64_t runs, unsigned jobs, Play play);
  // Each job's whole work, for jobs that play several runs at once
  // (runs/lanes.h): play_job(job, runs) takes its runs from runs and says
  // of each that it has ended.
  using PlayJob = std::function<void(unsigned job, JobRuns& runs)>;
  RunPool(std::uint64_t runs, unsigned jobs, PlayJob play_job);
  ~RunPool();
  RunPool(const RunPool&) = delete;
  RunPool& operator=(const RunPool&) = delete;

  // Runs under way end early; no new run starts.
  void Stop();
  // Waits until every job has ended or the timeout has passed; true once ended.
  bool WaitUntilDone(std::chrono::milliseconds timeout);
  void Join();

  unsigned jobs() const { return jobs_; }
  // Figures while the jobs run: weeks or draws played, runs ended.
  std::uint64_t Played() const;
  std::uint64_t RunsDone() const;
  // Run i has ended and its result may be read.
  bool Done(std::uint64_t i) const { return done_[i].load(std::memory_order_acquire) != 0; }

 private:
  struct alignas(64) JobCounts {
    std::atomic<std::uint64_t> played{0};
    std::atomic<std::uint64_t> runs{0};
  };
  friend class JobRuns;
  void Job(unsigned job);

  std::uint64_t runs_;
  unsigned jobs_;
  PlayJob play_job_;
  std::uint64_t block_ = 1;  // runs taken at a time
  std::unique_ptr<std::atomic<std::uint8_t>[]> done_;
  std::unique_ptr<JobCounts[]> counts_;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  unsigned jobs_left_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace kelbo
