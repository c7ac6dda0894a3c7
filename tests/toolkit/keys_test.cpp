/*
 * Checks how scan codes become key codes, and how the toolkit turns terminal bytes, mouse reports
 * and signals into keys, pauses and program exit. Apart from the scan-code table, the tests script
 * input on a fake platform with Send and SendAfter, then call the toolkit's free functions and
 * compare the keys and the fake clock's time. Those functions act on the platform started last, so
 * a test that loops over cases starts a new fake for each. Delays in a script count from the entry
 * before, and times are in microseconds unless a name or argument says milliseconds.
 */
#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "tests/support/fakes.h"
#include "tests/toolkit/key_test_support.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;
using testing::KeyName;

// ---- The scan-code rule ----

TEST(ScanCodeToKeyCodeTest, RangesAndBoundaries) {
  // The cases sit on both sides of the range edges. Up to 127 a kept scan code gains 128, so 25
  // gives 153 and 127 gives 255; from 128 to 140 it gains 6, so 128 gives 134 and 140 gives 146.
  struct Case {
    int scan;
    int want;  // -1: dropped
  } cases[] = {
      {0, -1},    {1, -1},    {14, -1},   {15, 143},  {25, 153},  {26, -1},   {29, -1},
      {30, 158},  {32, 160},  {38, 166},  {39, -1},   {43, -1},   {44, 172},  {50, 178},
      {51, -1},   {58, -1},   {59, 187},  {68, 196},  {69, -1},   {70, -1},   {71, 199},
      {73, 201},  {74, -1},   {75, 203},  {76, -1},   {77, 205},  {78, -1},   {79, 207},
      {83, 211},  {127, 255}, {128, 134}, {133, 139}, {140, 146}, {141, -1},  {255, -1},
  };
  for (const Case& c : cases) {
    auto got = ScanCodeToKeyCode(static_cast<std::uint8_t>(c.scan));
    if (c.want < 0) {
      // The message is evaluated only on failure, so got is dereferenced only when it holds a
      // value.
      EXPECT_FALSE(got.has_value()) << "scan " << c.scan << " gave " << KeyName(*got);
    } else {
      // ASSERT, not EXPECT, because the next line dereferences got.
      ASSERT_TRUE(got.has_value()) << "scan " << c.scan;
      EXPECT_EQ(*got, c.want) << "scan " << c.scan << " gave " << KeyName(*got);
    }
  }
}

// ---- The input layer on the fakes ----

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before Start, which is when the delay is taken from the environment.
    unsetenv("ESCDELAY");  // the default window, whatever the shell has
    fp.Start();
  }
  // The Esc window in microseconds.
  static std::int64_t Window() { return std::int64_t{kDefaultEscDelayMs} * 1000; }
  std::int64_t Now() const { return fp.clock.now_us; }
  // The code of GetKeyCode, named.
  std::string Next() { return KeyName(GetKeyCode()); }
  FakePlatform fp;
};

TEST_F(InputTest, KeysArriveInOrderAsKeyCodes) {
  // The byte 0x7f is expected as Backspace, the same code as 8.
  fp.terminal.Send(std::string(seq::kF1) + "a" + std::string(seq::kAltD) + "\x7f");
  fp.terminal.Send(seq::kEnter);
  EXPECT_EQ(Next(), KeyName(key::kF1));
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_EQ(Next(), KeyName(key::kAltD));
  EXPECT_EQ(Next(), KeyName(key::kBackspace));
  EXPECT_EQ(Next(), KeyName(key::kEnter));
}

TEST_F(InputTest, DroppedScanCodesAreSkipped) {
  // Ctrl+Up, Alt+Down and Alt+Up (rxvt's form) make no code: the next key is read.
  fp.terminal.Send("\x1b[1;5A");
  fp.terminal.SendAfter(50'000, "\x1b[1;3B");
  fp.terminal.SendAfter(50'000, "\x1b\x1b[A");
  fp.terminal.SendAfter(50'000, "k");
  // The three dropped keys take up 150 ms, so a single call has to keep waiting through them
  // instead of returning a placeholder.
  EXPECT_EQ(Next(), KeyName('k'));
}

TEST_F(InputTest, GetKeyCodeShowsTheScreenBeforeWaiting) {
  PutText(1, 1, 7, 0, "shown");
  fp.terminal.SendAfter(10'000, "a");
  // Counted after the text is drawn, so the increase can come only from GetKeyCode.
  const int forced = fp.terminal.forced_presents;
  GetKeyCode();
  EXPECT_GT(fp.terminal.forced_presents, forced);
  EXPECT_EQ(testing::RowText(fp.terminal.last_presented, 1).substr(0, 5), "shown");
}

TEST_F(InputTest, LoneEscIsTheEscKeyAfterAPause) {
  fp.terminal.Send("\x1b");
  // Arrives 25 ms after the latest time allowed for the Esc below, so the bytes cannot be joined
  // to it and come out as two plain characters.
  fp.terminal.SendAfter(Window() + 50'000, "[A");  // too late to be a sequence
  const std::int64_t start = Now();
  EXPECT_EQ(Next(), KeyName(key::kEsc));
  EXPECT_GE(Now() - start, Window());
  EXPECT_LT(Now() - start, Window() + 25'000);
  EXPECT_EQ(Next(), KeyName('['));
  EXPECT_EQ(Next(), KeyName('A'));
  // Just inside the window the same bytes are one key.
  fp.terminal.Send("\x1b");
  fp.terminal.SendAfter(Window() - 1'000, "[A");
  EXPECT_EQ(Next(), KeyName(key::kUp));
}

TEST_F(InputTest, EscWindowComesFromEscdelay) {
  // Only plain decimal digits count: a sign, a leading space or a trailing unit gives the default,
  // as do null and empty text. A leading zero does not mean octal, so "0400" is 400, and a number
  // too large is cut to kMaxEscDelayMs.
  struct Case {
    const char* text;
    unsigned want;
  } cases[] = {
      {nullptr, kDefaultEscDelayMs}, {"", kDefaultEscDelayMs},   {"300", 300},
      {"0", 0},                      {"25", 25},                 {"0400", 400},
      {"abc", kDefaultEscDelayMs},   {"-5", kDefaultEscDelayMs}, {"12ms", kDefaultEscDelayMs},
      {" 50", kDefaultEscDelayMs},   {"99999999999999", kMaxEscDelayMs},
  };
  for (const Case& c : cases) EXPECT_EQ(EscDelayFromText(c.text), c.want) << (c.text ? c.text : "(unset)");
  EXPECT_GE(kDefaultEscDelayMs, 100u);

  for (const auto& [text, ms] : {std::pair{"400", 400}, std::pair{"0", 0}}) {
    setenv("ESCDELAY", text, 1);
    FakePlatform p;
    p.Start();
    // Cleared straight after Start: EscDelayMs must still report the value that was set when the
    // platform started.
    unsetenv("ESCDELAY");
    EXPECT_EQ(EscDelayMs(), static_cast<unsigned>(ms));
    p.terminal.Send("\x1b");
    const std::int64_t start = p.clock.now_us;
    EXPECT_EQ(KeyName(GetKeyCode()), KeyName(key::kEsc)) << text;
    EXPECT_GE(p.clock.now_us - start, std::int64_t{ms} * 1000) << text;
    // The 25 ms on top is tolerance. With a delay of 0 the Esc must still arrive within it.
    EXPECT_LT(p.clock.now_us - start, std::int64_t{ms} * 1000 + 25'000) << text;
  }
}

TEST_F(InputTest, SequencesSplitAcrossReadsAreJoined) {
  // Five keys cut at awkward places: ESC [1;5D, ESC OP, ESC O1;2P, a mouse press, and ESC [15~.
  fp.terminal.Send("\x1b[");
  fp.terminal.SendAfter(5'000, "1;");
  fp.terminal.SendAfter(5'000, "5D");
  fp.terminal.SendAfter(1'000, "\x1bO");
  fp.terminal.SendAfter(10'000, "P");
  fp.terminal.SendAfter(1'000, "\x1bO1;");
  fp.terminal.SendAfter(1'000, "2P");
  fp.terminal.SendAfter(1'000, "\x1b[<0;5");
  fp.terminal.SendAfter(2'000, ";5M");
  // Each part just inside the window after the one before.
  fp.terminal.SendAfter(1'000, "\x1b");
  // The three gaps add up to nearly three windows, so the window has to restart with each part;
  // measured from the Esc alone it would run out before the "~".
  fp.terminal.SendAfter(Window() - 1'000, "[");
  fp.terminal.SendAfter(Window() - 1'000, "15");
  fp.terminal.SendAfter(Window() - 1'000, "~");
  EXPECT_EQ(Next(), KeyName(243));  // Ctrl+Left
  EXPECT_EQ(Next(), KeyName(key::kF1));
  EXPECT_EQ(Next(), KeyName(212));  // Shift+F1
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
  EXPECT_EQ(Next(), KeyName(key::kF5));
}

TEST_F(InputTest, TypedCharactersOutsideAsciiMakeNoKeyAndCtrlLettersTheirByte) {
  // á é ä à Å ╗: once taken for Alt-D, the mouse, Shift-Tab and F1.
  fp.terminal.Send("\xc3\xa1\xc3\xa9\xc3\xa4\xc3\xa0\xc3\x85\xe2\x95\x97");
  fp.terminal.SendAfter(1'000, "\x01\x04\x1c");
  EXPECT_EQ(Next(), KeyName(1));
  EXPECT_EQ(Next(), KeyName(4));
  EXPECT_EQ(Next(), KeyName(28));
}

TEST_F(InputTest, MouseButtonsAndWheel) {
  // A want of 'z' means the mouse bytes give no code: the call passes over them and returns the z
  // sent 1 ms later. Left and right pressed in the same batch cancel each other.
  struct Case {
    const char* what;
    std::string bytes;
    int want;
  } cases[] = {
      {"left", seq::MousePress(0, 40, 13), key::kMouseLeftButton},
      {"right", seq::MousePress(2, 40, 13), key::kMouseRightButton},
      {"both together give nothing", seq::MousePress(0, 40, 13) + seq::MousePress(2, 40, 13), 'z'},
      {"release alone gives nothing", seq::MouseRelease(0, 40, 13), 'z'},
      {"middle gives nothing", seq::MousePress(1, 40, 13), 'z'},
      {"wheel up", seq::MousePress(64, 40, 13), key::kMouseUp},
      {"wheel down", seq::MousePress(65, 40, 13), key::kMouseDown},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    p.terminal.Send(c.bytes);
    p.terminal.SendAfter(1'000, "z");
    EXPECT_EQ(KeyName(GetKeyCode()), KeyName(static_cast<std::uint8_t>(c.want))) << c.what;
  }
}

TEST_F(InputTest, ButtonCodeWaitsAndDropsRepeatsOfThatButton) {
  fp.terminal.Send(seq::MousePress(0, 40, 13));
  // The second left press comes at 50 ms and the right press at 100 ms, both inside the 200 ms
  // that GetKeyCode spends before it returns the first button.
  fp.terminal.SendAfter(50'000, seq::MouseRelease(0, 40, 13) + seq::MousePress(0, 40, 13));
  fp.terminal.SendAfter(50'000, seq::MousePress(2, 40, 13));
  fp.terminal.SendAfter(200'000, "z");
  const std::int64_t start = Now();
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
  EXPECT_EQ(Now() - start, 200'000);
  // The bounce of the left button is gone; the right press is kept.
  EXPECT_EQ(Next(), KeyName(key::kMouseRightButton));
  EXPECT_EQ(Next(), KeyName('z'));
}

// Movement starts at column 40, row 13, and needs two cells along one axis; one cell on both axes,
// as in 39,14, is not enough. For 45,20 the pointer moves 5 columns and 7 rows, yet the sideways
// code wins.
TEST_F(InputTest, PointerMovementOfTwoCellsMakesACode) {
  struct Case {
    int col, row;
    int want;
  } cases[] = {
      {41, 13, 'z'}, {39, 14, 'z'}, {41, 12, 'z'},         // one cell: nothing
      {40, 15, key::kMouseDown}, {40, 11, key::kMouseUp},
      {42, 13, key::kMouseRight}, {38, 13, key::kMouseLeft},
      {45, 20, key::kMouseRight},  // a sideways code replaces an up or down one
      {30, 2, key::kMouseLeft},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    p.terminal.Send(seq::MouseMove(40, 13));
    p.terminal.SendAfter(1'000, seq::MouseMove(c.col, c.row));
    p.terminal.SendAfter(1'000, "z");
    EXPECT_EQ(KeyName(GetKeyCode()), KeyName(static_cast<std::uint8_t>(c.want)))
        << c.col << "," << c.row;
  }
}

TEST_F(InputTest, MovementIsMeasuredFromWhereTheLastCodeWasMade) {
  fp.terminal.Send(seq::MouseMove(40, 13));
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 14));
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 15));  // two rows from the start
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 16));  // one row from the code
  fp.terminal.SendAfter(1'000, "z");
  EXPECT_EQ(Next(), KeyName(key::kMouseDown));
  EXPECT_EQ(Next(), KeyName('z'));

  // Movement between two reads of a key does not count: each GetKeyCode
  // starts from where the pointer is.
  fp.terminal.Send(seq::MouseMove(10, 2));
  // Lets the move arrive while KeyWaiting polls, outside GetKeyCode. The pointer has jumped 30
  // columns, but the next call must return y and no mouse code.
  fp.clock.Advance(5'000);
  EXPECT_FALSE(KeyWaiting());
  fp.terminal.SendAfter(1'000, "y");
  EXPECT_EQ(Next(), KeyName('y'));
}

TEST_F(InputTest, MovementReplacesAButtonOfTheSamePollAndThePressWaits) {
  fp.terminal.Send(seq::MouseMove(40, 13));
  // Move and press arrive together. The three-row move is reported first and the press must
  // survive for the next call.
  fp.terminal.SendAfter(1'000, seq::MouseMove(40, 16) + seq::MousePress(0, 40, 16));
  EXPECT_EQ(Next(), KeyName(key::kMouseDown));
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
}

TEST_F(InputTest, AClickDoesNotMoveThePointer) {
  // Without motion reports the click's cell is far from the rest cell.
  fp.terminal.Send(seq::MousePress(0, 3, 3));
  // A movement code would take the place of the button here, so getting the button shows that the
  // click was not measured as movement.
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
}

TEST_F(InputTest, KeyWaitingIgnoresTheMouse) {
  fp.terminal.Send(seq::MousePress(0, 40, 13));
  // Gives the press time to arrive, so the first KeyWaiting is false because a press is no key and
  // not because nothing was sent.
  fp.clock.Advance(2'000);
  EXPECT_FALSE(KeyWaiting());
  fp.terminal.Send("a");
  EXPECT_TRUE(KeyWaiting());
  // The press was kept for GetKeyCode.
  EXPECT_EQ(Next(), KeyName(key::kMouseLeftButton));
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(InputTest, ReadKeyLeavesOutTheMouse) {
  fp.terminal.Send(seq::MousePress(0, 40, 13) + seq::MouseMove(40, 13));
  fp.terminal.SendAfter(1'000, seq::MouseMove(70, 24));
  fp.terminal.SendAfter(1'000, std::string(seq::kF10));
  EXPECT_EQ(KeyName(ReadKey()), KeyName(key::kF10));
  fp.terminal.Send("r");
  // The press sent first must not turn up here: ReadKey discards mouse actions, where KeyWaiting
  // keeps them for GetKeyCode.
  EXPECT_EQ(Next(), KeyName('r'));
}

TEST_F(InputTest, WaitOrKeyPausesWholeStepsLessOne) {
  // The pause is the whole 100 ms steps in ms, less one, and never below zero: 199 holds one step
  // and gives 0, 200 gives 100 ms, and 6500 holds 65 steps and gives 64, or 6.4 s.
  struct Case {
    std::int16_t ms;
    std::int64_t want_us;
  } cases[] = {{150, 0}, {199, 0}, {0, 0}, {-500, 0}, {200, 100'000},
               {1000, 900'000}, {6500, 6'400'000}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.Start();
    const std::int64_t start = p.clock.now_us;
    WaitOrKey(c.ms);
    EXPECT_EQ(p.clock.now_us - start, c.want_us) << c.ms;
  }
}

TEST_F(InputTest, WaitOrKeyEndsOnAKeyAndConsumesIt) {
  fp.terminal.SendAfter(250'000, "q");
  fp.terminal.SendAfter(1'000'000, "z");
  const std::int64_t start = Now();
  WaitOrKey(6500);
  EXPECT_GE(Now() - start, 250'000);
  // The return may lag the key by up to 50 ms. The next key is z because q was used up by the
  // wait.
  EXPECT_LE(Now() - start, 300'000);
  EXPECT_EQ(Next(), KeyName('z'));
}

TEST_F(InputTest, DelayKeepsTypedKeysQueued) {
  fp.terminal.SendAfter(100'000, "ab");
  const std::int64_t start = Now();
  Delay(500);
  // The keys come at 100 ms but must not shorten the delay, and afterwards they are still there in
  // order.
  EXPECT_EQ(Now() - start, 500'000);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(Next(), KeyName('a'));
  EXPECT_EQ(Next(), KeyName('b'));
}

TEST_F(InputTest, WaitForKeyUntilStopsAtTheDeadlineOrAKey) {
  std::int64_t start = Now();
  // The deadline is an absolute clock time, not a duration. Without a key the call returns exactly
  // then; with one it returns at once and leaves the key to be read.
  EXPECT_FALSE(WaitForKeyUntil(start + 300'000));
  EXPECT_EQ(Now() - start, 300'000);
  fp.terminal.SendAfter(40'000, "k");
  start = Now();
  EXPECT_TRUE(WaitForKeyUntil(start + 300'000));
  EXPECT_EQ(Now() - start, 40'000);
  EXPECT_EQ(Next(), KeyName('k'));
  // A mouse action is not a key.
  fp.terminal.SendAfter(10'000, seq::MousePress(0, 40, 13));
  start = Now();
  EXPECT_FALSE(WaitForKeyUntil(start + 100'000));
  EXPECT_EQ(Now() - start, 100'000);
}

TEST_F(InputTest, FlushKeysDropsTypeAheadAndMouse) {
  fp.terminal.Send("abc" + seq::MousePress(0, 40, 13));
  fp.clock.Advance(2'000);
  EXPECT_TRUE(KeyWaiting());
  // Sent after KeyWaiting has already taken in the earlier input, so FlushKeys has to drop both
  // what is queued and what is still at the terminal.
  fp.terminal.Send("def");
  FlushKeys();
  EXPECT_FALSE(KeyWaiting());
  fp.terminal.Send("g");
  EXPECT_EQ(Next(), KeyName('g'));
}

TEST_F(InputTest, SoundGoesToTheSpeakerAndToleratesNone) {
  Sound(440);
  fp.clock.Advance(30'000);
  NoSound();
  ASSERT_EQ(fp.speaker.Tones().size(), 1u);
  EXPECT_EQ(fp.speaker.Tones()[0].hz, 440u);
  EXPECT_EQ(fp.speaker.Tones()[0].ms, 30);
  Platform p = fp.platform();
  // With no speaker, the two calls below have only to return without crashing.
  p.speaker = nullptr;
  InitToolkit(p);
  Sound(440);
  NoSound();
}

TEST_F(InputTest, CtrlCAndSignalsEndTheProgram) {
  // InputEnd::kNone marks the case that types Ctrl-C instead of ending the input. Hangup and
  // SIGTERM exit with 128 plus the signal number, 129 and 143, while SIGINT shares 255 with
  // Ctrl-C.
  struct Case {
    const char* what;
    InputEnd end;
    int code;
  } cases[] = {
      {"Ctrl-C", InputEnd::kNone, 255},          {"hangup", InputEnd::kHangup, 129},
      {"SIGINT", InputEnd::kInterrupt, 255},     {"SIGTERM", InputEnd::kTerminate, 143},
      {"SIGHUP", InputEnd::kHangupSig, 129},
  };
  for (const Case& c : cases) {
    for (int via_key_waiting = 0; via_key_waiting < 2; ++via_key_waiting) {
      FakePlatform p;
      p.Start();
      p.terminal.Send("a");
      if (c.end == InputEnd::kNone) {
        p.terminal.SendAfter(1'000, seq::kCtrlC);
      } else {
        // The empty entry carries only the 1 ms delay, so the end comes after the "a".
        p.terminal.SendAfter(1'000, "");
        p.terminal.SendEnd(c.end);
      }
      // Stays -1 when nothing is thrown, which matches no case and so fails.
      int code = -1;
      try {
        if (via_key_waiting) {
          // KeyWaiting does not wait, so the loop moves the clock itself, 1 ms at a time. The
          // unread "a" must not hold back the exit.
          for (int i = 0; i < 100; ++i) {
            p.clock.Advance(1'000);
            KeyWaiting();
          }
        } else {
          // The first call returns the "a", and a later one must throw.
          for (int i = 0; i < 3; ++i) GetKeyCode();
        }
      } catch (const ProgramExit& e) {
        code = e.code;
      }
      EXPECT_EQ(code, c.code) << c.what << (via_key_waiting ? " in KeyWaiting" : " in GetKeyCode");
    }
  }
  // Ctrl-C also ends a Delay.
  fp.Start();
  fp.terminal.SendAfter(10'000, seq::kCtrlC);
  EXPECT_THROW(Delay(1000), ProgramExit);
}

TEST_F(InputTest, CtrlZSuspendsAndTheKeysGoOn) {
  // Two literals, because "\x1ab" would be read as one hex escape.
  fp.terminal.Send("\x1a" "b");
  EXPECT_EQ(Next(), KeyName('b'));
  EXPECT_EQ(fp.terminal.suspends, 1);
}

TEST_F(InputTest, FloodOfRandomBytesStaysBoundedAndLaterKeysWork) {
  // A fixed seed gives the same bytes on every run.
  std::mt19937 rng(7);
  std::string flood(100'000, '\0');
  for (char& c : flood) {
    c = static_cast<char>(rng() & 0xFF);
    if (c == '\x03') c = 'x';  // Ctrl-C would end the test
  }
  fp.terminal.Send(flood);
  Delay(100);
  // The delay must read the whole flood, even though only a limited number of keys may stay
  // queued.
  EXPECT_TRUE(fp.terminal.ScriptDone());
  int queued = 0;
  // The cap of 1000 ends the loop if the queue never empties; the check below allows at most 64.
  while (KeyWaiting() && queued < 1000) {
    ReadKey();
    ++queued;
  }
  EXPECT_LE(queued, 64);
  // Clears what the flood left behind, so that the F2 below is the next key read.
  FlushKeys();
  fp.terminal.SendAfter(100'000, "\x1bOQ");
  EXPECT_EQ(KeyName(ReadKey()), KeyName(key::kF2));
}

}  // namespace
}  // namespace kelbo
