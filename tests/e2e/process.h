// The program's process: its options, start, end, kernel figures and the plain run without a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelbo::e2e {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

struct Options {
  // Program and arguments; the program defaults to the built kelbo.
  std::string program = KELBO_BINARY;
  std::vector<std::string> args;
  int rows = 25, cols = 80;
  // TERM and the locale (LANG and LC_ALL); nullopt leaves the variable unset.
  std::optional<std::string> term = "xterm-256color";
  std::optional<std::string> locale = "C.UTF-8";
  // Further variables, set after the ones above (KELBO_SEED and the like).
  std::vector<std::pair<std::string, std::string>> env;
  // Standard error into a pipe of its own instead of the terminal.
  bool stderr_to_pipe = false;
  // Runs the program as a shell runs a job: in a process group of its own that
  // has the terminal, under a stand-in shell that passes on how it ended. Only
  // then does Ctrl-Z stop it; the kernel drops a stop signal sent to the
  // session leader's (orphaned) group.
  bool job_control = false;
  // Keeps the program to the one thread it starts with (LimitToOneThread in
  // tests/support/process_limits.h). Not with job_control, which needs a
  // second process.
  bool single_thread = false;
  // The terminal as an earlier program may leave it: its file status flags
  // non-blocking (O_NONBLOCK on the child's side).
  bool nonblocking_terminal = false;
};

// What the kernel tells of a running process.
struct ProcessStats {
  bool ok = false;
  double cpu_seconds = 0;      // user and system time so far
  long resident_kib = 0;       // now
  long peak_resident_kib = 0;  // the most so far
  std::uint64_t written = 0;   // bytes that its writes took
};
ProcessStats StatsOf(pid_t pid);

// How the child ended.
struct ExitStatus {
  bool exited = false;    // ended by exit(); code is valid
  int code = -1;
  bool signaled = false;  // killed by a signal; signal is valid
  int signal = 0;
  bool timed_out = false; // still running when the wait gave up

  bool ExitedWith(int c) const { return exited && code == c; }
  std::string Describe() const;
};

// A run without a terminal: standard input from stdin_data through a pipe
// (closed after it is written), standard output and error captured.
struct PlainResult {
  ExitStatus status;
  std::string out, err;
};
PlainResult RunPlain(const Options& options, std::string_view stdin_data, Ms timeout);

// A config that sends the default sound device to the null device, written once.
const std::string& SilentAlsaConfig();

// ---- For the harness's own files: the steps of starting and waiting ----

// Milliseconds until deadline, none when past it.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// argv/envp arrays built before fork, so the child only calls exec. The
// environment is ours without the terminal, locale and program variables,
// then exactly the ones the options ask for.
struct ExecArgs {
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  explicit ExecArgs(const Options& o);
};

// A descriptor that becomes readable when the process ends, or -1.
int OpenPidFd(pid_t pid);
// In the child before exec: default signal handling, nothing blocked, no core files.
void ResetSignalsInChild();
// In the child: runs the program as a shell's job and ends as it ended; the
// job's pid goes out through pid_out first.
[[noreturn]] void RunAsJob(const ExecArgs& exec, int pid_out);
void SetNonBlocking(int fd);
ExitStatus FromWaitStatus(int ws);
// Reads what is there; false on end of file or a read error.
bool DrainFd(int fd, std::string& into);

}  // namespace kelbo::e2e
