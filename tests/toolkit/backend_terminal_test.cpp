// The curses terminal on a pseudo-terminal of the test's own: what it sends,
// what it reads, how signals, a hangup and a resize reach it, and that the
// terminal comes back as it was.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "toolkit/backend/terminal.h"

namespace kelbo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void PutText(ScreenModel& model, int col, int row, std::string_view text, std::uint8_t attr = 0x07) {
  for (char ch : text) model.At(col++, row) = Cell{static_cast<std::uint8_t>(ch), attr};
}

class BackendTerminal : public ::testing::Test {
 protected:
  void TearDown() override {
    terminal_.reset();
    StopReader();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
  }

  // A pseudo-terminal of cols x rows, read from the master side as it comes,
  // and the terminal opened on its slave side.
  void Open(const char* term, const char* locale, int cols = 80, int rows = 25) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    reading_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
    setenv("LC_ALL", locale, 1);
    std::string error;
    terminal_ = CursesTerminal::Open({slave_, slave_, term}, &error);
    ASSERT_TRUE(terminal_) << error;
  }

  void ReadLoop() {
    char buf[4096];
    while (reading_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buf, static_cast<std::size_t>(n));
    }
  }

  void StopReader() {
    reading_ = false;
    if (reader_.joinable()) reader_.join();
  }

  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }
  void ClearOutput() {
    std::lock_guard lock(mutex_);
    output_.clear();
  }
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = 2s) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(5ms);
    }
    return Output().find(text) != std::string::npos;
  }
  // Output has settled: nothing new for a while.
  void WaitQuiet() {
    std::size_t size = Output().size();
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(20ms);
      const std::size_t now = Output().size();
      if (now == size) return;
      size = now;
    }
  }

  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    // The test process does not own the pseudo-terminal, so the kernel sends
    // it no SIGWINCH; it stands in.
    raise(SIGWINCH);
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<CursesTerminal> terminal_;
  std::thread reader_;
  std::atomic<bool> reading_{false};
  std::mutex mutex_;
  std::string output_;
};

TEST_F(BackendTerminal, FullScreenWithMouseThenBackAsItWas) {
  Open("xterm-256color", "C.UTF-8");
  EXPECT_EQ(terminal_->color_mode(), backend::ColorMode::kSixteen);
  EXPECT_TRUE(terminal_->utf8());
  EXPECT_TRUE(WaitForOutput("\x1b[?1049h"));  // the alternate screen
  // Keypad transmit, so the keys come as the entry's key strings say.
  EXPECT_TRUE(WaitForOutput("\x1b[?1h\x1b="));
  const auto& keys = terminal_->key_strings();
  const auto has = [&](std::string_view cap, std::string_view bytes) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const backend::TerminfoKey& k) { return k.cap == cap && k.bytes == bytes; });
  };
  EXPECT_TRUE(has("kf1", "\x1bOP"));
  EXPECT_TRUE(has("kcuu1", "\x1bOA"));
  EXPECT_TRUE(has("kdch1", "\x1b[3~"));
  EXPECT_TRUE(has("kcbt", "\x1b[Z"));
  EXPECT_TRUE(WaitForOutput("\x1b[?1000h\x1b[?1003h\x1b[?1006h"));
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw, no echo";
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u) << "Enter as 13, Ctrl-S as a key";

  terminal_->Shutdown();
  EXPECT_TRUE(WaitForOutput("\x1b[?1006l\x1b[?1003l\x1b[?1000l"));
  EXPECT_TRUE(WaitForOutput("\x1b[?1036l\x1b[?1036r"));
  EXPECT_TRUE(WaitForOutput("\x1b[?1l\x1b>"));
  EXPECT_TRUE(WaitForOutput("\x1b[?1049l"));
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);

  // Twice is harmless; reads after it end at once instead of waiting forever.
  WaitQuiet();
  const std::size_t size = Output().size();
  terminal_->Shutdown();
  terminal_->Present(ScreenModel{}, true);
  std::uint8_t buf[8];
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, -1).end, InputEnd::kHangup);
  WaitQuiet();
  EXPECT_EQ(Output().size(), size);
}

// Writes never wait while the terminal is open; its file status flags are
// put back as they were, also when an earlier program left O_NONBLOCK on.
TEST_F(BackendTerminal, FileStatusFlagsNonBlockingThenAsBefore) {
  for (bool left_on : {false, true}) {
    SCOPED_TRACE(left_on ? "O_NONBLOCK left on" : "blocking");
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    if (left_on) fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
    const int before = fcntl(slave_, F_GETFL);
    reading_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string error;
    terminal_ = CursesTerminal::Open({slave_, slave_, "xterm-256color"}, &error);
    ASSERT_TRUE(terminal_) << error;
    EXPECT_NE(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
    terminal_->Shutdown();
    EXPECT_EQ(fcntl(slave_, F_GETFL), before);
    TearDown();
  }
}

// The size is the terminal's own: not the description's default (24 lines
// for xterm, none for linux), not LINES and COLUMNS.
TEST_F(BackendTerminal, SizeComesFromTheTerminalItself) {
  for (const char* term : {"xterm-256color", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    setenv("LINES", "10", 1);
    setenv("COLUMNS", "20", 1);
    Open(term, "C.UTF-8");
    unsetenv("LINES");
    unsetenv("COLUMNS");
    ScreenModel model;
    PutText(model, 70, 25, "BOTTOM");
    terminal_->Present(model, true);
    EXPECT_TRUE(WaitForOutput("BOTTOM"));
    EXPECT_EQ(Output().find("KELBO needs"), std::string::npos);
    TearDown();
    ClearOutput();
  }
}

TEST_F(BackendTerminal, ReadGivesTheBytesAsTheTerminalSentThem) {
  Open("xterm-256color", "C.UTF-8");
  std::uint8_t buf[64];
  // Nothing there: a look returns at once, a wait returns after its time.
  ReadResult r = terminal_->Read(buf, sizeof buf, 0);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.end, InputEnd::kNone);
  const auto start = Clock::now();
  r = terminal_->Read(buf, sizeof buf, 30'000);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.end, InputEnd::kNone);
  EXPECT_GE(Clock::now() - start, 30ms);

  // Raw bytes: no key translation, no signal characters, no CR to LF.
  const std::string sent = "\x1bOP\x03\x1a\x1c\r\x7f\x13\xc3\xa9\x1b[<0;5;7M";
  ASSERT_EQ(write(master_, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  std::string got;
  const auto until = Clock::now() + 2s;
  while (got.size() < sent.size() && Clock::now() < until) {
    r = terminal_->Read(buf, sizeof buf, 100'000);
    ASSERT_EQ(r.end, InputEnd::kNone);
    got.append(reinterpret_cast<const char*>(buf), r.count);
  }
  EXPECT_EQ(got, sent);
}

TEST_F(BackendTerminal, SignalsEndTheWaitOnce) {
  Open("xterm-256color", "C.UTF-8");
  std::uint8_t buf[8];
  struct Case {
    int sig;
    InputEnd end;
  };
  for (const Case& c : {Case{SIGINT, InputEnd::kInterrupt}, Case{SIGTERM, InputEnd::kTerminate},
                        Case{SIGHUP, InputEnd::kHangupSig}}) {
    SCOPED_TRACE(c.sig);
    // Sent from elsewhere while the wait has no time limit: the wait wakes.
    std::thread sender([sig = c.sig] {
      std::this_thread::sleep_for(50ms);
      kill(getpid(), sig);
    });
    const ReadResult r = terminal_->Read(buf, sizeof buf, -1);
    sender.join();
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.count, 0u);
    // Reported once; the terminal itself is still there.
    EXPECT_EQ(terminal_->Read(buf, sizeof buf, 10'000).end, InputEnd::kNone);
  }
}

TEST_F(BackendTerminal, ClosedTerminalIsAHangupForGood) {
  Open("xterm-256color", "C.UTF-8");
  StopReader();
  close(master_);
  master_ = -1;
  std::uint8_t buf[8];
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, -1).end, InputEnd::kHangup);
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, -1).end, InputEnd::kHangup);
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, 0).end, InputEnd::kHangup);
}

TEST_F(BackendTerminal, PresentSendsWhatChangedAndKeepsUp) {
  Open("xterm-256color", "C.UTF-8");
  ScreenModel model;
  PutText(model, 5, 3, "HELLO");
  model.At(80, 25) = Cell{201, 0x1E};
  terminal_->Present(model, true);
  EXPECT_TRUE(WaitForOutput("HELLO"));
  EXPECT_TRUE(WaitForOutput("\xe2\x95\x94"));  // 201 as its glyph
  WaitQuiet();

  ClearOutput();
  PutText(model, 10, 10, "J");
  terminal_->Present(model, true);
  EXPECT_TRUE(WaitForOutput("J"));
  WaitQuiet();
  EXPECT_EQ(Output().find("HELLO"), std::string::npos) << "unchanged cells are not sent again";

  // Without force the model still gets out within a frame or so.
  PutText(model, 1, 20, "WORLD");
  const auto until = Clock::now() + 2s;
  while (Output().find("WORLD") == std::string::npos && Clock::now() < until) {
    terminal_->Present(model, false);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(Output().find("WORLD"), std::string::npos);
}

// While the notice is up Present shows it and returns, TooSmall says so,
// and Read still reads the keys, for the toolkit to hold; the notice going
// down ends a read, and the screen comes back whole.
TEST_F(BackendTerminal, TooSmallShowsANoticeReadsOnAndTellsWhenItGrows) {
  Open("xterm-256color", "C.UTF-8");
  ScreenModel model;
  PutText(model, 5, 3, "HELLO");
  terminal_->Present(model, true);
  ASSERT_TRUE(WaitForOutput("HELLO"));
  EXPECT_FALSE(terminal_->TooSmall());

  ClearOutput();
  Resize(40, 10);
  PutText(model, 1, 20, "WORLD");
  const auto start = Clock::now();
  terminal_->Present(model, true);
  EXPECT_LT(Clock::now() - start, 200ms) << "Present holds no longer";
  EXPECT_TRUE(terminal_->TooSmall());
  EXPECT_TRUE(WaitForOutput("this one is 40 x 10."));
  EXPECT_TRUE(WaitForOutput("Esc or Ctrl-C: quit"));
  EXPECT_EQ(Output().find("WORLD"), std::string::npos) << "the model waits behind the notice";

  std::uint8_t buf[8];
  ASSERT_EQ(write(master_, "k", 1), 1);
  ReadResult r = terminal_->Read(buf, sizeof buf, 1000);
  for (int i = 0; i < 100 && r.count == 0; ++i) r = terminal_->Read(buf, sizeof buf, 20'000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), r.count), "k");
  // A timed read times out under the notice as anywhere.
  const auto timed = Clock::now();
  r = terminal_->Read(buf, sizeof buf, 100'000);
  EXPECT_EQ(r.count, 0u);
  EXPECT_GE(Clock::now() - timed, 90ms);

  // Grows while a read without a limit waits: the read returns, empty.
  std::thread grower([&] {
    std::this_thread::sleep_for(200ms);
    Resize(100, 30);
  });
  r = terminal_->Read(buf, sizeof buf, -1);
  grower.join();
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.end, InputEnd::kNone);
  EXPECT_FALSE(terminal_->TooSmall());
  // Repainted whole, with what was presented meanwhile.
  EXPECT_TRUE(WaitForOutput("HELLO"));
  EXPECT_TRUE(WaitForOutput("WORLD"));
  Resize(80, 25);
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, 0).end, InputEnd::kNone);
}

// A termination signal under the notice: the read reports it.
TEST_F(BackendTerminal, SignalUnderTheNoticeEndsTheRead) {
  Open("xterm-256color", "C.UTF-8");
  Resize(40, 10);
  std::thread sender([] {
    std::this_thread::sleep_for(100ms);
    kill(getpid(), SIGTERM);
  });
  terminal_->Present(ScreenModel{}, true);
  sender.join();
  std::uint8_t buf[8];
  EXPECT_EQ(terminal_->Read(buf, sizeof buf, -1).end, InputEnd::kTerminate);
}

TEST_F(BackendTerminal, PlainTerminalGetsAsciiLineDrawingAndReverse) {
  Open("vt100", "C");
  EXPECT_EQ(terminal_->color_mode(), backend::ColorMode::kMono);
  EXPECT_FALSE(terminal_->utf8());
  ScreenModel model;
  PutText(model, 1, 1, "AB");
  model.At(3, 1) = Cell{196, 0x07};  // a line
  model.At(4, 1) = Cell{17, 0x70};   // the Enter sign's triangle, black on light grey
  model.At(5, 1) = Cell{217, 0x70};
  model.At(6, 1) = Cell{'x', 0x07};  // after a line-drawing cell: not reversed
  terminal_->Present(model, true);
  EXPECT_TRUE(WaitForOutput("AB"));
  WaitQuiet();
  const std::string out = Output();
  // The line-drawing set (shifted in, on a vt100) for the line and the corner.
  EXPECT_NE(out.find("\x0eq"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("\x0ej"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find(";7m"), std::string::npos) << "reverse for the light background";
  EXPECT_NE(out.find("<"), std::string::npos);
  const std::size_t corner = out.find("\x0ej");
  const std::size_t x = out.find('x', corner);
  ASSERT_NE(x, std::string::npos);
  EXPECT_NE(out.substr(corner, x - corner).find("m"), std::string::npos)
      << "the attributes change back: " << ::testing::PrintToString(out.substr(corner, x - corner));
  EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](char ch) { return (ch & 0x80) != 0; }))
      << "nothing but ASCII on a terminal without UTF-8";
}

TEST_F(BackendTerminal, EightColoursTakeBoldForBrightForegrounds) {
  Open("xterm", "C.UTF-8");
  EXPECT_EQ(terminal_->color_mode(), backend::ColorMode::kEight);
  ScreenModel model;
  PutText(model, 1, 1, "Y", 0x1E);  // yellow on blue
  terminal_->Present(model, true);
  EXPECT_TRUE(WaitForOutput("Y"));
  WaitQuiet();
  const std::string out = Output();
  const std::size_t y = out.rfind('Y');
  const std::string before = out.substr(y > 40 ? y - 40 : 0, std::min<std::size_t>(y, 40));
  EXPECT_NE(before.find("33"), std::string::npos) << "brown as the colour";
  EXPECT_NE(before.find("44"), std::string::npos) << "blue background";
  EXPECT_TRUE(before.find("\x1b[1m") != std::string::npos || before.find(";1m") != std::string::npos ||
              before.find("[1;") != std::string::npos)
      << "bold for the bright foreground";
}

// A crash with the terminal in full-screen mode still leaves it usable.
TEST(BackendTerminalCrash, AbortRestoresTheTerminalThenDies) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(master);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string error;
    auto terminal = CursesTerminal::Open({slave, slave, "xterm-256color"}, &error);
    if (!terminal) _exit(3);
    ScreenModel model;
    terminal->Present(model, true);
    std::abort();
  }
  // Read until the child is gone and its output drained.
  std::string out;
  char buf[4096];
  int status = 0;
  bool ended = false;
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (ended) break;
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT) << "the signal is passed on";
  const std::size_t opened = out.find("\x1b[?1000h");
  const std::size_t reset = out.rfind("\x1b[?1000l");
  ASSERT_NE(opened, std::string::npos);
  ASSERT_NE(reset, std::string::npos);
  EXPECT_GT(reset, opened);
  EXPECT_NE(out.find("\x1b[?1049l", reset), std::string::npos) << "back to the normal screen";
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace kelbo
