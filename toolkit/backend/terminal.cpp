// The terminal backend: its non-blocking writer, and the class that ties the signals, the reader and the renderer together.
#include "toolkit/backend/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/backend/clock_us.h"
#include "toolkit/backend/terminal_input.h"
#include "toolkit/backend/terminal_render.h"
#include "toolkit/backend/terminal_signals.h"
#include "toolkit/key_decoder.h"

// Only for the capability that names cursor shapes.
#include <curses.h>

namespace kelbo {

namespace {

using backend::SignalFlag;

bool TerminalTakesCursorShapes(const char* term) {
  const char* ss = tigetstr("Ss");
  if (ss != nullptr && ss != reinterpret_cast<const char*>(-1)) return true;
  if (term == nullptr) return false;
  const std::string_view t(term);
  return t.starts_with("xterm") || t.starts_with("tmux") || t.starts_with("foot") ||
         t.starts_with("alacritty") || t.starts_with("kitty");
}

termios RawSettings(termios t) {
  // Every byte as typed: no echo, no line editing, no signal keys, no flow
  // control, Enter as 13. Output processing stays as the terminal had it.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

struct CursesTerminal::State {
  Options options;
  bool active = false;
  bool utf8 = false;
  bool dead = false;  // the terminal hung up: every later read says so at once
  bool modes_sent = false;  // the bytes that enter full-screen mode have gone out
  backend::Renderer renderer;
  std::vector<backend::TerminfoKey> keys;
  termios saved{};
  int in_flags = 0, out_flags = 0;

  backend::TerminalSize size;
  bool fits = true;
  bool need_repaint = true;
  bool unshown = false;  // latest has not been rendered yet
  ScreenModel latest{};  // the last model handed in
  ScreenModel shown{};   // what the rendered bytes show
  // One frame at most waits here; the next is rendered once it has gone.
  std::string pending;
  std::size_t sent = 0;
  // Output may have been cut inside a character (discarded when stuck).
  bool cut = false;

  bool Stuck() const { return sent < pending.size(); }
  // Writes what is pending as the terminal takes it, until deadline_us.
  void WriteUntil(std::int64_t deadline_us);
  void DropPending();
  void Write();
  void Render();
  void HandleResize();
  void EnterModes();
  void LeaveModes();
  InputEnd TakeEnding();
  void Service();
  void Resync();
  void Stop(std::uint32_t since);
};

// As much as the terminal takes now; the rest waits for room.
void CursesTerminal::State::Write() {
  while (sent < pending.size()) {
    const ssize_t n = write(options.out_fd, pending.data() + sent, pending.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The terminal is gone.
    dead = true;
    pending.clear();
    sent = 0;
    return;
  }
  pending.clear();
  sent = 0;
}

void CursesTerminal::State::WriteUntil(std::int64_t deadline_us) {
  for (;;) {
    Write();
    if (!Stuck() || dead) return;
    const std::int64_t left = deadline_us - MonotonicUs();
    if (left <= 0) return;
    pollfd out{options.out_fd, POLLOUT, 0};
    const int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, 1000));
    if (poll(&out, 1, ms) < 0 && errno != EINTR) return;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

// Gives up what has not gone, except the rest of a character cut short: a
// terminal would show the cut one as a stray glyph before the next text.
void CursesTerminal::State::DropPending() {
  std::size_t owed = 0;
  while (sent + owed < pending.size() && owed < 3 &&
         (static_cast<unsigned char>(pending[sent + owed]) & 0xC0) == 0x80)
    ++owed;
  if (sent + owed < pending.size()) cut = true;
  pending = pending.substr(sent, owed);
  sent = 0;
}

// A terminal that got only the start of a character shows a stray glyph
// before the next text: a blank, erased at once by what follows, takes it.
void CursesTerminal::State::Resync() {
  if (!cut) return;
  pending += ' ';
  cut = false;
}

void CursesTerminal::State::Render() {
  if (!fits || Stuck() || dead) return;
  const bool short_screen = size.rows < kScreenRows;
  if (short_screen && latest.spare_row != shown.spare_row) need_repaint = true;
  if (!need_repaint && !unshown) return;
  if (need_repaint) {
    renderer.Repaint(latest, size, pending);
  } else {
    renderer.Changes(latest, shown, size, pending);
  }
  need_repaint = false;
  unshown = false;
  shown = latest;
  Write();
}

void CursesTerminal::State::HandleResize() {
  winsize ws{};
  size = ioctl(options.out_fd, TIOCGWINSZ, &ws) == 0 ? backend::TerminalSize{ws.ws_col, ws.ws_row}
                                                      : backend::DescribedSize();
  // A terminal that reports no size (a serial line, a pseudo-terminal never
  // sized) is of unknown size, not a small one: the entry tells, as in curses.
  if (size.cols == 0 || size.rows == 0) {
    const backend::TerminalSize described = backend::DescribedSize();
    if (size.cols == 0) size.cols = described.cols;
    if (size.rows == 0) size.rows = described.rows;
  }
  fits = backend::ScreenFits(size);
  need_repaint = true;
  if (fits) {
    Render();
    return;
  }
  // The notice replaces whatever was still to go; it begins with a reset of
  // the attributes, which also ends a sequence cut short.
  DropPending();
  Resync();
  renderer.Notice(size, pending);
  Write();
}

void CursesTerminal::State::EnterModes() {
  const termios raw = RawSettings(saved);
  tcsetattr(options.in_fd, TCSANOW, &raw);
  // Writes never wait: the writer keeps what does not go.
  fcntl(options.out_fd, F_SETFL, out_flags | O_NONBLOCK);
  DropPending();
  pending += renderer.Enter();
  modes_sent = true;
  Resync();
  renderer.Forget();
  backend::ArmRestore();
  Write();
}

void CursesTerminal::State::LeaveModes() {
  DropPending();
  Write();
  pending.clear();
  sent = 0;
  // Stuck output goes, perhaps in the middle of a character.
  cut = true;
  backend::RestoreTerminalNow();
}

InputEnd CursesTerminal::State::TakeEnding() {
  if (backend::TakeFlag(SignalFlag::kInterrupt)) return InputEnd::kInterrupt;
  if (backend::TakeFlag(SignalFlag::kTerminate)) return InputEnd::kTerminate;
  if (backend::TakeFlag(SignalFlag::kHangup)) return InputEnd::kHangupSig;
  return InputEnd::kNone;
}

// Acts on the signals that do not end the program.
void CursesTerminal::State::Service() {
  if (backend::TakeFlag(SignalFlag::kStop) && backend::StopStillWanted()) Stop(backend::LastStopMark());
  if (backend::TakeFlag(SignalFlag::kResize)) HandleResize();
  if (backend::TakeFlag(SignalFlag::kContinue)) {
    // Stopped and continued by someone else: the terminal may have been used.
    renderer.Forget();
    HandleResize();
  }
}

void CursesTerminal::State::Stop(std::uint32_t since) {
  if (!active) return;
  LeaveModes();
  backend::StopAsAJob(since);
  EnterModes();
  // The size may have changed while stopped; this repaints whole.
  HandleResize();
}

CursesTerminal::CursesTerminal(std::unique_ptr<State> state) : s_(std::move(state)) {}

// The restore at the end of every way out, with nothing in it that can
// fail, so that a way out cut short by a failure can take it too. After a
// failure the terminal entry stays loaded, as with release_entry off.
void CursesTerminal::PutTerminalBack(bool unload) {
  backend::RestoreTerminalNow();
  backend::RemoveTerminalSignals();
  if (unload) backend::UnloadTerminfo();
}

CursesTerminal::~CursesTerminal() { Shutdown(); }

std::unique_ptr<CursesTerminal> CursesTerminal::Open(const Options& options, std::string* error) {
  auto s = std::make_unique<State>();
  s->options = options;
  auto fail = [&](std::string why) -> std::unique_ptr<CursesTerminal> {
    if (error != nullptr) *error = std::move(why);
    return nullptr;
  };
  if (tcgetattr(options.in_fd, &s->saved) != 0) return fail("cannot read the terminal settings");
  s->in_flags = fcntl(options.in_fd, F_GETFL);
  s->out_flags = fcntl(options.out_fd, F_GETFL);
  if (s->in_flags < 0 || s->out_flags < 0) return fail("cannot read the terminal's file status flags");

  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");  // only the character set matters here
  s->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  const char* term = options.term != nullptr ? options.term : std::getenv("TERM");
  if (!backend::LoadTerminfo(term, options.out_fd)) {
    return fail(std::string("cannot start full-screen mode on terminal type ") +
                (term != nullptr ? term : "(none)"));
  }
  s->renderer.Init(s->utf8, TerminalTakesCursorShapes(term));
  s->keys = backend::TerminfoKeyStrings();
  // Keys of a terminal the decoder's tables do not know come from its entry.
  UseTerminalKeys([](const char* cap) -> const char* {
    const char* str = tigetstr(cap);
    return str == reinterpret_cast<const char*>(-1) ? nullptr : str;
  });

  backend::TerminalRestore restore;
  restore.in_fd = options.in_fd;
  restore.out_fd = options.out_fd;
  restore.settings = s->saved;
  restore.in_flags = s->in_flags;
  restore.out_flags = s->out_flags;
  restore.reset = s->renderer.Leave();
  if (!backend::InstallTerminalSignals(restore)) {
    backend::UnloadTerminfo();
    return fail("cannot make a pipe for the signals");
  }
  s->active = true;
  try {
    s->EnterModes();
    s->HandleResize();
    return std::unique_ptr<CursesTerminal>(new CursesTerminal(std::move(s)));
  } catch (...) {
    // A failure once the terminal has been changed (memory, say): it goes
    // back as a normal exit leaves it before anyone reports the failure.
    // Modes never entered are not reset: a reset can change what it resets.
    if (s && !s->modes_sent) backend::ResetWritten();
    PutTerminalBack(false);
    throw;
  }
}

backend::ColorMode CursesTerminal::color_mode() const { return s_->renderer.color_mode(); }
bool CursesTerminal::utf8() const { return s_->utf8; }
const std::vector<backend::TerminfoKey>& CursesTerminal::key_strings() const { return s_->keys; }

void CursesTerminal::Present(const ScreenModel& model, bool) {
  State& s = *s_;
  if (!s.active) return;
  s.latest = model;
  s.unshown = true;
  // Too small, the notice stays up: the toolkit holds the run (TooSmall).
  s.Service();
  s.Write();
  s.Render();
}

bool CursesTerminal::TooSmall() const { return s_->active && !s_->fits; }

ReadResult CursesTerminal::Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) {
  State& s = *s_;
  if (!s.active) return {0, InputEnd::kHangup};

  const std::int64_t deadline = timeout_us < 0 ? -1 : MonotonicUs() + timeout_us;
  // The notice going up or down ends the read: the toolkit holds the keys
  // while it is up.
  const bool fitted = s.fits;
  for (;;) {
    if (s.dead) return {0, InputEnd::kHangup};
    const InputEnd ending = s.TakeEnding();
    if (ending != InputEnd::kNone) return {0, ending};
    s.Service();
    s.Write();
    s.Render();
    if (s.dead) continue;
    if (s.fits != fitted) return {};

    const backend::Woken w =
        backend::WaitOnTerminal(s.options.in_fd, true, s.options.out_fd, s.Stuck(), deadline);
    if (w.input) {
      bool gone = false;
      const std::size_t n = backend::ReadTerminal(s.options.in_fd, buf, cap, &gone);
      if (n > 0) return {n, InputEnd::kNone};
      if (gone) s.dead = true;
      if (cap == 0) return {};
      continue;
    }
    if (w.hangup) {
      s.dead = true;
      continue;
    }
    if (w.timed_out || (deadline >= 0 && MonotonicUs() >= deadline)) return {};
  }
}

void CursesTerminal::Suspend() { s_->Stop(backend::SignalMark()); }

void CursesTerminal::Leave(std::string_view farewell) {
  State& s = *s_;
  if (!s.active) {
    Terminal::Leave(farewell);
    return;
  }
  // About a second for output held up to come back; a user who pressed the
  // key that ends the program is not kept waiting longer.
  constexpr std::int64_t kLeaveUs = 1'000'000;
  const std::int64_t deadline = MonotonicUs() + kLeaveUs;
  s.active = false;
  try {
    // The frame not yet sent goes; the resets follow whatever is already out.
    s.DropPending();
    s.pending += s.renderer.Leave();
    s.WriteUntil(deadline);
    backend::ResetWritten();
    // The line settings back before the farewell, which the terminal then
    // prints as text (newlines as the terminal had them); the writes still
    // never wait.
    tcsetattr(s.options.in_fd, TCSANOW, &s.saved);
    s.pending.assign(farewell);
    s.sent = 0;
    s.WriteUntil(deadline);
    s.pending.clear();
    s.sent = 0;
  } catch (...) {
    PutTerminalBack(false);
    throw;
  }
  PutTerminalBack(s.options.release_entry);
}

void CursesTerminal::ShutdownAfterFailure() {
  if (!s_->active) return;
  s_->active = false;
  PutTerminalBack(false);
}

void CursesTerminal::Shutdown() {
  State& s = *s_;
  if (!s.active) return;
  s.active = false;
  s.Write();  // the last frame, as far as it goes now
  s.LeaveModes();
  backend::RemoveTerminalSignals();
  if (s.options.release_entry) backend::UnloadTerminfo();
}

}  // namespace kelbo
