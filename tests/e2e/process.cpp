// Starting, waiting for and measuring the program's process, with a terminal or without.
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kelbo::e2e {

namespace {

using Clock = std::chrono::steady_clock;

bool DroppedFromEnv(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  static constexpr std::string_view kDropped[] = {"TERM",    "LANG",             "LANGUAGE", "LINES",
                                                  "COLUMNS", "ALSA_CONFIG_PATH", "ESCDELAY"};
  for (std::string_view d : kDropped)
    if (name == d) return true;
  return name.starts_with("LC_") || name.starts_with("KELBO_");
}

void SetVar(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  std::string prefix = name + "=";
  for (std::string& e : env)
    if (e.starts_with(prefix)) {
      e = prefix + value;
      return;
    }
  env.push_back(prefix + value);
}

// The child's environment: ours without the terminal, locale and program
// variables, then exactly the ones the options ask for.
std::vector<std::string> BuildEnv(const Options& o) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!DroppedFromEnv(*e)) env.emplace_back(*e);
  if (o.term) SetVar(env, "TERM", *o.term);
  if (o.locale) {
    SetVar(env, "LANG", *o.locale);
    SetVar(env, "LC_ALL", *o.locale);
  }
  SetVar(env, "ALSA_CONFIG_PATH", SilentAlsaConfig());
  for (const auto& [name, value] : o.env) SetVar(env, name, value);
  return env;
}

pid_t g_job = 0;  // in the stand-in shell below: the job it waits for

// A hangup reaches the session's leader only; a shell passes it on to its job,
// continued so that a stopped job hears it too.
void PassHangupOn(int) {
  kill(-g_job, SIGHUP);
  kill(-g_job, SIGCONT);
}

// A shell's part, run in the terminal's session in place of the program: the
// program goes into a process group of its own and takes the terminal's
// foreground, as a job does; this process waits for it and ends as it ended.
// The job's pid goes out through pid_out first.
}  // namespace

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
  if (left < 0) return 0;
  return left > 1'000'000 ? 1'000'000 : static_cast<int>(left);
}

ExecArgs::ExecArgs(const Options& o) : env(BuildEnv(o)) {
  args.push_back(o.program);
  args.insert(args.end(), o.args.begin(), o.args.end());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd < 0 ? -1 : static_cast<int>(fd);
#else
  (void)pid;
  return -1;
#endif
}

// The child starts with default signal handling and nothing blocked, whatever
// the test process has changed: the program's own handlers depend on it.
void ResetSignalsInChild() {
  // Signals that dump core do so without leaving files behind.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCHLD})
    sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void RunAsJob(const ExecArgs& exec, int pid_out) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    // From the background, taking the terminal raises SIGTTOU unless blocked.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(0, getpid());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  if (job < 0) _exit(127);
  if (pid_out >= 0) {
    [[maybe_unused]] ssize_t n = write(pid_out, &job, sizeof job);
    close(pid_out);
  }
  g_job = job;
  struct sigaction hup {};
  hup.sa_handler = PassHangupOn;
  sigaction(SIGHUP, &hup, nullptr);
  // The terminal closes when the program's side of it does, as without us.
  for (int fd : {0, 1, 2}) close(fd);
  // A plain wait sleeps through the job's stops; the tests watch those themselves.
  int ws = 0;
  while (waitpid(job, &ws, 0) < 0)
    if (errno != EINTR) _exit(127);
  if (WIFEXITED(ws)) _exit(WEXITSTATUS(ws));
  signal(WTERMSIG(ws), SIG_DFL);
  raise(WTERMSIG(ws));
  _exit(128 + WTERMSIG(ws));
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

ExitStatus FromWaitStatus(int ws) {
  ExitStatus s;
  if (WIFEXITED(ws)) {
    s.exited = true;
    s.code = WEXITSTATUS(ws);
  } else if (WIFSIGNALED(ws)) {
    s.signaled = true;
    s.signal = WTERMSIG(ws);
  }
  return s;
}

// Reads what is there; false on end of file or a read error.
bool DrainFd(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

std::string ExitStatus::Describe() const {
  if (timed_out) return "still running";
  if (exited) return "exit code " + std::to_string(code);
  if (signaled) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "unknown";
}

const std::string& SilentAlsaConfig() {
  struct File {
    std::string path;
    File() {
      path = "/tmp/kelbo-e2e-alsa-" + std::to_string(getpid()) + ".conf";
      std::ofstream(path) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
    }
    ~File() { std::remove(path.c_str()); }
  };
  static File file;
  return file.path;
}
ProcessStats StatsOf(pid_t pid) {
  ProcessStats st;
  const std::string dir = "/proc/" + std::to_string(pid) + "/";
  std::ifstream stat(dir + "stat");
  std::string line;
  if (!std::getline(stat, line)) return st;
  // Fields after the command name (in parentheses): state is field 3, utime 14, stime 15.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return st;
  std::istringstream fields(line.substr(name_end + 2));
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  if (f.size() < 13) return st;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  st.cpu_seconds = (std::stod(f[11]) + std::stod(f[12])) / tick;
  std::ifstream status(dir + "status");
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) st.resident_kib = std::stol(line.substr(6));
    if (line.starts_with("VmHWM:")) st.peak_resident_kib = std::stol(line.substr(6));
  }
  std::ifstream io(dir + "io");
  while (std::getline(io, line))
    if (line.starts_with("wchar:")) st.written = std::stoull(line.substr(6));
  st.ok = true;
  return st;
}

PlainResult RunPlain(const Options& options, std::string_view stdin_data, Ms timeout) {
  PlainResult result;
  ExecArgs exec(options);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    result.status.code = 127;
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    setsid();  // no controlling terminal to fall back on
    ResetSignalsInChild();
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  SetNonBlocking(err[0]);
  signal(SIGPIPE, SIG_IGN);
  int pidfd = OpenPidFd(pid);
  auto deadline = Clock::now() + timeout;
  int fd_in = in[1], fd_out = out[0], fd_err = err[0];
  if (stdin_data.empty()) {
    close(fd_in);
    fd_in = -1;
  }
  bool done = false;
  int ws = 0;
  while (!done || fd_out >= 0 || fd_err >= 0) {
    if (!done && waitpid(pid, &ws, WNOHANG) == pid) done = true;
    if (done && fd_out < 0 && fd_err < 0) break;
    int left = MsLeft(deadline);
    if (left == 0) break;
    pollfd fds[4];
    nfds_t n = 0;
    fds[n++] = {fd_out, POLLIN, 0};
    fds[n++] = {fd_err, POLLIN, 0};
    fds[n++] = {fd_in, POLLOUT, 0};
    fds[n++] = {done ? -1 : pidfd, POLLIN, 0};
    int wait_ms = pidfd >= 0 || done ? left : std::min(left, 10);
    if (poll(fds, n, wait_ms) < 0 && errno != EINTR) break;
    if (fd_out >= 0 && fds[0].revents && !DrainFd(fd_out, result.out)) {
      close(fd_out);
      fd_out = -1;
    }
    if (fd_err >= 0 && fds[1].revents && !DrainFd(fd_err, result.err)) {
      close(fd_err);
      fd_err = -1;
    }
    if (fd_in >= 0 && fds[2].revents) {
      ssize_t w = write(fd_in, stdin_data.data(), stdin_data.size());
      if (w > 0) stdin_data.remove_prefix(static_cast<std::size_t>(w));
      if (stdin_data.empty() || (w < 0 && errno != EAGAIN)) {
        close(fd_in);
        fd_in = -1;
      }
    }
  }
  for (int fd : {fd_in, fd_out, fd_err, pidfd})
    if (fd >= 0) close(fd);
  if (!done && waitpid(pid, &ws, WNOHANG) == pid) done = true;
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &ws, 0);
    result.status.timed_out = true;
    return result;
  }
  result.status = FromWaitStatus(ws);
  return result;
}

}  // namespace kelbo::e2e
