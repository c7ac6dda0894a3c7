/*
 * Plays a batch's runs on a fixed set of threads that start inside the constructor. Each thread
 * gets one JobRuns, which claims run indexes from a shared atomic counter, a block at a time,
 * until none are left or the stop flag is set. Ended runs are flagged for readers, and the last
 * job to end wakes WaitUntilDone.
 */
#include "runs/pool.h"

#include <algorithm>
#include <utility>

namespace kelbo {

unsigned PoolJobs(std::uint64_t runs, unsigned jobs) {
  // The inner max keeps the upper bound at 1 for an empty batch, since clamp needs its bounds in
  // order.
  return static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(runs, 1)));
}

bool JobRuns::Take(std::uint64_t* i) {
  RunPool& pool = *pool_;
  if (pool.stop_.load(std::memory_order_relaxed)) return false;
  if (from_ == to_) {
    from_ = pool.next_.fetch_add(pool.block_, std::memory_order_relaxed);
    if (from_ >= pool.runs_) {
      from_ = to_ = pool.runs_;
      return false;
    }
    // The last block may be cut short: 2,601 runs on 2 jobs make blocks of 5, and the one from
    // 2,600 holds a single run.
    to_ = std::min(pool.runs_, from_ + pool.block_);
  }
  *i = from_++;
  return true;
}

void JobRuns::Ended(std::uint64_t i) {
  // Release pairs with the acquire in Done: whoever sees the flag also sees the result stored
  // before it.
  pool_->done_[i].store(1, std::memory_order_release);
  pool_->counts_[job_].runs.fetch_add(1, std::memory_order_relaxed);
}

const std::atomic<bool>* JobRuns::stop() const { return &pool_->stop_; }

std::atomic<std::uint64_t>* JobRuns::played() const { return &pool_->counts_[job_].played; }

RunPool::RunPool(std::uint64_t runs, unsigned jobs, Play play)
    : RunPool(runs, jobs, [play = std::move(play)](unsigned, JobRuns& job) {
        std::uint64_t i = 0;
        while (job.Take(&i)) {
          play(i, job.stop(), job.played());
          job.Ended(i);
        }
      }) {}

RunPool::RunPool(std::uint64_t runs, unsigned jobs, PlayJob play_job)
    : runs_(runs),
      jobs_(PoolJobs(runs, jobs)),
      play_job_(std::move(play_job)),
      done_(new std::atomic<std::uint8_t>[runs]()),
      counts_(new JobCounts[jobs_]) {
  // Short runs are taken a few at a time, so that the jobs do not queue on
  // the counter; long ones one by one, so that the last ones spread out.
  block_ = std::clamp<std::uint64_t>(runs / (std::uint64_t{jobs_} * 256), 1, 64);
  // Set before a thread starts, since a job may end and count down at once.
  jobs_left_ = jobs_;
  threads_.reserve(jobs_);
  try {
    for (unsigned j = 0; j < jobs_; ++j) threads_.emplace_back([this, j] { Job(j); });
  } catch (...) {
    // The jobs already started end before the failure goes on up.
    Stop();
    // The destructor does not run when construction fails, and destroying a joinable thread would
    // terminate the process.
    Join();
    throw;
  }
}

RunPool::~RunPool() {
  Stop();
  Join();
}

void RunPool::Stop() { stop_.store(true, std::memory_order_relaxed); }

bool RunPool::WaitUntilDone(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return jobs_left_ == 0; });
}

void RunPool::Join() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

std::uint64_t RunPool::Played() const {
  std::uint64_t n = 0;
  for (unsigned j = 0; j < jobs_; ++j) n += counts_[j].played.load(std::memory_order_relaxed);
  return n;
}

std::uint64_t RunPool::RunsDone() const {
  std::uint64_t r = 0;
  for (unsigned j = 0; j < jobs_; ++j) r += counts_[j].runs.load(std::memory_order_relaxed);
  return r;
}

void RunPool::Job(unsigned job) {
  JobRuns runs(*this, job);
  play_job_(job, runs);
  // Counting down under the mutex keeps the last wake-up from falling between a waiter's check and
  // its sleep.
  std::lock_guard<std::mutex> lock(mutex_);
  if (--jobs_left_ == 0) ended_.notify_all();
}

}  // namespace kelbo
