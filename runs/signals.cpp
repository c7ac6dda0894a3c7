#include "runs/signals.h"

#include <signal.h>

#include <atomic>

namespace kelbo {

namespace {
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int sig) {
  int none = 0;
  g_signal.compare_exchange_strong(none, sig, std::memory_order_relaxed);
}
}  // namespace

void CatchBatchSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int BatchStopSignal() { return g_signal.load(std::memory_order_relaxed); }

void ClearBatchStopSignal() { g_signal.store(0, std::memory_order_relaxed); }

}  // namespace kelbo
