// The terminal at its edges: output that does not go, absurd window sizes,
// signals that end the program, stop and continue storms, the modes set at
// start, and the default window of 80 x 24.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Empty when the line settings are the cooked ones the terminal had before.
std::string CookedProblems(const PtySession& s) {
  unsigned l = 0, i = 0, o = 0;
  if (!s.LineSettings(&l, &i, &o)) return "line settings unreadable";
  std::string out;
  if (!(l & ICANON)) out += "not canonical; ";
  if (!(l & ECHO)) out += "no echo; ";
  if (!(l & ISIG)) out += "no signal keys; ";
  if (!(i & ICRNL)) out += "CR not mapped; ";
  if (!(o & OPOST)) out += "no output processing; ";
  return out;
}

// ---- Output that does not go ----

enum class Block { kXoff, kUnreadMaster, kNonBlockingXoff };

// Makes the program write more than the terminal takes: repaints after
// resizes, while nobody reads, until its writes stop being taken.
std::uint64_t FillUntilStuck(PtySession& s) {
  std::uint64_t last = 0;
  int still = 0;
  for (int i = 0; i < 400 && still < 5; ++i) {
    s.Resize(25, 80 + (i % 2));
    std::this_thread::sleep_for(20ms);
    const std::uint64_t now = s.Stats().written;
    // A signal's byte on the program's own self-pipe counts as written too.
    still = now - last < 64 ? still + 1 : 0;
    last = now;
  }
  EXPECT_GE(still, 5) << "the program's writes never stopped";
  return last;
}

TEST(BlockedOutput, EndingSignalsAndCtrlCStillEndTheProgramWithinASecond) {
  struct BlockCase {
    const char* name;
    Block block;
  };
  struct Ending {
    const char* name;
    int sig;  // 0: Ctrl-C typed
    int code;
  };
  const BlockCase blocks[] = {{"XOFF", Block::kXoff},
                              {"unread master filled up", Block::kUnreadMaster},
                              {"O_NONBLOCK left on, XOFF", Block::kNonBlockingXoff}};
  const Ending endings[] = {
      {"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 255}, {"SIGHUP", SIGHUP, 129}, {"Ctrl-C", 0, 255}};
  for (const BlockCase& b : blocks) {
    for (const Ending& e : endings) {
      SCOPED_TRACE(std::string(b.name) + ", " + e.name);
      Options o = Kelbo({"r", "n"});
      o.nonblocking_terminal = b.block == Block::kNonBlockingXoff;
      PtySession s(o);
      StartPaused(s);
      if (HasFatalFailure()) return;
      if (b.block != Block::kUnreadMaster) s.StopOutput();
      const std::uint64_t written = FillUntilStuck(s);

      // Blocked, paused: it costs nothing.
      const ProcessStats before = s.Stats();
      std::this_thread::sleep_for(1s);
      const ProcessStats blocked = s.Stats();
      const double cpu = blocked.cpu_seconds - before.cpu_seconds;
      EXPECT_LT(cpu, 0.05) << "CPU while blocked";

      const auto sent = Clock::now();
      if (e.sig != 0) {
        s.Kill(e.sig);
      } else {
        s.Send(keys::kCtrlC);
      }
      const ExitStatus st = s.WaitExit(5s, /*read_output=*/false);
      const double ms = MsSince(sent);
      EXPECT_TRUE(st.ExitedWith(e.code)) << st.Describe();
      EXPECT_LT(ms, 1000.0);
      EXPECT_EQ(CookedProblems(s), "");
      std::printf("[ measured ] %s, %s: stuck after %llu bytes; exit %d after %.0f ms, %.1f %% CPU blocked, "
                  "peak %.1f MiB\n",
                  b.name, e.name, static_cast<unsigned long long>(written), st.code, ms, cpu * 100.0,
                  static_cast<double>(blocked.peak_resident_kib) / 1024.0);
      s.ResumeOutput();
    }
  }
}

// ---- Window sizes ----

TEST(WindowSizes, AnySizeIsOnlyASize) {
  struct Size {
    int cols, rows;
  };
  // The same program's own peak at 80x25 is the baseline: a screen of the
  // window's size would add megabytes (gigabytes at 65535 x 65535), while the
  // binary's size (larger under the sanitizers) is no concern of this test.
  long baseline_kib = 0;
  {
    PtySession s(Kelbo({"r", "n"}));
    StartPaused(s);
    if (HasFatalFailure()) return;
    const ProcessStats st = s.Stats();
    ASSERT_TRUE(st.ok);
    baseline_kib = st.peak_resident_kib;
    s.Send(keys::kEsc);
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  }
  for (const Size& z : {Size{1000, 1000}, Size{32767, 1}, Size{32768, 100}, Size{100, 32768},
                        Size{65535, 65535}, Size{0, 0}}) {
    SCOPED_TRACE(std::to_string(z.cols) + " x " + std::to_string(z.rows));
    PtySession s(Kelbo({"r", "n"}));
    StartPaused(s);
    if (HasFatalFailure()) return;
    const auto cells = CellsButTheClock(s);
    const auto resized = Clock::now();
    s.Resize(z.rows, z.cols);
    s.WaitQuiet(300ms, 3s);
    const double settle_ms = MsSince(resized);
    EXPECT_TRUE(s.WaitExit(0ms).timed_out) << "the program is gone";
    const ProcessStats st = s.Stats();
    ASSERT_TRUE(st.ok);
    EXPECT_LT(st.peak_resident_kib, baseline_kib + 8 * 1024) << "baseline " << baseline_kib << " KiB";
    if (z.cols >= 80 && z.rows >= 24) {
      EXPECT_TRUE(OnMainScreen(s)) << "at the top left\n" << s.ScreenText();
    }
    s.Resize(25, 80);
    EXPECT_TRUE(s.WaitSettled([&] { return CellsButTheClock(s) == cells; }, 5s)) << s.ScreenText();
    const auto esc = Clock::now();
    s.Send(keys::kEsc);
    const ExitStatus end = s.WaitExit(5s);
    const double exit_ms = MsSince(esc);
    EXPECT_TRUE(end.ExitedWith(0)) << end.Describe();
    EXPECT_EQ(s.RestoreProblems(), "");
    std::printf("[ measured ] %d x %d: settled in %.0f ms, peak %.1f MiB, exit on Esc after %.0f ms\n", z.cols,
                z.rows, settle_ms, static_cast<double>(st.peak_resident_kib) / 1024.0, exit_ms);
  }
}

// ---- Signals that end the program ----

TEST(EndingSignals, EachRestoresTheTerminalFirst) {
  struct Case {
    int sig;
    int code;  // an exit code, or 0: dies of the signal itself
  };
  std::vector<Case> cases = {{SIGINT, 255},  {SIGTERM, 143},  {SIGHUP, 129},   {SIGQUIT, 0},   {SIGPIPE, 0},
                             {SIGUSR1, 0},   {SIGUSR2, 0},    {SIGALRM, 0},    {SIGXCPU, 0},   {SIGXFSZ, 0},
                             {SIGVTALRM, 0}, {SIGPROF, 0},    {SIGILL, 0},     {SIGTRAP, 0},   {SIGSYS, 0},
                             {SIGSTKFLT, 0}, {SIGPWR, 0},     {SIGIO, 0},      {SIGABRT, 0},   {SIGSEGV, 0},
                             {SIGBUS, 0},    {SIGFPE, 0},     {SIGRTMIN, 0},   {SIGRTMAX, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " (" + std::to_string(c.sig) + ")");
    PtySession s(Kelbo({"r", "n"}));
    ASSERT_TRUE(s.WaitForText(" KELBO ", 10s));
    s.WaitQuiet(50ms, 1s);
    s.Kill(c.sig);
    const ExitStatus st = s.WaitExit(5s);
    if (c.code != 0) {
      EXPECT_TRUE(st.ExitedWith(c.code)) << st.Describe();
    } else {
#if defined(__SANITIZE_ADDRESS__)
      // The sanitizer takes the faults over and reports them with an exit code.
      const bool sanitizer_fault = c.sig == SIGSEGV || c.sig == SIGBUS || c.sig == SIGFPE;
      if (sanitizer_fault) {
        EXPECT_TRUE(st.exited && st.code != 0) << st.Describe();
      } else {
        EXPECT_TRUE(st.signaled && st.signal == c.sig) << st.Describe();
      }
#else
      EXPECT_TRUE(st.signaled && st.signal == c.sig) << st.Describe();
#endif
    }
    EXPECT_EQ(s.RestoreProblems(), "");
  }
}

// ---- Stop and continue ----

TEST(JobControl, StormsOfStopsAndContinuesLeaveItRunning) {
  Options o = Kelbo({"r", "n"});
  o.job_control = true;
  PtySession s(o);
  StartPaused(s);
  if (HasFatalFailure()) return;
  for (int storm = 0; storm < 5; ++storm) {
    SCOPED_TRACE(storm);
    for (int i = 0; i < 20 + storm * 10; ++i) {
      s.Kill(SIGTSTP);
      if (i % 3 == storm % 3) s.Kill(SIGTSTP);
      s.ContinueJob();
      if (i % 4 == 0) s.Pump(1ms);
    }
    EXPECT_FALSE(s.WaitJobStopped(500ms)) << "stopped after the last SIGCONT";
    if (s.JobStopped()) s.ContinueJob();
    s.Send(keys::kEnter);
    EXPECT_TRUE(WaitPausedAt(s, 2 + storm, 5s)) << s.ScreenText();
  }
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_EQ(s.RestoreProblems(), "");
}

// ---- What goes out at start and at the end ----

TEST(StartUpBytes, AltSendsEscapeAndKeypadTransmitOnThenOff) {
  PtySession s(Kelbo({"r", "n"}));
  StartPaused(s);
  if (HasFatalFailure()) return;
  const std::string start = s.Output();
  EXPECT_EQ(start.find("\x1b[?1034h"), std::string::npos) << "8-bit meta mode";
  const std::size_t esc_on = start.find("\x1b[?1036s\x1b[?1036h");
  const std::size_t keypad_on = start.find("\x1b[?1h\x1b=");  // smkx of xterm-256color
  EXPECT_NE(esc_on, std::string::npos) << "metaSendsEscape";
  EXPECT_NE(keypad_on, std::string::npos) << "keypad transmit";
  EXPECT_TRUE(s.CursorKeysApplication());
  // Alt+1 as xterm then sends it, Esc first: F1.
  s.Send("\x1b" "1");
  EXPECT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, " Slowest ", 5s)) << s.ScreenText();
  s.Send(keys::kF2);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  const std::string all = s.Output();
  EXPECT_EQ(all.find("\x1b[?1034h"), std::string::npos);
  EXPECT_NE(all.find("\x1b[?1036l\x1b[?1036r", esc_on), std::string::npos)
      << "metaSendsEscape off, then as it was, at exit";
  EXPECT_NE(all.find("\x1b[?1l\x1b>", keypad_on), std::string::npos) << "keypad transmit off at exit";
  EXPECT_EQ(s.RestoreProblems(), "");
}

// ---- The default window ----

// Differences between a screen at 80 x 25 and the same screen on a terminal
// of 24 rows, which goes without model row `spare`; columns past 80 blank.
std::string ShortViewDifferences(const PtySession& full, const PtySession& view, int spare) {
  std::ostringstream diff;
  int n = 0;
  for (int row = 1; row <= 25; ++row) {
    if (row == spare) continue;
    const int vrow = row < spare ? row : row - 1;
    for (int col = 1; col <= 80; ++col) {
      if (TimeOfDayCell(col, row)) continue;
      const TermCell a = full.Cell(col, row), b = view.Cell(col, vrow);
      if ((a.utf8 != b.utf8 || PcAttr(a) != PcAttr(b)) && ++n <= 10)
        diff << "(" << col << ", " << row << "): '" << a.utf8 << "' vs '" << b.utf8 << "'\n";
    }
    for (int col = 81; col <= view.cols(); ++col)
      if (view.Cell(col, vrow).utf8 != " " && ++n <= 10) diff << "(" << col << ", " << vrow << ") not blank\n";
  }
  return diff.str();
}

TEST(DefaultWindow, EveryScreenShowsAllItsTextAt80x24And100x24) {
  struct Screen {
    const char* name;
    std::vector<std::string> args;
    int spare;  // the model row a 24-row terminal goes without
    // Brings the session to the screen; `last` is its last row.
    std::function<bool(PtySession&, int last)> reach;
  };
  auto form = [](PtySession& s, int last) {
    return PassBanner(s) && s.WaitSettled([&] { return s.TextAt(4, last, kFormStatus); }, 5s);
  };
  const Screen screens[] = {
      {"main screen", {"r", "n"}, 24,
       [](PtySession& s, int) { return PassBanner(s) && WaitPausedAt(s, 1, 5s); }},
      {"entry form", {"i", "n"}, 24, form},
      {"warning box", {"i", "n"}, 24,
       [&](PtySession& s, int last) {
         if (!form(s, last)) return false;
         s.Send(keys::kEnter);
         return s.WaitSettled([&] { return s.HasText("Press A Key"); }, 5s);
       }},
      {"graph", {"r", "n"}, 25,
       [](PtySession& s, int) {
         if (!PassBanner(s) || !WaitPausedAt(s, 1, 5s)) return false;
         s.Send(keys::kF7);
         return s.WaitSettled([&] { return s.TextAt(16, 23, "123456789"); }, 5s);
       }},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    PtySession full(Kelbo(screen.args, 7));
    ASSERT_TRUE(screen.reach(full, 25)) << full.ScreenText();
    for (int cols : {80, 100}) {
      SCOPED_TRACE(cols);
      Options o = Kelbo(screen.args, 7);
      o.rows = 24;
      o.cols = cols;
      PtySession view(o);
      ASSERT_TRUE(screen.reach(view, 24)) << view.ScreenText();
      EXPECT_FALSE(view.HasText("KELBO needs")) << view.ScreenText();
      EXPECT_EQ(ShortViewDifferences(full, view, screen.spare), "") << view.ScreenText();
      // Esc quits from each (the warning box takes a first one).
      ExitStatus st;
      for (int i = 0; i < 3 && !st.exited; ++i) {
        view.Send(keys::kEsc);
        st = view.WaitExit(1500ms);
      }
      EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
      EXPECT_EQ(view.RestoreProblems(), "");
    }
  }
}

// Smaller than 80 x 24, the notice holds the run: no week is drawn, keys wait.
TEST(DefaultWindow, TooSmallHoldsTheRunAndTheDefaultSizeResumesIt) {
  // Well over the weeks the fastest speed runs before the notice holds it.
  Options o = Kelbo({"r", "n"}, kLateJackpotSeed);
  o.rows = 24;
  PtySession s(o);
  StartPaused(s);
  ReachSpeed(s, 4);
  if (HasFatalFailure()) return;
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitFor([&] { return s.HasText("80 x 24") && !OnMainScreen(s); }, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.HasText("70 x 20")) << s.ScreenText();
  s.Send(keys::kF2);  // waits until the screen shows again
  const ProcessStats before = s.Stats();
  s.WaitQuiet(1s, 2s);
  const ProcessStats held = s.Stats();
  EXPECT_LT(held.cpu_seconds - before.cpu_seconds, 0.05) << "weeks went on behind the notice";
  s.Resize(24, 80);
  ASSERT_TRUE(s.WaitFor([&] { return OnMainScreen(s); }, 5s)) << s.ScreenText();
  // The pause, held back till now, takes: the run stops after two more weeks.
  EXPECT_TRUE(s.WaitSettled([&] { return s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused "); }, 5s))
      << s.ScreenText();
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_EQ(s.RestoreProblems(), "");
}

}  // namespace
}  // namespace kelbo::e2e
