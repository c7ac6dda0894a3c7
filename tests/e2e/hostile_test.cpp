// Unfriendly surroundings: no terminal, poor terminals, a closed or resized
// terminal, signals, noise on the input and Ctrl-C at awkward moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

// ---- No terminal, or one the program cannot drive ----

void ExpectOneLineOnStderr(const std::string& err) {
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

TEST(NoTerminal, RefusedWithOneLineAndExit1) {
  struct Case {
    const char* name;
    std::optional<std::string> term;
  };
  for (const Case& c : {Case{"stdin a pipe", "xterm-256color"}, Case{"TERM unset", std::nullopt},
                        Case{"TERM=dumb", "dumb"}}) {
    SCOPED_TRACE(c.name);
    Options o = Kelbo({"r", "n"});
    o.term = c.term;
    PlainResult r = RunPlain(o, "", 10s);
    EXPECT_TRUE(r.status.ExitedWith(1)) << r.status.Describe();
    ExpectOneLineOnStderr(r.err);
    EXPECT_EQ(r.out, "");
  }
}

// On a terminal, the type alone decides; the terminal is left as it was.
TEST(NoTerminal, UnusableTerminalTypeOnARealTerminal) {
  for (std::optional<std::string> term : {std::optional<std::string>(), std::optional<std::string>("dumb")}) {
    SCOPED_TRACE(term.value_or("unset"));
    Options o = Kelbo({"r", "n"});
    o.term = term;
    o.stderr_to_pipe = true;
    PtySession s(o);
    ExitStatus st = s.WaitExit(10s);
    EXPECT_TRUE(st.ExitedWith(1)) << st.Describe();
    ExpectOneLineOnStderr(s.Stderr());
    EXPECT_EQ(s.RestoreProblems(), "");
  }
}

// A replay seed that is no seed: one line naming it and its range, exit 2,
// and not a byte to the terminal.
TEST(NoTerminal, AnInvalidReplaySeedIsRefusedBeforeTheTerminalIsTouched) {
  for (const char* seed : {"abc", "-1", "18446744073709551616", "0x10", "12 34"}) {
    SCOPED_TRACE(seed);
    Options o = Kelbo({"r", "n"});
    o.env.emplace_back("KELBO_SEED", seed);
    o.stderr_to_pipe = true;
    PtySession s(o);
    ExitStatus st = s.WaitExit(10s);
    EXPECT_TRUE(st.ExitedWith(2)) << st.Describe();
    ExpectOneLineOnStderr(s.Stderr());
    EXPECT_NE(s.Stderr().find("KELBO_SEED"), std::string::npos) << s.Stderr();
    EXPECT_NE(s.Stderr().find("0 to 18446744073709551615"), std::string::npos) << s.Stderr();
    EXPECT_NE(s.Stderr().find(seed), std::string::npos) << s.Stderr();
    EXPECT_EQ(s.Output(), "");
  }
  // The largest seed and an empty variable still start a run.
  for (const char* seed : {"18446744073709551615", ""}) {
    SCOPED_TRACE(seed);
    Options o = Kelbo({"r", "n"});
    o.env.emplace_back("KELBO_SEED", seed);
    PtySession s(o);
    EXPECT_TRUE(s.WaitForText(" KELBO ", 10s)) << s.ScreenText();
  }
  // The batch mode ignores it, as before.
  Options o = Kelbo({"runs", "2", "--years", "1", "--seed", "3"});
  o.env.emplace_back("KELBO_SEED", "abc");
  PlainResult r = RunPlain(o, "", 20s);
  EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe() << r.err;
}

// The ways of playing the weeks, as --help lists them: every one, and those
// this processor runs.
struct Ways {
  std::vector<std::string> all, here;
};

std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The names after a lead-in of the help, up to the full stop, over as many
// lines as they are wrapped on.
std::vector<std::string> NamesAfter(const std::string& out, const std::string& lead_in) {
  const std::size_t at = out.find(lead_in);
  if (at == std::string::npos) return {};
  const std::size_t from = at + lead_in.size();
  std::string names;
  for (std::size_t i = from; i < out.size() && out[i] != '.'; ++i) {
    if (out[i] == '\n') {
      while (i + 1 < out.size() && out[i + 1] == ' ') ++i;
      names += ' ';
    } else {
      names += out[i];
    }
  }
  return Split(names, ", ");
}

Ways WaysInTheHelp() {
  const PlainResult help = RunPlain(Kelbo({"--help"}), "", 5s);
  EXPECT_NE(help.out.find("KELBO_WAY=WAY"), std::string::npos) << help.out;
  for (const std::string& line : Split(help.out, "\n")) EXPECT_LE(line.size(), 80u) << line;
  return {NamesAfter(help.out, "The ways: "), NamesAfter(help.out, "This processor runs ")};
}

// A way forced by KELBO_WAY: a name of no way, or of one this processor
// cannot run, is refused with one line and exit code 2, before the terminal
// is touched, by the interactive program and the batch mode alike; each way
// it runs plays the batch that no way forced plays.
TEST(NoTerminal, AForcedWayIsRefusedUnlessThisProcessorRunsIt) {
  const Ways ways = WaysInTheHelp();
  ASSERT_FALSE(ways.all.empty());
  ASSERT_FALSE(ways.here.empty());
  EXPECT_EQ(ways.all.front(), "portable");
  EXPECT_EQ(ways.here.front(), "portable");
  std::vector<std::string> refused = {"sse9", "PORTABLE", "pdep,avx512"};
  // A way this processor cannot run, where there is one.
  for (const std::string& way : ways.all)
    if (std::find(ways.here.begin(), ways.here.end(), way) == ways.here.end()) refused.push_back(way);
  for (const std::string& way : refused) {
    SCOPED_TRACE(way);
    for (const char* mode : {"r", "i"}) {
      Options o = Kelbo({mode, "n"});
      o.env.emplace_back("KELBO_WAY", way);
      o.stderr_to_pipe = true;
      PtySession s(o);
      const ExitStatus st = s.WaitExit(10s);
      EXPECT_TRUE(st.ExitedWith(2)) << mode << ": " << st.Describe();
      ExpectOneLineOnStderr(s.Stderr());
      EXPECT_NE(s.Stderr().find("KELBO_WAY"), std::string::npos) << s.Stderr();
      EXPECT_NE(s.Stderr().find(way), std::string::npos) << s.Stderr();
      EXPECT_EQ(s.Output(), "") << mode;
    }
    Options o = Kelbo({"runs", "2", "--years", "1", "--seed", "3"});
    o.env.emplace_back("KELBO_WAY", way);
    const PlainResult r = RunPlain(o, "", 20s);
    EXPECT_TRUE(r.status.ExitedWith(2)) << r.status.Describe();
    ExpectOneLineOnStderr(r.err);
    EXPECT_NE(r.err.find("KELBO_WAY"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }

  const PlainResult unforced = RunPlain(Kelbo({"runs", "300", "--years", "1", "--seed", "3", "--csv", "-"}), "", 30s);
  ASSERT_TRUE(unforced.status.ExitedWith(0)) << unforced.status.Describe() << unforced.err;
  std::vector<std::string> taken = ways.here;
  taken.emplace_back("");  // empty: as not set
  for (const std::string& way : taken) {
    SCOPED_TRACE(way);
    Options o = Kelbo({"runs", "300", "--years", "1", "--seed", "3", "--csv", "-"});
    o.env.emplace_back("KELBO_WAY", way);
    const PlainResult r = RunPlain(o, "", 30s);
    EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe() << r.err;
    EXPECT_EQ(r.out, unforced.out) << "the same rows";
  }
  Options o = Kelbo({"r", "n"});
  o.env.emplace_back("KELBO_WAY", "portable");
  PtySession s(o);
  EXPECT_TRUE(s.WaitForText(" KELBO ", 10s)) << s.ScreenText();
}

// ---- Poorer terminals: same layout ----

// Compares b's screen with a's: ASCII glyphs must be the same, other glyphs
// some visible stand-in; attributes the same when `colours`.
std::string LayoutDifferences(const PtySession& a, const PtySession& b, bool colours) {
  std::ostringstream diff;
  int n = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (TimeOfDayCell(col, row)) continue;
      TermCell x = a.Cell(col, row), y = b.Cell(col, row);
      bool glyph_ok = x.ch < 0x80 ? x.utf8 == y.utf8 : (y.ch != U' ' && y.ch != U'\ufffd');
      bool attr_ok = !colours || PcAttr(x) == PcAttr(y);
      if ((!glyph_ok || !attr_ok) && ++n <= 15)
        diff << "(" << col << ", " << row << "): '" << x.utf8 << "' " << std::hex << int(PcAttr(x))
             << " vs '" << y.utf8 << "' " << int(PcAttr(y)) << std::dec << "\n";
    }
  }
  return diff.str();
}

TEST(PoorTerminals, SameLayoutWithoutUtf8OrColours) {
  PtySession ref(Kelbo({"r", "n"}, 5));
  StartPaused(ref);
  struct Case {
    const char* name;
    const char* term;
    const char* locale;
    bool colours;
  };
  for (const Case& c : {Case{"LANG=C", "xterm-256color", "C", true},
                        Case{"TERM=xterm (8 colours)", "xterm", "C.UTF-8", true},
                        Case{"TERM=vt100", "vt100", "C.UTF-8", false}}) {
    SCOPED_TRACE(c.name);
    Options o = Kelbo({"r", "n"}, 5);
    o.term = c.term;
    o.locale = c.locale;
    PtySession s(o);
    StartPaused(s);
    if (HasFatalFailure()) return;
    EXPECT_EQ(LayoutDifferences(ref, s, c.colours), "") << s.ScreenText();
    if (std::string(c.locale) == "C") {
      EXPECT_FALSE(std::any_of(s.Output().begin(), s.Output().end(),
                               [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
          << "nothing but ASCII and line drawing goes to a non-UTF-8 terminal";
    }
    // The odds page keeps its layout too.
    for (PtySession* p : {&ref, &s}) {
      p->Send(keys::kF8);
      ASSERT_TRUE(p->WaitSettled([&] { return p->HasText("The Odds Beside The Tallies"); }, 5s))
          << p->ScreenText();
    }
    EXPECT_EQ(LayoutDifferences(ref, s, c.colours), "") << s.ScreenText();
    for (PtySession* p : {&ref, &s}) {
      p->Send(" ");
      ASSERT_TRUE(WaitPausedAt(*p, 1, 5s)) << p->ScreenText();
    }
    s.Send(keys::kEnter);
    EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
    s.Send(keys::kEsc);
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
    EXPECT_EQ(s.RestoreProblems(), "");
  }
}

// ---- The terminal goes away, changes size, or a signal comes ----

TEST(Hangup, ClosedTerminalEndsTheProgramPromptly) {
  struct Case {
    const char* name;
    int f1_presses;  // from paused: 1 Slowest ... 4 Fastest
  };
  for (const Case& c : {Case{"paused", 0}, Case{"slowest", 1}, Case{"fastest", 4}}) {
    SCOPED_TRACE(c.name);
    PtySession s(Kelbo({"r", "n"}, 11));
    StartPaused(s);
    ReachSpeed(s, c.f1_presses);
    if (HasFatalFailure()) return;
    auto closed = std::chrono::steady_clock::now();
    s.CloseMaster();
    ExitStatus st = s.WaitExit(10s);
    EXPECT_FALSE(st.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s) << st.Describe();
  }
}

TEST(Signals, HangupAndTerminateExitWith128PlusTheSignal) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    PtySession s(Kelbo({"r", "n"}));
    StartPaused(s);
    s.Kill(sig);
    ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(128 + sig)) << st.Describe();
    EXPECT_EQ(s.RestoreProblems(), "");
  }
}

// Ctrl-Z under a shell: the terminal is handed back while the program is
// stopped, and once continued it has its screen and its modes again.
TEST(Signals, CtrlZStopsWithTheTerminalBackAndContinuingRepaintsAll) {
  Options o = Kelbo({"r", "n"});
  o.job_control = true;
  PtySession s(o);
  StartPaused(s);
  if (HasFatalFailure()) return;
  const auto before = CellsButTheClock(s);
  const int mouse = s.MouseMode();
  const bool cursor = s.CursorVisible();

  s.Send("\x1a");
  ASSERT_TRUE(s.WaitJobStopped(5s)) << "not stopped by Ctrl-Z\n" << s.ScreenText();
  s.WaitFor([&] { return s.RestoreProblems().empty(); }, 2s);
  EXPECT_EQ(s.RestoreProblems(), "");
  EXPECT_FALSE(s.HasText(kTitle)) << s.ScreenText();

  s.ContinueJob();
  EXPECT_TRUE(s.WaitSettled([&] { return CellsButTheClock(s) == before; }, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), mouse);
  EXPECT_EQ(s.CursorVisible(), cursor);
  unsigned lflag = 0, iflag = 0, oflag = 0;
  ASSERT_TRUE(s.LineSettings(&lflag, &iflag, &oflag));
  EXPECT_EQ(lflag & (ICANON | ECHO), 0u) << "line settings not the program's again";
  s.Send(keys::kEnter);
  EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  s.Send(keys::kEsc);
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
}

TEST(Resize, TooSmallShowsANoticeAndTheWholeScreenComesBack) {
  PtySession s(Kelbo({"r", "n"}));
  StartPaused(s);
  const auto attrs = [&] {
    std::vector<std::uint8_t> out;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) out.push_back(PcAttr(s.Cell(col, row)));
    return out;
  };
  const std::string before = s.ScreenText();
  const std::vector<std::uint8_t> attrs_before = attrs();

  s.Resize(20, 60);
  ASSERT_TRUE(s.WaitFor([&] { return !s.HasText(kTitle) && s.HasText("80"); }, 5s))
      << s.ScreenText();
  s.Resize(25, 80);
  // The repaint may arrive in more than one piece: wait for glyphs and colours.
  EXPECT_TRUE(s.WaitFor(
      [&] { return OnMainScreen(s) && s.ScreenText() == before && attrs() == attrs_before; }, 5s))
      << s.ScreenText();
  EXPECT_EQ(attrs(), attrs_before);
  s.Send(keys::kEnter);
  EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_EQ(s.RestoreProblems(), "");
}

// ---- Noise on the input ----

// Esc, repeated: a dialog or the graph may take the first ones.
ExitStatus EscUntilGone(PtySession& s) {
  ExitStatus st;
  for (int i = 0; i < 8; ++i) {
    s.Send(keys::kEsc);
    st = s.WaitExit(1500ms);
    if (!st.timed_out) break;
  }
  return st;
}

// The program's key queue drops a flood beyond its few dozen keys, so the
// first part goes in small bites that it can act on one by one, and the rest
// as a flood that only the key decoder sees whole.
void ExpectNoiseSurvived(PtySession& s, const std::string& noise) {
  constexpr std::size_t kPaced = 4000, kBite = 40;
  for (std::size_t at = 0; at < std::min(kPaced, noise.size()) && !s.ChildGone(); at += kBite) {
    s.Send(std::string_view(noise).substr(at, kBite));
    s.WaitQuiet(10ms, 2s);
  }
  if (noise.size() > kPaced) s.Send(std::string_view(noise).substr(kPaced));
  s.WaitQuiet(500ms, 60s);
  ExitStatus st = s.WaitExit(0ms);
  if (st.timed_out) {
    st = EscUntilGone(s);
  } else {
    // The only way out that noise can take: the jackpot and a key after it.
    EXPECT_NE(s.Output().find("GAME OVER!"), std::string::npos) << st.Describe();
  }
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe() << "\n" << s.ScreenText();
  EXPECT_EQ(s.RestoreProblems(), "");
}

TEST(Noise, MainLoopTakesRandomBytes) {
  PtySession s(Kelbo({"r", "n"}, 3));
  StartPaused(s);
  std::string csi_junk = "\x1b[999;999;999H", mouse = keys::MousePress(0, 200, 3),
              release = keys::MouseRelease(2, 1, 1), wheel = keys::MousePress(64, 40, 13);
  ExpectNoiseSurvived(
      s, NoiseBytes(100'000, 20240601,
                    {keys::kF2, keys::kF3, keys::kF4, keys::kF7, keys::kF9, keys::kF10, keys::kF11,
                     keys::kUp, keys::kDown, keys::kLeft, keys::kRight, keys::kHome, keys::kEnd,
                     keys::kIns, keys::kDel, keys::kPgUp, keys::kPgDn, keys::kBackTab, keys::kAltD,
                     keys::kEnter, keys::kTab, keys::kBackspace, csi_junk, mouse, release, wheel}));
}

TEST(Noise, EntryFormTakesRandomBytes) {
  PtySession s(Kelbo({"i", "n"}, 4));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(s.WaitForTextAt(4, 25, kFormStatus, 5s));
  std::string mouse = keys::MousePress(0, 9, 10), right = keys::MousePress(2, 9, 10),
              move = keys::MouseMove(70, 2);
  ExpectNoiseSurvived(
      s, NoiseBytes(100'000, 777,
                    {keys::kTab, keys::kEnter, keys::kUp, keys::kDown, keys::kLeft, keys::kRight,
                     keys::kHome, keys::kEnd, keys::kIns, keys::kDel, keys::kBackspace, keys::kAltD,
                     keys::kF1, keys::kF4, mouse, right, move, "12", "49", "50", "$F", "-3"}));
}

// ---- Ctrl-C wherever the program waits ----

TEST(CtrlC, EndsWith255AndRestoresEverywhere) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(PtySession&)> reach;
    bool before_main_screen = false;
  };
  auto fastest = [](PtySession& s) {
    StartPaused(s);
    ReachSpeed(s, 4);
  };
  const Case cases[] = {
      {"banner", {"r", "n"}, [](PtySession& s) { ASSERT_TRUE(s.WaitForText(" KELBO ", 10s)); },
       true},
      {"tune",
       {"r"},
       [](PtySession& s) {
         ASSERT_TRUE(s.WaitForText(" KELBO ", 10s));
         s.Send(" ");
         s.WaitQuiet(300ms, 1s);  // the 3.3 s tune has begun
       },
       true},
      {"entry form",
       {"i", "n"},
       [](PtySession& s) {
         ASSERT_TRUE(PassBanner(s));
         ASSERT_TRUE(s.WaitForTextAt(4, 25, kFormStatus, 5s));
         s.Send("1");
       }},
      {"graph",
       {"r", "n"},
       [](PtySession& s) {
         StartPaused(s);
         s.Send(keys::kF7);
         ASSERT_TRUE(s.WaitForTextAt(16, 23, "123456789", 5s));
       }},
      {"fastest", {"r", "n"}, fastest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(Kelbo(c.args, 9));
    c.reach(s);
    if (HasFatalFailure()) return;
    s.Send(keys::kCtrlC);
    ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.ExitedWith(255)) << st.Describe();
    EXPECT_EQ(s.RestoreProblems(), "");
    if (c.before_main_screen) {
      EXPECT_EQ(s.Output().find("Revealer"), std::string::npos) << "ended before the main screen";
    }
  }
}

}  // namespace
}  // namespace kelbo::e2e
