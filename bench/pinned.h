// The benchmark's thread on one core, for benchmarks of one job: a shared
// machine moves an unpinned thread from core to core, and each move costs
// its caches.
#pragma once

#include <sched.h>

namespace kelbo::bench {

// The benchmark's thread on the first core it may use, for as long as the
// benchmark runs: the threads that later benchmarks start inherit the
// thread's cores, so the batch's pool would otherwise share one core.
class PinnedToOneCore {
 public:
  PinnedToOneCore() {
    CPU_ZERO(&saved_);
    if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &saved_)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        return;
      }
    }
  }
  ~PinnedToOneCore() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  PinnedToOneCore(const PinnedToOneCore&) = delete;
  PinnedToOneCore& operator=(const PinnedToOneCore&) = delete;

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
};

}  // namespace kelbo::bench
