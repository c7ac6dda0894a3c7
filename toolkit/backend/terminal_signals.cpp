// Signal handlers of the terminal backend: flags and self-pipe, the restore prepared in advance, the job stop.
#include "toolkit/backend/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kelbo::backend {

namespace {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array<int, 6> kFlagSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP};
std::array<std::atomic<int>, kFlagSignals.size()> g_flags{};

// Orders SIGTSTP and SIGCONT: which came last decides whether a stop is due.
std::atomic<std::uint32_t> g_signal_seq{0};
std::atomic<std::uint32_t> g_last_tstp{0};
std::atomic<std::uint32_t> g_last_cont{0};

int g_wake_read = -1;
std::atomic<int> g_wake_write{-1};

// Faults, whose handler may belong to a sanitizer: handed on to it.
constexpr std::array<int, 7> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Signals whose default ends the process: caught only while at the default.
constexpr std::array<int, 12> kEndingSignals = {SIGQUIT, SIGPIPE,   SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,
                                                SIGXFSZ, SIGVTALRM, SIGPROF,   SIGSTKFLT, SIGPWR, SIGIO};
constexpr int kMaxSignal = 65;
std::array<struct sigaction, kMaxSignal> g_old{};
std::array<bool, kMaxSignal> g_ours{};

// The restore, prepared in advance.
std::atomic<int> g_restore_armed{0};
TerminalRestore g_restore;
char g_reset[1024];
std::atomic<std::size_t> g_reset_len{0};

int IndexOf(int sig) {
  for (std::size_t i = 0; i < kFlagSignals.size(); ++i)
    if (kFlagSignals[i] == sig) return static_cast<int>(i);
  return -1;
}

void OnFlagSignal(int sig) {
  const int saved_errno = errno;
  const int i = IndexOf(sig);
  if (i >= 0) g_flags[static_cast<std::size_t>(i)].store(1);
  if (sig == SIGTSTP) g_last_tstp.store(g_signal_seq.fetch_add(1) + 1);
  if (sig == SIGCONT) g_last_cont.store(g_signal_seq.fetch_add(1) + 1);
  const int fd = g_wake_write.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void OnEndingSignal(int sig) {
  RestoreTerminalNow();
  // Hand the signal on to whoever had it before: the default action, or a
  // sanitizer's report.
  if (sig > 0 && sig < kMaxSignal) sigaction(sig, &g_old[static_cast<std::size_t>(sig)], nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void Take(int sig, void (*handler)(int), const sigset_t* also_blocked = nullptr) {
  if (sig <= 0 || sig >= kMaxSignal) return;
  struct sigaction sa{};
  if (also_blocked)
    sa.sa_mask = *also_blocked;
  else
    sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait returns for the signal
  sa.sa_handler = handler;
  if (sigaction(sig, &sa, &g_old[static_cast<std::size_t>(sig)]) == 0) g_ours[static_cast<std::size_t>(sig)] = true;
}

bool AtDefault(int sig) {
  struct sigaction now{};
  if (sigaction(sig, nullptr, &now) != 0) return false;
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

void WriteSome(int fd, const char* data, std::size_t len, std::size_t* done) {
  // A few tries for interrupted writes; never a wait.
  for (int tries = 0; tries < 4 && *done < len; ++tries) {
    const ssize_t n = write(fd, data + *done, len - *done);
    if (n > 0) {
      *done += static_cast<std::size_t>(n);
      tries = 0;
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

bool InstallTerminalSignals(const TerminalRestore& restore) {
  g_restore = restore;
  const std::size_t len = std::min(restore.reset.size(), sizeof g_reset);
  std::memcpy(g_reset, restore.reset.data(), len);
  g_reset_len.store(len);
  g_restore.reset = std::string_view(g_reset, len);

  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  g_wake_read = fds[0];
  g_wake_write.store(fds[1]);
  for (auto& flag : g_flags) flag.store(0);
  g_last_tstp.store(g_signal_seq.load());
  g_last_cont.store(g_signal_seq.load());

  g_ours.fill(false);
  // Each flag handler runs with the others held off. A SIGCONT sent after a
  // SIGTSTP could otherwise have its handler run first, on top of the
  // SIGTSTP handler before it took its mark, and the stop would look due.
  // (Sending either signal drops the other while it is pending, so held off
  // they are marked in the order they were sent.)
  sigset_t flag_set;
  sigemptyset(&flag_set);
  for (int sig : kFlagSignals) sigaddset(&flag_set, sig);
  for (int sig : kFlagSignals) Take(sig, OnFlagSignal, &flag_set);
  for (int sig : kCrashSignals) Take(sig, OnEndingSignal);
  for (int sig : kEndingSignals)
    if (AtDefault(sig)) Take(sig, OnEndingSignal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kMaxSignal; ++sig)
    if (AtDefault(sig)) Take(sig, OnEndingSignal);
  g_restore_armed.store(1);
  return true;
}

void RemoveTerminalSignals() {
  g_restore_armed.store(0);
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (!g_ours[static_cast<std::size_t>(sig)]) continue;
    sigaction(sig, &g_old[static_cast<std::size_t>(sig)], nullptr);
    g_ours[static_cast<std::size_t>(sig)] = false;
  }
  const int fd = g_wake_write.exchange(-1);
  if (fd >= 0) close(fd);
  if (g_wake_read >= 0) close(g_wake_read);
  g_wake_read = -1;
}

int WakeFd() { return g_wake_read; }

void DrainWake() {
  if (g_wake_read < 0) return;
  char drain[64];
  while (read(g_wake_read, drain, sizeof drain) > 0) {
  }
}

bool FlagRaised(SignalFlag flag) { return g_flags[static_cast<std::size_t>(flag)].load() != 0; }

bool TakeFlag(SignalFlag flag) { return g_flags[static_cast<std::size_t>(flag)].exchange(0) != 0; }

bool EndingRaised() {
  return FlagRaised(SignalFlag::kInterrupt) || FlagRaised(SignalFlag::kTerminate) ||
         FlagRaised(SignalFlag::kHangup);
}

bool StopStillWanted() {
  // The sequence numbers wrap; the one issued later is ahead by less than half the range.
  return static_cast<std::int32_t>(g_last_tstp.load() - g_last_cont.load()) > 0;
}

std::uint32_t SignalMark() { return g_signal_seq.load(); }
std::uint32_t LastStopMark() { return g_last_tstp.load(); }

void StopAsAJob(std::uint32_t since) {
  // The stop goes in pending while SIGTSTP is blocked. A SIGCONT from now on
  // either came before it was sent (seen below) or discards it (the kernel
  // drops pending stops when a SIGCONT is sent), so none is lost.
  sigset_t tstp, old_mask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_BLOCK, &tstp, &old_mask);
  struct sigaction dfl{}, ign{}, ours{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  ign = dfl;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);
  if (static_cast<std::int32_t>(g_last_cont.load() - since) > 0) {
    sigaction(SIGTSTP, &ign, nullptr);  // discards the pending stop
    sigaction(SIGTSTP, &dfl, nullptr);
  }
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here, if still due
  sigaction(SIGTSTP, &ours, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  // A SIGTSTP flagged meanwhile stays: the marks tell whether it still counts.
}

void RestoreTerminalNow() {
  if (g_restore_armed.exchange(0) == 0) return;
  const int saved_errno = errno;
  std::size_t done = 0;
  const std::size_t len = g_reset_len.load();
  WriteSome(g_restore.out_fd, g_reset, len, &done);
  if (done < len) {
    // Stuck: what waits in the output queue goes, then what fits of the reset.
    tcflush(g_restore.out_fd, TCOFLUSH);
    WriteSome(g_restore.out_fd, g_reset, len, &done);
  }
  // At once, never after a drain: under XOFF a drain never ends.
  tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.settings);
  fcntl(g_restore.in_fd, F_SETFL, g_restore.in_flags);
  if (g_restore.out_fd != g_restore.in_fd) fcntl(g_restore.out_fd, F_SETFL, g_restore.out_flags);
  errno = saved_errno;
}

void ArmRestore() { g_restore_armed.store(1); }

void ResetWritten() { g_reset_len.store(0); }

}  // namespace kelbo::backend
