#include "runs/pool.h"

#include <algorithm>
#include <utility>

namespace kelbo {

unsigned PoolJobs(std::uint64_t runs, unsigned jobs) {
  return static_cast<unsigned>(std::clamp<std::uint64_t>(jobs, 1, std::max<std::uint64_t>(runs, 1)));
}

RunPool::RunPool(std::uint64_t runs, unsigned jobs, Play play)
    : runs_(runs),
      jobs_(PoolJobs(runs, jobs)),
      play_(std::move(play)),
      done_(new std::atomic<std::uint8_t>[runs]()),
      counts_(new JobCounts[jobs_]) {
  // Short runs are taken a few at a time, so that the jobs do not queue on
  // the counter; long ones one by one, so that the last ones spread out.
  block_ = std::clamp<std::uint64_t>(runs / (std::uint64_t{jobs_} * 256), 1, 64);
  jobs_left_ = jobs_;
  threads_.reserve(jobs_);
  try {
    for (unsigned j = 0; j < jobs_; ++j) threads_.emplace_back([this, j] { Job(j); });
  } catch (...) {
    // The jobs already started end before the failure goes on up.
    Stop();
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
  JobCounts& counts = counts_[job];
  while (!stop_.load(std::memory_order_relaxed)) {
    const std::uint64_t from = next_.fetch_add(block_, std::memory_order_relaxed);
    if (from >= runs_) break;
    const std::uint64_t to = std::min(runs_, from + block_);
    for (std::uint64_t i = from; i < to; ++i) {
      // A run not begun before the stop is not played at all.
      if (stop_.load(std::memory_order_relaxed)) break;
      play_(i, &stop_, &counts.played);
      done_[i].store(1, std::memory_order_release);
      counts.runs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (--jobs_left_ == 0) ended_.notify_all();
}

}  // namespace kelbo
