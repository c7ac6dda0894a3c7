#include "runs/signals.h"

#include <signal.h>

#include <atomic>

#include "runs/output_file.h"

namespace kelbo {

namespace {
std::atomic<int> g_signal{0};
std::atomic<unsigned> g_caught{0};  // a bit for each signal caught once
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

void OnStopSignal(int sig) {
  const unsigned bit = 1u << (static_cast<unsigned>(sig) & 31);
  if ((g_caught.fetch_or(bit, std::memory_order_relaxed) & bit) != 0) {
    // The second of its kind: no half-written file left behind, then the
    // signal's own end (it is blocked in here and lands on the return).
    RemoveTemporaryOutputFiles();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  int none = 0;
  g_signal.compare_exchange_strong(none, sig, std::memory_order_relaxed);
}
}  // namespace

void CatchBatchSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write blocked on a reader that sleeps must give way.
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int BatchStopSignal() { return g_signal.load(std::memory_order_relaxed); }

void ClearBatchStopSignal() {
  g_signal.store(0, std::memory_order_relaxed);
  g_caught.store(0, std::memory_order_relaxed);
}

}  // namespace kelbo
