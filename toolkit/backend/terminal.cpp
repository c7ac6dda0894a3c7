#include "toolkit/backend/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend/clock_us.h"
#include "toolkit/key_decoder.h"

namespace kelbo {

namespace {

using backend::ColorMode;

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
constexpr std::string_view kCursorShapeDefault = "\x1b[0 q";

// ---- Signal state: set by the handlers, read by Read() ----
volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_stop = 0;
int g_wake_fd = -1;  // write end of the self-pipe

// What a crash handler needs, prepared while the terminal opens.
volatile sig_atomic_t g_crash_armed = 0;
int g_crash_out_fd = 1;
int g_crash_in_fd = 0;
termios g_saved_termios{};
char g_reset[512];
std::size_t g_reset_len = 0;

constexpr std::array<int, 6> kEventSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP};
constexpr std::array<int, 4> kCrashSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
std::array<struct sigaction, kCrashSignals.size()> g_old_crash{};

void OnEventSignal(int sig) {
  const int saved_errno = errno;
  switch (sig) {
    case SIGINT: g_interrupt = 1; break;
    case SIGTERM: g_terminate = 1; break;
    case SIGHUP: g_hangup = 1; break;
    case SIGWINCH: g_resize = 1; break;
    case SIGCONT: g_continued = 1; break;
    case SIGTSTP: g_stop = 1; break;
    default: break;
  }
  if (g_wake_fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_wake_fd, &byte, 1);
  }
  errno = saved_errno;
}

void OnCrashSignal(int sig) {
  if (g_crash_armed) {
    g_crash_armed = 0;
    [[maybe_unused]] ssize_t n = write(g_crash_out_fd, g_reset, g_reset_len);
    tcsetattr(g_crash_in_fd, TCSANOW, &g_saved_termios);
  }
  // Hand the signal on to whoever had it before (the default, or a sanitizer).
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == sig) sigaction(sig, &g_old_crash[i], nullptr);
  }
  raise(sig);
}

void AppendReset(std::string_view s) {
  if (g_reset_len + s.size() > sizeof g_reset) return;
  std::memcpy(g_reset + g_reset_len, s.data(), s.size());
  g_reset_len += s.size();
}

void AppendCapability(const char* name) {
  const char* cap = tigetstr(name);
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) AppendReset(cap);
}

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Good to a few milliseconds, for a few nanoseconds: enough to keep the
// frame rate.
std::int64_t CoarseNowUs() { return CoarseMonotonicUs(); }
std::int64_t NowUs() { return MonotonicUs(); }

bool TerminalTakesCursorShapes(const char* term) {
  const char* ss = tigetstr("Ss");
  if (ss != nullptr && ss != reinterpret_cast<const char*>(-1)) return true;
  if (term == nullptr) return false;
  const std::string_view t(term);
  return t.starts_with("xterm") || t.starts_with("tmux") || t.starts_with("foot") ||
         t.starts_with("alacritty") || t.starts_with("kitty");
}

}  // namespace

struct CursesTerminal::State {
  Options options;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  bool active = false;
  bool utf8 = false;
  bool cursor_shapes = false;
  ColorMode mode = ColorMode::kMono;
  int pipe_read = -1;
  int pipe_write = -1;
  bool dead = false;  // the terminal hung up: every later read says so at once

  // Per attribute byte and per character, computed once.
  struct AttrLook {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool blank = false;
  };
  std::array<AttrLook, 256> attr_looks{};
  std::array<wchar_t, 256> wide{};
  std::array<chtype, 256> acs{};  // non-zero: draw this line-drawing character

  int rows = 0, cols = 0;
  bool too_small = false;
  bool need_repaint = true;
  ScreenModel latest{};  // the last model handed in
  ScreenModel shown{};   // what the terminal shows
  backend::CursorLook cursor{-1, -1};
  bool shape_pending = false;
  std::array<struct sigaction, kEventSignals.size()> saved_event{};

  void DrawCell(int col, int row, Cell cell);
  void DrawAll();
  void DrawChanged();
  void PlaceCursor(const ScreenModel& model);
  void SendCursorShape();
  void Flush();
  void Repaint();
  void ShowNotice();
  void HandleResize();
  void LeaveCurses();
  void InstallSignals();
  void RestoreSignals();
};

void CursesTerminal::State::DrawCell(int col, int row, Cell cell) {
  const AttrLook& look = attr_looks[cell.attr];
  const std::uint8_t ch = look.blank ? std::uint8_t{' '} : cell.ch;
  if (acs[ch] != 0) {
    wattr_set(stdscr, look.attrs, look.pair, nullptr);
    mvwaddch(stdscr, row - 1, col - 1, acs[ch]);
    // The window's attributes mix into every later character: back to none.
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    return;
  }
  const wchar_t text[2] = {wide[ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, look.attrs, look.pair, nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

// The last column goes out in an update of its own: some emulators misplace a
// character that follows a repeated run (REP) ending just before the margin,
// and wrap it onto the next line.
void CursesTerminal::State::DrawAll() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col < kScreenCols; ++col) DrawCell(col, row, latest.At(col, row));
  }
  wnoutrefresh(stdscr);
  doupdate();
  for (int row = 1; row <= kScreenRows; ++row) DrawCell(kScreenCols, row, latest.At(kScreenCols, row));
}

void CursesTerminal::State::DrawChanged() {
  bool last_column = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t first = static_cast<std::size_t>((row - 1) * kScreenCols);
    if (std::memcmp(&latest.cells[first], &shown.cells[first], kScreenCols * sizeof(Cell)) == 0) {
      continue;
    }
    for (int col = 1; col < kScreenCols; ++col) {
      const Cell& cell = latest.At(col, row);
      if (!(cell == shown.At(col, row))) DrawCell(col, row, cell);
    }
    if (!(latest.At(kScreenCols, row) == shown.At(kScreenCols, row))) last_column = true;
  }
  if (!last_column) return;
  wnoutrefresh(stdscr);
  doupdate();
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell& cell = latest.At(kScreenCols, row);
    if (!(cell == shown.At(kScreenCols, row))) DrawCell(kScreenCols, row, cell);
  }
}

void CursesTerminal::State::PlaceCursor(const ScreenModel& model) {
  const int col = model.cursor_col < 1 ? 1 : (model.cursor_col > kScreenCols ? kScreenCols : model.cursor_col);
  const int row = model.cursor_row < 1 ? 1 : (model.cursor_row > kScreenRows ? kScreenRows : model.cursor_row);
  wmove(stdscr, row - 1, col - 1);
  const backend::CursorLook look = backend::CursorLookOf(model.shape);
  if (look.visibility != cursor.visibility) curs_set(look.visibility);
  cursor.visibility = look.visibility;
  if (look.visibility != 0 && look.decscusr != cursor.decscusr) {
    cursor.decscusr = look.decscusr;
    // Sent after the update has gone out, so it cannot land inside ncurses' output.
    shape_pending = true;
  }
}

void CursesTerminal::State::SendCursorShape() {
  if (!shape_pending) return;
  shape_pending = false;
  if (!cursor_shapes) return;
  char seq[16];
  const int n = std::snprintf(seq, sizeof seq, "\x1b[%d q", cursor.decscusr);
  if (n > 0) WriteAll(options.out_fd, std::string_view(seq, static_cast<std::size_t>(n)));
}


void CursesTerminal::State::Flush() {
  if (need_repaint) {
    Repaint();
    return;
  }
  if (too_small) return;  // the notice stays until the terminal grows
  DrawChanged();
  PlaceCursor(latest);
  wnoutrefresh(stdscr);
  doupdate();
  shown = latest;
  SendCursorShape();
}

void CursesTerminal::State::Repaint() {
  need_repaint = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  cursor = {-1, -1};
  if (too_small) {
    ShowNotice();
    wnoutrefresh(stdscr);
    doupdate();
    return;
  }
  DrawAll();
  PlaceCursor(latest);
  wnoutrefresh(stdscr);
  doupdate();
  shown = latest;
  // The terminal may have been reset meanwhile (another program ran in it).
  WriteAll(options.out_fd, kMouseOn);
  SendCursorShape();
}

void CursesTerminal::State::ShowNotice() {
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  const std::vector<std::string> lines = backend::SizeNotice(cols, rows);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), cols);
  }
  curs_set(0);
  cursor.visibility = 0;
}

void CursesTerminal::State::HandleResize() {
  winsize ws{};
  if (ioctl(options.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
    resize_term(rows, cols);
  } else {
    rows = LINES;
    cols = COLS;
  }
  too_small = cols < kScreenCols || rows < kScreenRows;
  Repaint();
}

void CursesTerminal::State::LeaveCurses() {
  WriteAll(options.out_fd, kMouseOff);
  if (cursor_shapes) WriteAll(options.out_fd, kCursorShapeDefault);
  curs_set(1);
  cursor = {-1, -1};
  endwin();
}

void CursesTerminal::State::InstallSignals() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    pipe_read = fds[0];
    pipe_write = fds[1];
  }
  g_wake_fd = pipe_write;
  g_interrupt = 0;
  g_terminate = 0;
  g_hangup = 0;
  g_resize = 0;
  g_continued = 0;
  g_stop = 0;

  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait returns for the signal
  sa.sa_handler = OnEventSignal;
  for (int sig : kEventSignals) sigaction(sig, &sa, nullptr);

  g_reset_len = 0;
  AppendReset(kMouseOff);
  if (cursor_shapes) AppendReset(kCursorShapeDefault);
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmcup");
  g_crash_out_fd = options.out_fd;
  g_crash_in_fd = options.in_fd;
  struct sigaction crash{};
  sigemptyset(&crash.sa_mask);
  crash.sa_handler = OnCrashSignal;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &crash, &g_old_crash[i]);
  }
  g_crash_armed = 1;
}

void CursesTerminal::State::RestoreSignals() {
  g_crash_armed = 0;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &g_old_crash[i], nullptr);
  }
  for (std::size_t i = 0; i < kEventSignals.size(); ++i) {
    sigaction(kEventSignals[i], &saved_event[i], nullptr);
  }
  g_wake_fd = -1;
  if (pipe_read >= 0) close(pipe_read);
  if (pipe_write >= 0) close(pipe_write);
  pipe_read = pipe_write = -1;
}

namespace {

chtype AcsOf(LineDrawing line) {
  switch (line) {
    case LineDrawing::kNone: return 0;
    case LineDrawing::kHorizontal: return ACS_HLINE;
    case LineDrawing::kVertical: return ACS_VLINE;
    case LineDrawing::kTopLeft: return ACS_ULCORNER;
    case LineDrawing::kTopRight: return ACS_URCORNER;
    case LineDrawing::kBottomLeft: return ACS_LLCORNER;
    case LineDrawing::kBottomRight: return ACS_LRCORNER;
    case LineDrawing::kTeeLeft: return ACS_LTEE;
    case LineDrawing::kTeeRight: return ACS_RTEE;
    case LineDrawing::kTeeUp: return ACS_BTEE;
    case LineDrawing::kTeeDown: return ACS_TTEE;
    case LineDrawing::kCross: return ACS_PLUS;
    case LineDrawing::kShade: return ACS_CKBOARD;
    case LineDrawing::kBlock: return ACS_BLOCK;
  }
  return 0;
}

}  // namespace

CursesTerminal::CursesTerminal(std::unique_ptr<State> state) : s_(std::move(state)) {}

CursesTerminal::~CursesTerminal() {
  Shutdown();
  if (s_->out != nullptr && s_->out != stdout) std::fclose(s_->out);
  if (s_->in != nullptr && s_->in != stdin) std::fclose(s_->in);
}

std::unique_ptr<CursesTerminal> CursesTerminal::Open(const Options& options, std::string* error) {
  auto s = std::make_unique<State>();
  s->options = options;
  auto fail = [&](std::string why) -> std::unique_ptr<CursesTerminal> {
    if (error != nullptr) *error = std::move(why);
    if (s->out != nullptr && s->out != stdout) std::fclose(s->out);
    if (s->in != nullptr && s->in != stdin) std::fclose(s->in);
    return nullptr;
  };
  if (tcgetattr(options.in_fd, &g_saved_termios) != 0) return fail("cannot read the terminal settings");
  s->out = options.out_fd == STDOUT_FILENO ? stdout : fdopen(dup(options.out_fd), "w");
  s->in = options.in_fd == STDIN_FILENO ? stdin : fdopen(dup(options.in_fd), "r");
  if (s->out == nullptr || s->in == nullptr) return fail("cannot open the terminal");

  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");  // only the character set matters here
  s->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  for (std::size_t i = 0; i < kEventSignals.size(); ++i) {
    sigaction(kEventSignals[i], nullptr, &s->saved_event[i]);
  }
  // The size comes from the terminal itself, not from LINES and COLUMNS (nor
  // from the terminal description, which is what use_env alone would give).
  use_env(FALSE);
  use_tioctl(TRUE);
  const char* term = options.term != nullptr ? options.term : std::getenv("TERM");
  s->screen = newterm(term, s->out, s->in);
  if (s->screen == nullptr) {
    return fail(std::string("cannot start full-screen mode on terminal type ") +
                (term != nullptr ? term : "(none)"));
  }
  set_term(s->screen);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the key decoder reads the bytes as they come
  meta(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  if (has_colors()) start_color();
  s->mode = backend::ChooseColorMode(has_colors(), COLORS, COLOR_PAIRS);
  if (s->mode == ColorMode::kEight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair <= backend::PairCount(s->mode); ++pair) {
    const backend::PairColors c = backend::ColorsOfPair(pair, s->mode);
    init_pair(static_cast<short>(pair), c.fg, c.bg);
  }
  for (int a = 0; a < 256; ++a) {
    const backend::CellLook look = backend::LookOf(static_cast<std::uint8_t>(a), s->mode);
    State::AttrLook& out = s->attr_looks[static_cast<std::size_t>(a)];
    out.attrs = A_NORMAL;
    if (look.bold) out.attrs |= A_BOLD;
    if (look.blink) out.attrs |= A_BLINK;
    if (look.reverse) out.attrs |= A_REVERSE;
    out.pair = look.pair;
    out.blank = look.blank;
  }
  for (int ch = 0; ch < 256; ++ch) {
    const backend::Glyph g = backend::GlyphOf(static_cast<std::uint8_t>(ch), s->utf8);
    s->wide[static_cast<std::size_t>(ch)] = static_cast<wchar_t>(g.wide);
    s->acs[static_cast<std::size_t>(ch)] = s->utf8 ? 0 : AcsOf(g.line);
  }
  s->cursor_shapes = TerminalTakesCursorShapes(term);
  // Keys of a terminal the decoder's tables do not know come from terminfo.
  UseTerminalKeys([](const char* cap) -> const char* {
    const char* str = tigetstr(cap);
    return str == reinterpret_cast<const char*>(-1) ? nullptr : str;
  });

  s->active = true;
  s->InstallSignals();
  s->HandleResize();
  return std::unique_ptr<CursesTerminal>(new CursesTerminal(std::move(s)));
}

backend::ColorMode CursesTerminal::color_mode() const { return s_->mode; }
bool CursesTerminal::utf8() const { return s_->utf8; }

void CursesTerminal::Present(const ScreenModel& model, bool force) {
  if (!force && CoarseNowUs() < next_frame_us_) return;
  State& s = *s_;
  if (!s.active) return;
  s.latest = model;
  s.Flush();
  next_frame_us_ = CoarseNowUs() + kFrameUs;
}

ReadResult CursesTerminal::Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) {
  State& s = *s_;
  if (!s.active) return {0, InputEnd::kHangup};

  const std::int64_t deadline = timeout_us < 0 ? -1 : NowUs() + timeout_us;
  for (;;) {
    if (s.dead) return {0, InputEnd::kHangup};
    if (g_interrupt) {
      g_interrupt = 0;
      return {0, InputEnd::kInterrupt};
    }
    if (g_terminate) {
      g_terminate = 0;
      return {0, InputEnd::kTerminate};
    }
    if (g_hangup) {
      g_hangup = 0;
      return {0, InputEnd::kHangupSig};
    }
    if (g_stop) {
      g_stop = 0;
      Suspend();
    }
    if (g_resize) {
      g_resize = 0;
      s.HandleResize();
    }
    if (g_continued) {
      g_continued = 0;
      s.Repaint();
    }

    pollfd fds[2] = {{s.options.in_fd, POLLIN, 0}, {s.pipe_read, POLLIN, 0}};
    timespec ts{};
    timespec* limit = nullptr;
    if (deadline >= 0) {
      const std::int64_t left = std::max<std::int64_t>(0, deadline - NowUs());
      ts.tv_sec = static_cast<time_t>(left / 1'000'000);
      ts.tv_nsec = static_cast<long>(left % 1'000'000 * 1000);
      limit = &ts;
    }
    const int ready = ppoll(fds, s.pipe_read >= 0 ? 2 : 1, limit, nullptr);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      s.dead = true;
      continue;
    }
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      while (read(s.pipe_read, drain, sizeof drain) > 0) {
      }
    }
    if ((fds[0].revents & POLLIN) != 0) {
      if (cap == 0) return {};
      const ssize_t n = read(s.options.in_fd, buf, cap);
      if (n > 0) return {static_cast<std::size_t>(n), InputEnd::kNone};
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) s.dead = true;
      continue;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      s.dead = true;
      continue;
    }
    if (ready == 0 || (deadline >= 0 && NowUs() >= deadline)) {
      return {};
    }
  }
}

void CursesTerminal::Suspend() {
  State& s = *s_;
  if (!s.active) return;
  s.LeaveCurses();
  // Stop the way a shell job stops, with the default action for the signal.
  struct sigaction dfl{};
  struct sigaction ours{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp, old_mask;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, &old_mask);
  kill(0, SIGTSTP);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  g_stop = 0;
  g_continued = 0;
  // Back: the size may have changed while stopped; this repaints whole.
  s.HandleResize();
}

void CursesTerminal::Shutdown() {
  State& s = *s_;
  if (!s.active) return;
  s.active = false;
  s.LeaveCurses();
  s.RestoreSignals();
  delscreen(s.screen);
  s.screen = nullptr;
}

}  // namespace kelbo
