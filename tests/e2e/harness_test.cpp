// The harness itself, against small shell commands whose effect is known.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

namespace kelbo::e2e {
namespace {

// The script passes through two readers: C++ turns `\\033` into `\033`, and the shell's printf
// turns that into the Esc byte.
Options Shell(std::string script) {
  Options o;
  o.program = "/bin/sh";
  o.args = {"-c", std::move(script)};
  return o;
}

TEST(Harness, ReadsGlyphsColoursAndAttributesBack) {
  // Blue bold A, bright blue B, yellow on blue C, blinking red D, a shade, default E.
  PtySession s(Shell(
      "printf '\\033[1;34mA\\033[0m\\033[94mB\\033[33;44mC\\033[0;5;31mD\\033[0m\\342\\226\\222E'"));
  // E is printed last, so once it shows, the cells before it are final and can be read.
  ASSERT_TRUE(s.WaitForText("E", 5s)) << s.ScreenText();
  struct Case {
    int col;
    const char* glyph;
    // -1 stands for the terminal's default colour, which PcAttr counts as 7 on 0: a plain E gives
    // 0x07.
    int fg, bg;
    bool bold, blink;
    std::uint8_t pc_attr;
  };
  // pc_attr holds the background in the high nibble and the foreground in the low one, so C is 1
  // and 6, 0x16. Blinking sets the top bit: red 4 becomes 0x84. A and B differ in fg and bold yet
  // share 0x09.
  const Case cases[] = {
      {1, "A", 4, -1, true, false, 0x09},   // bold lifts blue (PC 1) to light blue
      {2, "B", 12, -1, false, false, 0x09},
      {3, "C", 3, 4, false, false, 0x16},   // ANSI yellow is PC brown (6), ANSI blue PC blue (1)
      {4, "D", 1, -1, false, true, 0x84},
      {5, "\u2592", -1, -1, false, false, 0x07},
      {6, "E", -1, -1, false, false, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    TermCell cell = s.Cell(c.col, 1);
    EXPECT_EQ(cell.utf8, c.glyph);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.blink, c.blink);
    EXPECT_EQ(PcAttr(cell), c.pc_attr);
  }
  EXPECT_EQ(s.Cell(7, 1).utf8, " ");  // never written
  EXPECT_TRUE(s.TextAt(6, 1, "E"));
  // Six glyphs from column 1 leave the cursor on 7; the shade is three bytes but one column.
  EXPECT_EQ(s.CursorCol(), 7);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

TEST(Harness, PcColourNumbersSwapRedAndBlue) {
  // Red is bit 1 in ANSI and bit 4 on the PC, blue the reverse; green (2) and bright (8) stay put.
  // So 3, red plus green, becomes 4 + 2 = 6, and 11 becomes 14.
  const int ansi_to_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int a = 0; a < 16; ++a) EXPECT_EQ(PcFromAnsi(a), ansi_to_pc[a]) << a;
  EXPECT_EQ(PcFromAnsi(16), -1);
}

TEST(Harness, TellsWhetherTheTerminalWasRestored) {
  // Full-screen mode entered and left properly.
  {
    PtySession s(Shell(
        "stty raw -echo; printf '\\033[?1049h\\033[?1h\\033[?25l\\033[?1000hon'; read x;"
        " printf '\\033[?1000l\\033[?25h\\033[?1l\\033[?1049l'; stty sane"));
    ASSERT_TRUE(s.WaitForText("on", 5s));
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.CursorVisible());
    EXPECT_NE(s.MouseMode(), 0);
    EXPECT_TRUE(s.CursorKeysApplication());
    unsigned l = 0, i = 0, o = 0;
    ASSERT_TRUE(s.LineSettings(&l, &i, &o));
    // Raw mode no longer turns a carriage return into a newline, so `read` would go on waiting
    // after "\r".
    s.Send("\n");
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
    EXPECT_EQ(s.RestoreProblems(), "");
    EXPECT_FALSE(s.HasText("on")) << "the normal screen shows again";
  }
  // Left in full-screen mode: every leftover is named.
  {
    // No `read` and no clean-up here: the script exits with all its modes still on. The last two
    // names looked for below come from stty, the others from the escape sequences.
    PtySession s(Shell("stty raw -echo; printf '\\033[?1049h\\033[?1h\\033[?25l\\033[?1000hon'"));
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
    std::string problems = s.RestoreProblems();
    for (const char* want : {"alternate screen", "mouse", "cursor hidden", "application mode",
                             "canonical", "echo"})
      EXPECT_NE(problems.find(want), std::string::npos) << want << " in: " << problems;
  }
}

TEST(Harness, SendsKeysAsATerminalDoes) {
  // The keys sent below add up to exactly 16 bytes: 3 + 5 + 3 + 1 + 1 + 3. With fewer, dd would
  // keep waiting. Raw mode also lets Ctrl-C arrive as byte 03 instead of a signal, and Enter as
  // 0d.
  PtySession s(Shell("stty raw -echo; printf ready; dd bs=1 count=16 2>/dev/null | od -An -tx1"));
  ASSERT_TRUE(s.WaitForText("ready", 5s));
  s.Send(keys::kF1);
  s.Send(keys::kF10);
  s.Send(keys::kUp);
  s.Send(keys::kEnter);
  s.Send(keys::kCtrlC);
  s.Send(keys::MousePress(0, 3, 4).substr(0, 3));  // ESC [ <
  ASSERT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_NE(s.Output().find("1b 4f 50 1b 5b 32 31 7e 1b 5b 41 0d 03 1b 5b 3c"), std::string::npos)
      << s.Output();
  EXPECT_EQ(keys::MousePress(0, 3, 4), "\x1b[<0;3;4M");
}

TEST(Harness, ExitCodesSignalsAndHangup) {
  {
    PtySession s(Shell("exit 3"));
    EXPECT_TRUE(s.WaitExit(5s).ExitedWith(3));
  }
  {
    PtySession s(Shell("printf up; sleep 30"));
    ASSERT_TRUE(s.WaitForText("up", 5s));
    // A wait that runs out leaves the child alive, so it can still be signalled and waited for
    // again.
    EXPECT_TRUE(s.WaitExit(50ms).timed_out);
    s.Kill(SIGTERM);
    ExitStatus st = s.WaitExit(5s);
    EXPECT_TRUE(st.signaled && st.signal == SIGTERM) << st.Describe();
  }
  {
    // Closing the terminal hangs the child up.
    PtySession s(Shell("printf up; sleep 30"));
    ASSERT_TRUE(s.WaitForText("up", 5s));
    s.CloseMaster();
    ExitStatus st = s.WaitExit(2s);
    EXPECT_TRUE(st.signaled && st.signal == SIGHUP) << st.Describe();
  }
  {
    // A wait for text gives up as soon as the child is gone.
    PtySession s(Shell("printf bye"));
    auto start = std::chrono::steady_clock::now();
    // The 20 s limit is far above the 5 s allowed below, so only an early return can pass.
    EXPECT_FALSE(s.WaitForText("never", 20s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
}

TEST(Harness, ResizeReachesBothSides) {
  PtySession s(Shell("stty size; read x; stty size"));
  ASSERT_TRUE(s.WaitForText("25 80", 5s));
  // The resize has to come before the Return that releases `read`, or the second `stty size` could
  // still print the old size. Both give rows first, then columns.
  s.Resize(20, 60);
  EXPECT_EQ(s.rows(), 20);
  EXPECT_EQ(s.cols(), 60);
  // The terminal is not raw here, so "\r" reaches `read` as a newline.
  s.Send("\r");
  EXPECT_TRUE(s.WaitForText("20 60", 5s)) << s.ScreenText();
}

TEST(Harness, ChildEnvironment) {
  // Set in the test's own environment, before the session starts, to show what the child does not
  // inherit: LINES and ESCDELAY must vanish, and KELBO_SEED must give way to the 42 in `env`.
  setenv("LINES", "10", 1);
  setenv("KELBO_SEED", "1", 1);
  setenv("ESCDELAY", "5", 1);
  // `${LINES-none}` prints "none" only when the variable is unset; an empty one would print
  // nothing. The grep counts the lines holding "null" in the ALSA configuration, hence the "1" on
  // row 2.
  Options o = Shell("echo \"[$TERM|$LANG|$LC_ALL|${LINES-none}|${COLUMNS-none}|$KELBO_SEED|$X|${ESCDELAY-none}]\";"
                    " grep -c null \"$ALSA_CONFIG_PATH\"");
  o.env = {{"KELBO_SEED", "42"}, {"X", "y"}};
  PtySession s(o);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_TRUE(s.HasText("[xterm-256color|C.UTF-8|C.UTF-8|none|none|42|y|none]")) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(1, 2, "1"));

  Options bare = Shell("echo \"[${TERM-none}|${LANG-none}]\"");
  bare.term.reset();
  bare.locale.reset();
  PtySession b(bare);
  EXPECT_TRUE(b.WaitForText("[none|none]", 5s)) << b.ScreenText();
  // The environment belongs to the whole process, so later tests would see these values too.
  unsetenv("LINES");
  unsetenv("KELBO_SEED");
  unsetenv("ESCDELAY");
}

TEST(Harness, KeepsEveryByteUpToTheExit) {
  PtySession s(Shell("head -c 200000 /dev/zero | tr '\\0' x; printf END"));
  EXPECT_TRUE(s.WaitExit(10s).ExitedWith(0));
  // 200000 x's plus END. The screen holds only 2000 cells, so the byte count is what shows that
  // nothing was lost.
  EXPECT_EQ(s.BytesRead(), 200003u);
  EXPECT_TRUE(s.HasText("END"));
}

TEST(Harness, StandardErrorApartAndPlainRuns) {
  Options o = Shell("echo out; echo err >&2; exit 2");
  o.stderr_to_pipe = true;
  PtySession s(o);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(2));
  // A pipe does no terminal output processing, so the newline arrives without a carriage return.
  EXPECT_EQ(s.Stderr(), "err\n");
  EXPECT_TRUE(s.HasText("out"));
  EXPECT_FALSE(s.HasText("err"));

  // cat ends only when its input is closed after "abc", so reaching exit 4 shows that it was. No
  // "tty" in the output means standard input is not a terminal.
  PlainResult r = RunPlain(Shell("[ -t 0 ] && echo tty; cat; echo oops >&2; exit 4"), "abc", 5s);
  EXPECT_TRUE(r.status.ExitedWith(4)) << r.status.Describe();
  EXPECT_EQ(r.out, "abc");
  EXPECT_EQ(r.err, "oops\n");

  PlainResult slow = RunPlain(Shell("sleep 10"), "", 200ms);
  EXPECT_TRUE(slow.status.timed_out);
}

TEST(Harness, RepeatsAreSpelledOutBeforeTheEmulatorSeesThem) {
  struct Case {
    std::vector<std::string> chunks;
    std::string want;
  };
  // `ESC [ n b` repeats the last character n more times: one a plus 77 makes 78. The last two
  // cases must pass unchanged; in the final one, the b's are title text.
  const Case cases[] = {
      {{"Xa\x1b[77bY"}, "X" + std::string(78, 'a') + "Y"},
      {{"Xa\x1b[7", "7bY"}, "X" + std::string(78, 'a') + "Y"},  // split sequence
      {{"\xe2\x96", "\x92\x1b[2b"}, "\u2592\u2592\u2592"},    // split character
      {{"\x1b(0a\x1b[b\x1b(B"}, "\x1b(0aa\x1b(B"},                // default count 1
      {{"\x1b[2;1H\x1b[?25l\x1b[1;5b"}, "\x1b[2;1H\x1b[?25l\x1b[1;5b"},
      {{"\x1b]0;ab\x07x\x1b]2;b\x1b\\"}, "\x1b]0;ab\x07x\x1b]2;b\x1b\\"},
  };
  for (const Case& c : cases) {
    // One expander serves all chunks of a case, as it must remember a sequence or character cut
    // between them; a new one per case keeps that state from leaking.
    RepeatExpander e;
    std::string got;
    for (const std::string& chunk : c.chunks) got += e.Filter(chunk);
    EXPECT_EQ(got, c.want);
  }
  // Through the emulator: the last column is reached, nothing wraps.
  PtySession s(Shell("printf 'Xa\\033[77bY'"));
  ASSERT_TRUE(s.WaitExit(5s).ExitedWith(0));
  // X in column 1 and 78 a's in 2 to 79 put Y in column 80.
  EXPECT_TRUE(s.TextAt(80, 1, "Y")) << s.ScreenText();
  EXPECT_EQ(s.BytesRead(), 8u) << "the raw bytes are kept as they came";
}

TEST(Harness, NoiseKeepsOutTheBytesThatEndAProgram) {
  std::string noise = NoiseBytes(100'000, 7, {keys::kF2, keys::kUp});
  // The noise may stop short of the requested size, but by fewer than 20 bytes.
  EXPECT_EQ(noise.size() <= 100'000u && noise.size() > 99'980u, true);
  // Ctrl-C, Ctrl-Z and Ctrl-\, which a terminal can turn into signals.
  for (char c : {'\x03', '\x1a', '\x1c'}) EXPECT_EQ(noise.find(c), std::string::npos);
  // Esc only ever starts one of the given sequences.
  for (std::size_t p = noise.find('\x1b'); p != std::string::npos; p = noise.find('\x1b', p + 1)) {
    std::string_view rest = std::string_view(noise).substr(p);
    ASSERT_TRUE(rest.starts_with(keys::kF2) || rest.starts_with(keys::kUp)) << p;
  }
  // The same size, seed and sequences give the same bytes, so a failing noise run can be repeated.
  EXPECT_EQ(NoiseBytes(1000, 7, {}), NoiseBytes(1000, 7, {}));
  EXPECT_NE(NoiseBytes(1000, 7, {}), NoiseBytes(1000, 8, {}));
}

}  // namespace
}  // namespace kelbo::e2e
