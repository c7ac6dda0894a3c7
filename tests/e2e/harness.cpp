/*
 * Runs a program as a child on a pseudo-terminal, or on plain pipes, and lets tests act on it as a
 * person at the keyboard would. What the child writes is read from the master side, passed through
 * a filter that expands repeat sequences, and fed to a libvterm screen that tests query by 1-based
 * column and row. The screen moves on only while a wait, a send or a pump is reading, so a query
 * sees the state as of the last read. The child's environment and arguments are fixed before the
 * fork, and its exit status is collected once and kept. The last part builds on this with helpers
 * for the program's own screens.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/process_limits.h"

extern char** environ;

namespace kelbo::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// The result goes to poll as a timeout, where a negative number would mean waiting for ever, so a
// passed deadline gives 0. The upper bound keeps the cast to int in range.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
  if (left < 0) return 0;
  return left > 1'000'000 ? 1'000'000 : static_cast<int>(left);
}

// Names are compared whole and not as prefixes: TERM goes but TERMINFO stays. Only the LC_ and
// KELBO_ families are matched by their beginning.
bool DroppedFromEnv(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  static constexpr std::string_view kDropped[] = {"TERM",    "LANG",             "LANGUAGE", "LINES",
                                                  "COLUMNS", "ALSA_CONFIG_PATH", "ESCDELAY"};
  for (std::string_view d : kDropped)
    if (name == d) return true;
  return name.starts_with("LC_") || name.starts_with("KELBO_");
}

// The prefix includes the equals sign, so setting LANG does not overwrite LANGUAGE. Replacing in
// place keeps a second entry of the same name from being added.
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
  // Applied last, so a test's own variables win over the terminal, locale and sound settings
  // above.
  for (const auto& [name, value] : o.env) SetVar(env, name, value);
  return env;
}

// argv/envp arrays built before fork, so the child only calls exec.
struct ExecArgs {
  // argv and envp point into the strings of args and env. Both string vectors must be complete
  // before the first pointer is taken, and must not change or move while the pointers are in use.
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  explicit ExecArgs(const Options& o) : env(BuildEnv(o)) {
    args.push_back(o.program);
    args.insert(args.end(), o.args.begin(), o.args.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

// A pid descriptor becomes readable when the process ends, so poll can wait for output and exit
// together. With -1 the callers fall back to looking every 10 ms.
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
  // An ignored signal stays ignored across exec, and RunPlain sets SIGPIPE to ignored in the test
  // process, so without this a later child would inherit that.
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCHLD})
    sigaction(sig, &dfl, nullptr);
  // The signal mask survives exec as well, so it is emptied explicitly.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

pid_t g_job = 0;  // in the stand-in shell below: the job it waits for

// A hangup reaches the session's leader only; a shell passes it on to its job,
// continued so that a stopped job hears it too.
void PassHangupOn(int) {
  // A negative pid addresses the whole process group. The hangup goes first, so it is already
  // pending when SIGCONT wakes a stopped job.
  kill(-g_job, SIGHUP);
  kill(-g_job, SIGCONT);
}

// A shell's part, run in the terminal's session in place of the program: the
// program goes into a process group of its own and takes the terminal's
// foreground, as a job does; this process waits for it and ends as it ended.
// The job's pid goes out through pid_out first.
[[noreturn]] void RunAsJob(const ExecArgs& exec, int pid_out) {
  const pid_t job = fork();
  if (job == 0) {
    // Makes the job's pid its group id too, which is why getpid() can name the group that takes
    // the foreground below.
    setpgid(0, 0);
    // From the background, taking the terminal raises SIGTTOU unless blocked.
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(0, getpid());
    // The program would inherit a blocked SIGTTOU through exec, so the old mask comes back first.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    // _exit and not exit: this is a copy of the test process, and running its static destructors
    // would delete the sound configuration file the parent still uses.
    _exit(127);
  }
  if (job < 0) _exit(127);
  if (pid_out >= 0) {
    [[maybe_unused]] ssize_t n = write(pid_out, &job, sizeof job);
    close(pid_out);
  }
  // Set before the handler is installed: with 0 here, the handler's kill would go to this
  // process's own group and not to the job.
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
  // Dying by the same signal lets the test see the same wait status as if it had started the
  // program itself. The exit code after it, 143 for SIGTERM, is reached only if the raised signal
  // does not end the process.
  signal(WTERMSIG(ws), SIG_DFL);
  raise(WTERMSIG(ws));
  _exit(128 + WTERMSIG(ws));
}

// DrainFd reads until the descriptor would block, so each descriptor given to it must pass through
// here first, or the read after the last byte would hang.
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
  // On Linux the master side reports EIO once the last program end is closed, so that error counts
  // as the end. Bytes read before the end are already in the buffer, and callers must use them
  // even when the result is false.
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

// The range of the code point picks one to four bytes, six bits in each continuation byte. U+250C,
// a box corner, takes the three-byte branch and becomes E2 94 8C.
void AppendUtf8(std::string& out, char32_t c) {
  auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Continuation bytes have the top bits 10 and are not counted. A string of two arrows around "By"
// is 8 bytes but 4 code points, which TextAt takes as 4 columns.
int CodePoints(std::string_view s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string ExitStatus::Describe() const {
  if (timed_out) return "still running";
  if (exited) return "exit code " + std::to_string(code);
  if (signaled) return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "unknown";
}

// ANSI keeps red in bit 0 and blue in bit 2, the PC the other way round, so these two change
// places while green and the bright bit stay. ANSI 12 gives 1 | 8 = 9, bright blue.
int PcFromAnsi(int ansi) {
  if (ansi < 0 || ansi > 15) return -1;
  return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8);
}

std::uint8_t PcAttr(const TermCell& cell) {
  int fg = cell.fg < 0 ? 7 : PcFromAnsi(cell.fg);
  int bg = cell.bg < 0 ? 0 : PcFromAnsi(cell.bg);
  // Direct colours and palette indexes above 15 have no PC counterpart and are read as the
  // defaults, light grey on black.
  if (fg < 0) fg = 7;
  if (bg < 0) bg = 0;
  if (cell.bold && fg < 8) fg += 8;
  // The swap comes after bold, so a brightened foreground can become the background. A PC
  // attribute has three background bits, and its eighth bit serves as blink. Bold ANSI 4 on the
  // default background is 0x09; reversed it is foreground 0 on background 9, which gives 0x10 |
  // 0x80 = 0x90.
  if (cell.reverse) std::swap(fg, bg);
  bool blink = cell.blink || bg >= 8;
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}

// The file is written on the first call, shared by later ones and removed when the test process
// exits normally. The pid in its name keeps test processes running side by side apart.
const std::string& SilentAlsaConfig() {
  struct File {
    std::string path;
    File() {
      path = "/tmp/kelbo-e2e-alsa-" + std::to_string(getpid()) + ".conf";
      // The temporary stream is closed at the end of this statement, so the text is in the file
      // before any child can open it.
      std::ofstream(path) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
    }
    ~File() { std::remove(path.c_str()); }
  };
  static File file;
  return file.path;
}

std::string NoiseBytes(std::size_t n, std::uint32_t seed,
                       const std::vector<std::string_view>& sequences) {
  // The generator below maps 0 to 0 and would never leave it, so a zero seed becomes 1. The same
  // seed and sequences give the same bytes, which makes a failing run repeatable.
  std::uint32_t x = seed ? seed : 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  std::string out;
  out.reserve(n + 16);
  while (out.size() < n) {
    std::uint32_t r = next();
    // About one draw in eight inserts a whole sequence. The index uses higher bits, because the
    // low three are known to be zero here.
    if (!sequences.empty() && r % 8 == 0) {
      out += sequences[(r >> 8) % sequences.size()];
      continue;
    }
    auto b = static_cast<unsigned char>(r >> 16);
    // Ctrl-C, Ctrl-Z, Esc and Ctrl-backslash are left out of the random bytes, so an Esc can come
    // only from the given sequences.
    if (b == 3 || b == 26 || b == 27 || b == 28) continue;
    out += static_cast<char>(b);
  }
  // The last sequence may run past n, and this cuts it. The loop after it then drops bytes until
  // the last 12 hold no Esc, so the result can be shorter than n but not longer.
  out.resize(n);
  // A cut-off sequence at the end would leave a lone Esc behind.
  while (!out.empty() && out.find('\x1b', out.size() > 12 ? out.size() - 12 : 0) != std::string::npos)
    out.pop_back();
  return out;
}

// ---- RepeatExpander ----

std::string RepeatExpander::Filter(std::string_view in) {
  // Replaces the terminal's repeat sequence, CSI n b, by n copies of the last printed character: a
  // dash followed by CSI 3 b comes out as four dashes. The state, the pending bytes and the last
  // character live on between calls, so a sequence split over two reads is held back and finished
  // by the next one.
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kGround:
        if (utf8_left_ > 0) {
          if ((b & 0xC0) == 0x80) {
            pending_ += c;
            if (--utf8_left_ == 0) {
              out += pending_;
              // The whole character is remembered and not its last byte, so a repeat after a
              // box-drawing glyph copies all of its bytes.
              last_ = pending_;
              pending_.clear();
            }
            continue;
          }
          out += pending_;  // a broken character: passed on as it came
          pending_.clear();
          // The byte that broke the character is not lost: it falls through and is treated as the
          // start of something new.
          utf8_left_ = 0;
        }
        if (b == 0x1B) {
          pending_ = c;
          state_ = State::kEsc;
        } else if (b >= 0xC2 && b <= 0xF4) {
          pending_ = c;
          // The lead byte tells how many continuation bytes follow: E2 is below F0 but at least
          // E0, so two more are awaited.
          utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        } else {
          out += c;
          // Control characters do not replace the remembered character, so a repeat after a line
          // feed still copies the last printed one.
          if (b >= 0x20 && b != 0x7F) last_ = std::string(1, c);
        }
        break;
      case State::kEsc:
        pending_ += c;
        if (b == '[') {
          state_ = State::kCsi;
        } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
          // These open a string, such as a title, that runs to a BEL or to Esc and a backslash. A
          // letter b inside it must not be taken for a repeat.
          state_ = State::kString;
        } else if (b < 0x20 || b > 0x2F) {  // anything but an intermediate ends it
          // For Esc ( B the parenthesis is an intermediate and keeps the state, and the B then
          // ends the sequence.
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        pending_ += c;
        if (b >= 0x40 && b <= 0x7E) {
          // Leaves out Esc and the bracket in front and the final byte behind: of the five bytes
          // of CSI 12 b, the two digits remain.
          std::string_view params = std::string_view(pending_).substr(2, pending_.size() - 3);
          bool digits = params.find_first_not_of("0123456789") == std::string_view::npos;
          if (b == 'b' && digits && !last_.empty()) {
            // A missing count means one. The cap in the loop keeps one sequence from growing the
            // output without bound. A sequence with other parameters, or with nothing printed yet
            // to repeat, goes on unchanged.
            int n = params.empty() ? 1 : std::atoi(std::string(params).c_str());
            for (int i = 0; i < std::min(n, 10'000); ++i) out += last_;
          } else {
            out += pending_;
          }
          pending_.clear();
          state_ = State::kGround;
        }
        break;
      case State::kString:
        pending_ += c;
        if (b == 0x07) {
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        } else if (b == 0x1B) {
          state_ = State::kStringEsc;
        }
        break;
      case State::kStringEsc:
        pending_ += c;
        if (b == '\\') {
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        } else {
          state_ = State::kString;
        }
        break;
    }
  }
  return out;
}

// ---- PtySession ----

struct PtySession::Callbacks {
  // libvterm calls this when a terminal mode changes. The values are kept because RestoreProblems
  // needs them after the program has ended.
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* s = static_cast<PtySession*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: s->cursor_visible_ = val->boolean != 0; break;
      case VTERM_PROP_ALTSCREEN: s->alt_screen_ = val->boolean != 0; break;
      case VTERM_PROP_MOUSE: s->mouse_mode_ = val->number; break;
      default: break;
    }
    return 1;
  }
  static void Output(const char* s, std::size_t len, void* user) {
    auto* self = static_cast<PtySession*>(user);
    // While CursorKeysApplication asks its question, the emulator's output is collected there and
    // must not reach the program as a key press.
    if (self->capture_) {
      self->capture_->append(s, len);
      return;
    }
    // The emulator's answers to the program's queries go back as input.
    if (self->master_ >= 0) {
      while (len > 0) {
        ssize_t n = write(self->master_, s, len);
        if (n <= 0) break;
        s += n;
        len -= static_cast<std::size_t>(n);
      }
    }
  }
};

PtySession::PtySession(Options options) : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps the pointer and not a copy. The callbacks are set before the
  // reset below, so modes it reports reach this session.
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, &Callbacks::SetTermProp, nullptr, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_output_set_callback(vt_, &Callbacks::Output, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  ExecArgs exec(options);
  int err_pipe[2] = {-1, -1};
  // Both ends close on exec, while the copy dup2 makes on descriptor 2 stays open. If the pipe
  // cannot be made, the child's errors go to the terminal like its other output.
  if (options.stderr_to_pipe && pipe2(err_pipe, O_CLOEXEC) != 0) err_pipe[0] = err_pipe[1] = -1;

  int job_pipe[2] = {-1, -1};
  if (options.job_control && pipe2(job_pipe, O_CLOEXEC) != 0) job_pipe[0] = job_pipe[1] = -1;

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The child becomes leader of a new session with the terminal as its standard streams. The size
  // is passed here so that the program finds it right from its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    ResetSignalsInChild();
    if (err_pipe[1] >= 0) dup2(err_pipe[1], 2);
    if (options.single_thread && !kelbo::testing::LimitToOneThread()) _exit(126);
    // The flag belongs to the open terminal, which descriptors 0, 1 and 2 share, so the program's
    // output becomes non-blocking along with its input.
    if (options.nonblocking_terminal) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (options.job_control) RunAsJob(exec, job_pipe[1]);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  // As long as the parent held a write end, the read end would never report end of file.
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (job_pipe[1] >= 0) {
    close(job_pipe[1]);
    pid_t job = -1;
    ssize_t n;
    while ((n = read(job_pipe[0], &job, sizeof job)) < 0 && errno == EINTR) {
    }
    if (n == sizeof job) job_pid_ = job;
    close(job_pipe[0]);
  }
  stderr_fd_ = err_pipe[0];
  if (pid_ < 0) {
    master_ = -1;
    // Marked closed, a session without a child makes the waits return without blocking, and
    // WaitExit reports code 127. The emulator exists already, so queries still work on a blank
    // screen.
    closed_ = true;
    return;
  }
  SetNonBlocking(master_);
  if (stderr_fd_ >= 0) SetNonBlocking(stderr_fd_);
  pidfd_ = OpenPidFd(pid_);
}

PtySession::~PtySession() {
  // Once the status is collected the pid may belong to another process, so nothing is signalled
  // then. Otherwise the child is killed and waited for, so it does not stay behind as a zombie.
  if (pid_ > 0 && !status_) {
    // The job first: not our child, and perhaps stopped, it could outlive us.
    if (job_pid_ > 0) kill(-job_pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int ws = 0;
    while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (stderr_fd_ >= 0) close(stderr_fd_);
  if (pidfd_ >= 0) close(pidfd_);
  vterm_free(vt_);
}

void PtySession::Feed(const char* data, std::size_t n) {
  // The raw bytes are kept, not the filtered ones, and the waits compare this length to tell
  // whether the program wrote anything.
  output_.append(data, n);
  std::string filtered = expander_.Filter(std::string_view(data, n));
  vterm_input_write(vt_, filtered.data(), filtered.size());
}

void PtySession::ReadStderr() {
  if (stderr_fd_ < 0) return;
  if (!DrainFd(stderr_fd_, stderr_)) {
    close(stderr_fd_);
    stderr_fd_ = -1;
  }
}

// One round of reading: waits at most the timeout for either stream and takes what is there. The
// result tells whether the terminal is still open, not whether anything arrived.
bool PtySession::Pump(Ms timeout) {
  if (closed_) {
    ReadStderr();
    return false;
  }
  pollfd fds[2] = {{master_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  int n = poll(fds, stderr_fd_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
  if (n <= 0) return true;
  if (fds[0].revents) {
    std::string chunk;
    bool open = DrainFd(master_, chunk);
    // Fed before the end is acted on, because the last output and the hangup can come in the same
    // round.
    if (!chunk.empty()) Feed(chunk.data(), chunk.size());
    if (!open) closed_ = true;
  }
  if (stderr_fd_ >= 0 && fds[1].revents) ReadStderr();
  return !closed_;
}

bool PtySession::WaitFor(const std::function<bool()>& cond, Ms timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so a zero timeout still gives one check and the bytes of the
    // last round are judged too. The condition can see a half-drawn frame; WaitSettled is for
    // tests that need a finished one.
    if (cond()) return true;
    if (closed_ || Clock::now() >= deadline) return false;
    Pump(Ms(MsLeft(deadline)));
  }
}

bool PtySession::WaitForText(std::string_view text, Ms timeout) {
  return WaitFor([&] { return HasText(text); }, timeout);
}

bool PtySession::WaitForTextAt(int col, int row, std::string_view text, Ms timeout) {
  return WaitFor([&] { return TextAt(col, row, text); }, timeout);
}

void PtySession::WaitQuiet(Ms quiet, Ms timeout) {
  auto deadline = Clock::now() + timeout;
  while (!closed_ && Clock::now() < deadline) {
    std::size_t before = output_.size();
    Pump(std::min(quiet, Ms(MsLeft(deadline))));
    if (output_.size() == before) return;
  }
}

// Holds out for the condition to be true and still true after a pause without output. If the time
// runs out or the terminal closes first, the condition as it stands then decides.
bool PtySession::WaitSettled(const std::function<bool()>& cond, Ms timeout, Ms quiet) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!WaitFor(cond, Ms(MsLeft(deadline)))) return false;
    std::size_t before = output_.size();
    Pump(std::min(quiet, Ms(MsLeft(deadline))));
    if (output_.size() == before && cond()) return true;
    if (closed_ || Clock::now() >= deadline) return cond();
  }
}

TermCell PtySession::Cell(int col, int row) const {
  TermCell out;
  VTermScreenCell c{};
  VTermPos pos{row - 1, col - 1};
  if (row < 1 || row > rows_ || col < 1 || col > cols_ || !vterm_screen_get_cell(screen_, pos, &c))
    return out;
  // libvterm marks a blank cell with 0 and the right half of a wide character with all bits set;
  // both keep the default glyph. Further entries are combining marks and are appended to the base
  // character.
  if (c.chars[0] != 0 && c.chars[0] != 0xFFFFFFFFu) {
    out.ch = static_cast<char32_t>(c.chars[0]);
    out.utf8.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
      AppendUtf8(out.utf8, static_cast<char32_t>(c.chars[i]));
  }
  auto colour = [](const VTermColor& v, bool is_default) {
    if (is_default) return -1;
    if (VTERM_COLOR_IS_INDEXED(&v)) return static_cast<int>(v.indexed.idx);
    return -2;  // direct colour: not something the program sends
  };
  out.fg = colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
  out.bg = colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  return out;
}

std::string PtySession::Glyphs(int col, int row, int n) const {
  std::string out;
  for (int c = col; c < col + n && c <= cols_; ++c) out += Cell(c, row).utf8;
  return out;
}

std::string PtySession::RowText(int row) const { return Glyphs(1, row, cols_); }

std::string PtySession::ScreenText() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += RowText(r) + "\n";
  return out;
}

// Rows are searched one at a time, so a text that wraps onto the next row is not found.
bool PtySession::HasText(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (RowText(r).find(text) != std::string::npos) return true;
  return false;
}

// A text that would run past the right edge fails here and is not compared with a shortened row.
bool PtySession::TextAt(int col, int row, std::string_view text) const {
  int n = CodePoints(text);
  if (col < 1 || col + n - 1 > cols_) return false;
  return Glyphs(col, row, n) == text;
}

int PtySession::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

int PtySession::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

// The emulator has no direct query for this mode, so it is asked to encode the Up key: Esc O A in
// application mode, Esc [ A otherwise.
bool PtySession::CursorKeysApplication() {
  std::string sent;
  capture_ = &sent;
  vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
  capture_ = nullptr;
  return sent == "\x1bOA";
}

void PtySession::Send(std::string_view bytes) {
  // Reads while it writes: a program busy writing its screen would otherwise
  // never get round to reading our input.
  while (!bytes.empty() && !closed_ && master_ >= 0) {
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, 10'000) <= 0) return;  // no progress for 10 s: the caller's checks fail
    if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
      std::string chunk;
      bool open = DrainFd(master_, chunk);
      if (!chunk.empty()) Feed(chunk.data(), chunk.size());
      if (!open) {
        closed_ = true;
        return;
      }
    }
    // A write may take only part of the input; the rest stays in the view for the next round.
    if (fd.revents & POLLOUT) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      }
    }
  }
}

void PtySession::Resize(int rows, int cols) {
  constexpr int kEmulatorMost = 300;
  // The emulator is held between 1 and 300 while the program is told the size as asked. Resize(0,
  // 500) gives a 1 by 300 screen, but the program sees 0 by 500.
  rows_ = std::clamp(rows, 1, kEmulatorMost);
  cols_ = std::clamp(cols, 1, kEmulatorMost);
  vterm_set_size(vt_, rows_, cols_);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The kernel sends SIGWINCH to the foreground group on a change of size. The emulator was
  // resized first, so the redraw that follows lands on a screen of the new size.
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

namespace {

// Flow control acts on the program's side of the terminal.
void FlowOnSlave(int master, int action) {
  if (master < 0) return;
  const char* name = ptsname(master);
  if (name == nullptr) return;
  // O_NOCTTY keeps the test process from taking this terminal as its own controlling terminal.
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  tcflow(fd, action);
  close(fd);
}

}  // namespace

void PtySession::StopOutput() { FlowOnSlave(master_, TCOOFF); }
void PtySession::ResumeOutput() { FlowOnSlave(master_, TCOON); }

ProcessStats PtySession::Stats() const { return StatsOf(job_pid_ > 0 ? job_pid_ : pid_); }

ProcessStats StatsOf(pid_t pid) {
  ProcessStats st;
  const std::string dir = "/proc/" + std::to_string(pid) + "/";
  std::ifstream stat(dir + "stat");
  std::string line;
  if (!std::getline(stat, line)) return st;
  // Fields after the command name (in parentheses): state is field 3, utime 14, stime 15.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return st;
  // Skips the parenthesis and the blank, so f[0] is field 3 and field k is f[k - 3]: utime is
  // f[11] and stime f[12]. At 100 ticks a second, 150 and 50 ticks add up to 2 seconds.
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

// Closing the master hangs the terminal up, and the kernel sends SIGHUP to the session's leader.
// From here on the waits and sends see a closed session.
void PtySession::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

void PtySession::Kill(int sig) {
  if (pid_ > 0 && !status_) kill(job_pid_ > 0 ? job_pid_ : pid_, sig);
}

bool PtySession::JobStopped() const {
  if (job_pid_ <= 0) return false;
  std::ifstream file("/proc/" + std::to_string(job_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  // The state follows the command name, which is in parentheses.
  std::size_t name_end = line.rfind(')');
  // When the process is gone the line is empty, and the length check turns that into "not
  // stopped".
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

bool PtySession::WaitJobStopped(Ms timeout) {
  auto deadline = Clock::now() + timeout;
  // Nothing on the terminal tells of a stop: look again every few milliseconds.
  while (!JobStopped()) {
    if (closed_ || Clock::now() >= deadline) return false;
    // Keeps reading meanwhile, so a job with much to write is not held up by a full terminal
    // buffer before it can stop.
    Pump(std::min(Ms(5), Ms(MsLeft(deadline))));
  }
  return true;
}

// The stopped job still has the terminal: continuing it is all that `fg` does.
void PtySession::ContinueJob() {
  if (job_pid_ > 0 && !status_) kill(-job_pid_, SIGCONT);
}

bool PtySession::ChildDone() {
  // A child can be waited for only once, so the status is kept and later calls answer from it.
  if (status_) return true;
  int ws = 0;
  pid_t r = waitpid(pid_, &ws, WNOHANG);
  if (r == pid_) {
    status_ = FromWaitStatus(ws);
    return true;
  }
  return false;
}

ExitStatus PtySession::WaitExit(Ms timeout, bool read_output) {
  if (pid_ <= 0) {
    ExitStatus s;
    s.exited = true;
    s.code = 127;
    return s;
  }
  auto deadline = Clock::now() + timeout;
  while (!ChildDone()) {
    int left = MsLeft(deadline);
    if (left == 0) {
      ExitStatus s;
      // The child is left running after a timeout; a test may wait again, and the destructor ends
      // it otherwise.
      s.timed_out = true;
      return s;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
    int master_at = -1, err_at = -1;
    // A hung-up terminal would make poll return at once each time, so it is left out once closed.
    if (!closed_ && read_output) {
      master_at = static_cast<int>(n);
      fds[n++] = {master_, POLLIN, 0};
    }
    if (stderr_fd_ >= 0) {
      err_at = static_cast<int>(n);
      fds[n++] = {stderr_fd_, POLLIN, 0};
    }
    // Without a pid descriptor nothing wakes us on exit: look again soon.
    int wait_ms = pidfd_ >= 0 ? left : std::min(left, 10);
    if (poll(fds, n, wait_ms) <= 0) continue;
    if (master_at >= 0 && fds[master_at].revents) Pump(Ms(0));
    if (err_at >= 0 && fds[err_at].revents) ReadStderr();
  }
  // What the child wrote last is still in the terminal's buffer.
  while (!closed_ && read_output) {
    std::size_t before = output_.size();
    Pump(Ms(0));
    if (output_.size() == before) break;
  }
  // Reads on to the end of the error stream, since its last bytes may arrive after the exit. The
  // extra 100 ms give it a chance even when the deadline has passed.
  while (stderr_fd_ >= 0) {
    pollfd fd{stderr_fd_, POLLIN, 0};
    if (poll(&fd, 1, MsLeft(deadline) + 100) <= 0) break;
    ReadStderr();
  }
  return *status_;
}

bool PtySession::LineSettings(unsigned* lflag, unsigned* iflag, unsigned* oflag) const {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
  *lflag = t.c_lflag;
  *iflag = t.c_iflag;
  *oflag = t.c_oflag;
  return true;
}

// An empty string means that the checks below found nothing left changed. Call it after WaitExit
// with output reading on, so that the program's closing sequences have reached the emulator.
std::string PtySession::RestoreProblems() {
  std::ostringstream out;
  if (alt_screen_) out << "still on the alternate screen; ";
  if (mouse_mode_ != 0) out << "mouse reporting still on (mode " << mouse_mode_ << "); ";
  if (!cursor_visible_) out << "cursor hidden; ";
  if (CursorKeysApplication()) out << "cursor keys left in application mode; ";
  unsigned l = 0, i = 0, o = 0;
  if (!LineSettings(&l, &i, &o)) {
    out << "line settings unreadable; ";
  } else {
    if (!(l & ICANON)) out << "not in canonical mode; ";
    if (!(l & ECHO)) out << "echo off; ";
    if (!(l & ISIG)) out << "signal keys off; ";
    if (!(i & ICRNL)) out << "CR not mapped to NL on input; ";
    if (!(o & OPOST)) out << "output processing off; ";
  }
  return out.str();
}

// ---- RunPlain ----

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
  // The parent must give up the child's ends, or the output pipes would stay open after the child
  // is gone and the loop would wait for an end that never comes.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  SetNonBlocking(err[0]);
  // A child may end without reading all its input. The write then fails with EPIPE, which closes
  // the input below, where the signal would have ended the test process.
  signal(SIGPIPE, SIG_IGN);
  int pidfd = OpenPidFd(pid);
  auto deadline = Clock::now() + timeout;
  int fd_in = in[1], fd_out = out[0], fd_err = err[0];
  // Without data the input is closed at once, so a child reading it sees end of file and does not
  // wait.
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
    // poll skips negative descriptors, so the slots keep their places as streams close. A finished
    // child's pid descriptor stays readable and would turn the wait into a busy loop, hence the
    // -1.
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
  // Reached when the deadline passed with the child still running. The output gathered so far
  // stays in the result.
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

// ---- The program's own screens ----

namespace kelbo::e2e {

// BuildEnv drops inherited KELBO_ variables, so the seed set here is the one the program gets,
// whatever the caller's environment holds.
Options Kelbo(std::vector<std::string> args, std::uint64_t seed) {
  Options o;
  o.args = std::move(args);
  o.env.emplace_back("KELBO_SEED", std::to_string(seed));
  return o;
}

bool OnMainScreen(const PtySession& s) { return s.TextAt(at::kTitleCol, at::kTitleRow, kTitle); }

std::string GamesShown(const PtySession& s) {
  // Six columns, or more for a long figure: the whole inside of the box.
  std::string g = s.Glyphs(63, at::kGamesRow, 14);
  std::size_t b = g.find_first_not_of(' '), e = g.find_last_not_of(' ');
  // Blanks on both sides are cut off, and an all-blank field gives an empty string, which equals
  // no number in WaitPausedAt.
  return b == std::string::npos ? std::string() : g.substr(b, e - b + 1);
}

bool WaitPausedAt(PtySession& s, int games, Ms timeout) {
  std::string want = std::to_string(games);
  return s.WaitSettled(
      [&] {
        return OnMainScreen(s) && s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused ") &&
               GamesShown(s) == want;
      },
      timeout);
}

// The key is sent only once the banner is on screen. The timeout applies to each of the two waits,
// so the call can take up to twice as long.
bool PassBanner(PtySession& s, Ms timeout) {
  if (!s.WaitForText(" KELBO ", timeout)) return false;
  s.Send(" ");
  return s.WaitSettled([&] { return OnMainScreen(s); }, timeout);
}

// A failed ASSERT leaves only this function, so a caller has to check HasFatalFailure before going
// on.
void StartPaused(PtySession& s) {
  ASSERT_TRUE(PassBanner(s)) << s.ScreenText();
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  s.WaitQuiet(200ms, 2s);
}

void ReachSpeed(PtySession& s, int presses) {
  const char* labels[] = {" Slowest ", "   Slow  ", "   Fast  ", " Fastest "};
  for (int i = 0; i < presses && i < 4; ++i) {
    // One press at a time, each confirmed by its label before the next. The labels assume a paused
    // start: two presses end at Slow, and more than four count as four.
    s.Send(keys::kF1);
    ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, labels[i], 10s)) << labels[i];
  }
}

bool TimeOfDayCell(int col, int row) {
  // Two spans of five columns, one for each time. The "Time Now " label begins at column 63 and is
  // nine wide, so its time starts at 72.
  return row == 23 && ((col >= 16 && col <= 20) || (col >= 72 && col <= 76));
}

std::vector<std::pair<std::string, std::uint8_t>> CellsButTheClock(const PtySession& s) {
  std::vector<std::pair<std::string, std::uint8_t>> cells;
  for (int row = 1; row <= s.rows(); ++row)
    for (int col = 1; col <= s.cols(); ++col)
      if (!TimeOfDayCell(col, row)) {
        TermCell cell = s.Cell(col, row);
        cells.emplace_back(cell.utf8, PcAttr(cell));
      }
  return cells;
}

namespace {
// Anything but a digit is skipped, so " 7" gives 7 and a blank field gives 0.
int Number(std::string_view t) {
  int v = 0;
  for (char c : t)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}
}  // namespace

std::vector<std::vector<int>> SetsShown(const PtySession& s) {
  struct Anchor {
    int col, row;
  };
  static constexpr Anchor kSetBoxes[] = {{-2, 10}, {22, 10}, {46, 10}, {-6, 14}, {49, 14}};
  std::vector<std::vector<int>> sets;
  for (const Anchor& a : kSetBoxes) {
    std::vector<int> set;
    // The anchors are offsets and may be negative: with -2 the six numbers start at columns 9, 12,
    // 15, 18, 21 and 24.
    for (int i = 1; i <= 6; ++i) set.push_back(Number(s.Glyphs(a.col + 8 + 3 * i, a.row, 2)));
    sets.push_back(set);
  }
  return sets;
}

std::vector<int> DrawingShown(const PtySession& s) {
  std::vector<int> out;
  // Split at blanks and not by column, so a drawing not yet complete gives fewer numbers; callers
  // check the count first.
  std::istringstream in(s.Glyphs(at::kDrawingCol, at::kDrawingRow, 22));
  std::string word;
  while (in >> word) out.push_back(Number(word));
  return out;
}

}  // namespace kelbo::e2e
