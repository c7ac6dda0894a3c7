// The pty session: the pseudo-terminal, the emulator behind it and the keys sent into it.
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/process_limits.h"

namespace kelbo::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Encodes one code point as UTF-8, choosing one to four bytes by its size and appending the high
// bits first. U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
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

// Counts the bytes that do not have the continuation form 10xxxxxx, so "é" (C3 A9) counts as 1.
// TextAt uses this as the number of columns a text takes.
int CodePoints(std::string_view s) {
  int n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// ANSI numbers have red in bit 0 and blue in bit 2, PC numbers the reverse; green (bit 1) and
// brightness (bit 3) stay where they are. ANSI 1 becomes 4, 3 becomes 6 and 9 becomes 12. Anything
// outside 0..15 gives -1, which PcAttr turns into its default colour.
int PcFromAnsi(int ansi) {
  if (ansi < 0 || ansi > 15) return -1;
  return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8);
}

// Packs foreground into bits 0-3, background into bits 4-6 and blink into bit 7. Bold on ANSI 3
// over the default background gives 6 + 8 = 14, so 0x0E; with reverse as well the two swap and the
// result is 0xE0.
std::uint8_t PcAttr(const TermCell& cell) {
  int fg = cell.fg < 0 ? 7 : PcFromAnsi(cell.fg);
  int bg = cell.bg < 0 ? 0 : PcFromAnsi(cell.bg);
  if (fg < 0) fg = 7;
  if (bg < 0) bg = 0;
  // Bold has to be applied before the swap: it brightens the cell's own foreground, even when
  // reverse then shows that colour as the background.
  if (cell.bold && fg < 8) fg += 8;
  if (cell.reverse) std::swap(fg, bg);
  // The background field has only three bits, so a bright background (8..15) is expressed through
  // the blink bit.
  bool blink = cell.blink || bg >= 8;
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4) | (blink ? 0x80 : 0));
}
std::string NoiseBytes(std::size_t n, std::uint32_t seed,
                       const std::vector<std::string_view>& sequences) {
  // The xorshift steps below map zero to zero for ever, so seed 0 is replaced by 1. The same seed
  // and sequences give the same bytes, which makes a failing run repeatable.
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
    if (!sequences.empty() && r % 8 == 0) {
      // The low three bits decided that a sequence is due, so the index comes from higher bits;
      // otherwise the choice would be tied to that decision.
      out += sequences[(r >> 8) % sequences.size()];
      continue;
    }
    auto b = static_cast<unsigned char>(r >> 16);
    if (b == 3 || b == 26 || b == 27 || b == 28) continue;
    out += static_cast<char>(b);
  }
  // The last sequence may run past n. The cut can split it, and the loop below then drops bytes
  // until no Esc is left in the last 12, so the result can be shorter than n.
  out.resize(n);
  // A cut-off sequence at the end would leave a lone Esc behind.
  while (!out.empty() && out.find('\x1b', out.size() > 12 ? out.size() - 12 : 0) != std::string::npos)
    out.pop_back();
  return out;
}
// Static functions that libvterm calls, with the session passed back as the user pointer. They run
// inside vterm_input_write and vterm_keyboard_key, so the session's mode flags are up to date as
// soon as Feed returns.
struct PtySession::Callbacks {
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
    // CursorKeysApplication sets capture_ to look at what a key would send; those bytes must not
    // reach the child as input.
    if (self->capture_) {
      self->capture_->append(s, len);
      return;
    }
    // The emulator's answers to the program's queries go back as input.
    if (self->master_ >= 0) {
      while (len > 0) {
        ssize_t n = write(self->master_, s, len);
        // Gives up on an error or a full terminal buffer instead of spinning: the master is
        // non-blocking once the constructor is done.
        if (n <= 0) break;
        s += n;
        len -= static_cast<std::size_t>(n);
      }
    }
  }
};

// Sets up the emulator, then starts the program on a new pseudo-terminal of the same size. A
// failed start does not throw: it leaves the session closed, and WaitExit then reports exit code
// 127.
PtySession::PtySession(Options options) : rows_(options.rows), cols_(options.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps the pointer rather than a copy of the table.
  static const VTermScreenCallbacks kCallbacks = {
      nullptr, nullptr, nullptr, &Callbacks::SetTermProp, nullptr, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_output_set_callback(vt_, &Callbacks::Output, this);
  // Without this libvterm ignores a switch to the alternate screen, and alt_screen_ would not
  // follow the program.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  ExecArgs exec(options);
  int err_pipe[2] = {-1, -1};
  // Both ends are close-on-exec, so the program does not inherit them by accident; the dup2 onto
  // descriptor 2 in the child makes a copy without that flag. If the pipe cannot be made, standard
  // error stays on the terminal.
  if (options.stderr_to_pipe && pipe2(err_pipe, O_CLOEXEC) != 0) err_pipe[0] = err_pipe[1] = -1;

  int job_pipe[2] = {-1, -1};
  if (options.job_control && pipe2(job_pipe, O_CLOEXEC) != 0) job_pipe[0] = job_pipe[1] = -1;

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    ResetSignalsInChild();
    if (err_pipe[1] >= 0) dup2(err_pipe[1], 2);
    if (options.single_thread && !kelbo::testing::LimitToOneThread()) _exit(126);
    // forkpty puts one open terminal on descriptors 0, 1 and 2, and the flag belongs to that
    // shared open file. Setting it on 0 therefore makes output to the terminal non-blocking too.
    if (options.nonblocking_terminal) fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    if (options.job_control) RunAsJob(exec, job_pipe[1]);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (job_pipe[1] >= 0) {
    // The parent's copy of the write end has to go before the read: while it is open, a child that
    // ends without reporting a pid would leave the read waiting for ever.
    close(job_pipe[1]);
    pid_t job = -1;
    ssize_t n;
    while ((n = read(job_pipe[0], &job, sizeof job)) < 0 && errno == EINTR) {
    }
    // Only a whole pid counts. Otherwise job_pid_ stays -1, and Stats and Kill fall back to pid_.
    if (n == sizeof job) job_pid_ = job;
    close(job_pipe[0]);
  }
  stderr_fd_ = err_pipe[0];
  if (pid_ < 0) {
    master_ = -1;
    closed_ = true;
    return;
  }
  // Send hands over all its remaining bytes in one write; on a blocking master that could hang
  // while the child waits for its own output to be read.
  SetNonBlocking(master_);
  if (stderr_fd_ >= 0) SetNonBlocking(stderr_fd_);
  pidfd_ = OpenPidFd(pid_);
}

PtySession::~PtySession() {
  // Once status_ is set the child has been reaped and its pid may belong to another process, so it
  // must not be signalled.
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

// output_ keeps the raw bytes, while the emulator gets them with repeats expanded. The waits below
// compare the size of output_ to tell whether anything arrived.
void PtySession::Feed(const char* data, std::size_t n) {
  output_.append(data, n);
  std::string filtered = expander_.Filter(std::string_view(data, n));
  vterm_input_write(vt_, filtered.data(), filtered.size());
}

void PtySession::ReadStderr() {
  if (stderr_fd_ < 0) return;
  // At the end of the pipe the descriptor becomes -1, which takes it out of the polls and ends the
  // last loop of WaitExit.
  if (!DrainFd(stderr_fd_, stderr_)) {
    close(stderr_fd_);
    stderr_fd_ = -1;
  }
}

bool PtySession::Pump(Ms timeout) {
  // The terminal may close before the error pipe is empty, so standard error is still collected
  // here.
  if (closed_) {
    ReadStderr();
    return false;
  }
  pollfd fds[2] = {{master_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  int n = poll(fds, stderr_fd_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
  // A timeout or an interrupted poll says nothing about the terminal, so it still counts as open.
  if (n <= 0) return true;
  if (fds[0].revents) {
    std::string chunk;
    bool open = DrainFd(master_, chunk);
    // The last bytes are fed before closed_ is set, so a wait that ends on the closing still sees
    // the final screen.
    if (!chunk.empty()) Feed(chunk.data(), chunk.size());
    if (!open) closed_ = true;
  }
  if (stderr_fd_ >= 0 && fds[1].revents) ReadStderr();
  return !closed_;
}

// The condition is tested before the closed flag and the deadline, so it gets one look even with a
// zero timeout, and one more after the pump that found the terminal closed.
bool PtySession::WaitFor(const std::function<bool()>& cond, Ms timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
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

// Each pump that brings output starts a new quiet period, cut down to whatever is left of timeout.
// It returns nothing, so a caller cannot tell rest from a timeout.
void PtySession::WaitQuiet(Ms quiet, Ms timeout) {
  auto deadline = Clock::now() + timeout;
  while (!closed_ && Clock::now() < deadline) {
    std::size_t before = output_.size();
    Pump(std::min(quiet, Ms(MsLeft(deadline))));
    if (output_.size() == before) return;
  }
}

bool PtySession::WaitSettled(const std::function<bool()>& cond, Ms timeout, Ms quiet) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!WaitFor(cond, Ms(MsLeft(deadline)))) return false;
    std::size_t before = output_.size();
    Pump(std::min(quiet, Ms(MsLeft(deadline))));
    // The condition is asked again because it may have become true halfway through a redraw; any
    // bytes in between send the loop back to the start.
    if (output_.size() == before && cond()) return true;
    // When time is up or the terminal has closed, the condition alone decides, even if output was
    // still arriving.
    if (closed_ || Clock::now() >= deadline) return cond();
  }
}

TermCell PtySession::Cell(int col, int row) const {
  TermCell out;
  VTermScreenCell c{};
  VTermPos pos{row - 1, col - 1};
  // A position off the screen reads as a default blank cell, so callers need no range check of
  // their own.
  if (row < 1 || row > rows_ || col < 1 || col > cols_ || !vterm_screen_get_cell(screen_, pos, &c))
    return out;
  // libvterm marks the right half of a wide character with 0xFFFFFFFF. It stays a blank here, so a
  // wide glyph reads as the glyph followed by a space.
  if (c.chars[0] != 0 && c.chars[0] != 0xFFFFFFFFu) {
    out.ch = static_cast<char32_t>(c.chars[0]);
    out.utf8.clear();
    // Combining marks follow the base character in chars; utf8 gets them all, ch only the base.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i)
      AppendUtf8(out.utf8, static_cast<char32_t>(c.chars[i]));
  }
  auto colour = [](const VTermColor& v, bool is_default) {
    // The default flag is tested first because a default colour also carries an ordinary colour
    // value, which would otherwise be returned as if the program had chosen it.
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

bool PtySession::TextAt(int col, int row, std::string_view text) const {
  int n = CodePoints(text);
  // A text that would run past the right edge is refused, as Glyphs would cut it short. From
  // column 57 of 80, 24 characters just fit: 57 + 24 - 1 = 80.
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

// Has the emulator encode an Up key and looks at the result: Esc O A in application mode, Esc [ A
// in normal mode. capture_ must be cleared again before return, since it points at a local string.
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
    // Output is drained before input is written, and feeding it may itself send the emulator's
    // replies to the child ahead of the remaining bytes.
    if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
      std::string chunk;
      bool open = DrainFd(master_, chunk);
      if (!chunk.empty()) Feed(chunk.data(), chunk.size());
      if (!open) {
        closed_ = true;
        return;
      }
    }
    if (fd.revents & POLLOUT) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        // A write may take only part of the input; the rest goes out in the next round. EAGAIN and
        // EINTR also lead to another round, while other errors end the sending.
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      }
    }
  }
}

// Only the emulator's size is clamped; the child is told the size as given. Resize(0, 500) makes
// the emulator 1 x 300 while the program reads 0 x 500. On a change the kernel sends SIGWINCH to
// the terminal's foreground group.
void PtySession::Resize(int rows, int cols) {
  constexpr int kEmulatorMost = 300;
  rows_ = std::clamp(rows, 1, kEmulatorMost);
  cols_ = std::clamp(cols, 1, kEmulatorMost);
  vterm_set_size(vt_, rows_, cols_);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::ReportSize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

namespace {

// Flow control acts on the program's side of the terminal.
void FlowOnSlave(int master, int action) {
  if (master < 0) return;
  const char* name = ptsname(master);
  if (name == nullptr) return;
  // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  tcflow(fd, action);
  close(fd);
}

}  // namespace

void PtySession::StopOutput() { FlowOnSlave(master_, TCOOFF); }
void PtySession::ResumeOutput() { FlowOnSlave(master_, TCOON); }

ProcessStats PtySession::Stats() const { return StatsOf(job_pid_ > 0 ? job_pid_ : pid_); }

// Closing the master hangs up the terminal for the child. master_ becomes -1 so that the
// destructor does not close the number a second time.
void PtySession::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

void PtySession::Kill(int sig) {
  // Signals the one process, not its group, and does nothing once the child has been reaped.
  if (pid_ > 0 && !status_) kill(job_pid_ > 0 ? job_pid_ : pid_, sig);
}

// Reads the state letter from /proc. In "1234 (kelbo) T 1" it stands two places after the last
// ')'; searching from the end copes with a command name that contains parentheses. A job that is
// gone gives an empty line and so false.
bool PtySession::JobStopped() const {
  if (job_pid_ <= 0) return false;
  std::ifstream file("/proc/" + std::to_string(job_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  // The state follows the command name, which is in parentheses.
  std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

bool PtySession::WaitJobStopped(Ms timeout) {
  auto deadline = Clock::now() + timeout;
  // Nothing on the terminal tells of a stop: look again every few milliseconds.
  while (!JobStopped()) {
    if (closed_ || Clock::now() >= deadline) return false;
    Pump(std::min(Ms(5), Ms(MsLeft(deadline))));
  }
  return true;
}

// The stopped job still has the terminal: continuing it is all that `fg` does.
void PtySession::ContinueJob() {
  if (job_pid_ > 0 && !status_) kill(-job_pid_, SIGCONT);
}

// Reaps the child without blocking and keeps the status: a pid can be waited for only once, so
// later calls answer from status_.
bool PtySession::ChildDone() {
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
  // A child that could not be forked reports 127, the same code the child uses when execve fails.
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
      s.timed_out = true;
      return s;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
    int master_at = -1, err_at = -1;
    // A closed master is left out, because its hang-up would make every poll return at once. With
    // read_output false it is left out too, so the child can stall on a full terminal.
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
    // A pump that adds nothing means the buffer is empty.
    if (output_.size() == before) break;
  }
  while (stderr_fd_ >= 0) {
    pollfd fd{stderr_fd_, POLLIN, 0};
    // The extra 100 ms leaves time to collect standard error even when the deadline has just
    // passed, and bounds the wait if another process still holds the pipe open.
    if (poll(&fd, 1, MsLeft(deadline) + 100) <= 0) break;
    ReadStderr();
  }
  return *status_;
}

// On failure, as after CloseMaster, the three outputs are left untouched.
bool PtySession::LineSettings(unsigned* lflag, unsigned* iflag, unsigned* oflag) const {
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
  *lflag = t.c_lflag;
  *iflag = t.c_iflag;
  *oflag = t.c_oflag;
  return true;
}

std::string PtySession::RestoreProblems() {
  std::ostringstream out;
  // These flags reflect only output already fed to the emulator, so the child's last bytes must
  // have been read first, as WaitExit does by default.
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

}  // namespace kelbo::e2e
