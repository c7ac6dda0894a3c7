// Keys as a slow link delivers them, split at every byte, and a lone Esc that quits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Sends bytes one at a time, reading the program's output for gap between them.
void SendByteByByte(PtySession& s, std::string_view bytes, Ms gap = 50ms) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      const auto until = Clock::now() + gap;
      while (Clock::now() < until) {
        s.Pump(std::chrono::duration_cast<Ms>(until - Clock::now()) + 1ms);
      }
    }
    s.Send(bytes.substr(i, 1));
  }
}

// Esc, and the time until the program has exited with code 0.
Ms QuitWithEsc(PtySession& s) {
  const auto start = Clock::now();
  s.Send(keys::kEsc);
  const ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
  const Ms took = std::chrono::duration_cast<Ms>(Clock::now() - start);
  ::testing::Test::RecordProperty("esc_to_exit_ms", static_cast<int>(took.count()));
  return took;
}

bool SpeedShows(PtySession& s, std::string_view label) {
  return s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, label, 10s);
}

TEST(SplitKeys, MainScreenKeysArriveWholeAndEscQuits) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();

  SendByteByByte(s, keys::kF1);  // ESC O P
  ASSERT_TRUE(SpeedShows(s, " Slowest ")) << s.RowText(at::kSpeedRow);
  SendByteByByte(s, "\x1b[12~");  // F2 as rxvt sends it
  ASSERT_TRUE(SpeedShows(s, " Paused ")) << s.RowText(at::kSpeedRow);
  s.WaitQuiet(300ms, 5s);
  const int games = std::stoi(GamesShown(s));

  SendByteByByte(s, keys::kF7);  // ESC [ 1 8 ~
  const std::string tens = "1234567891111111111222222222233333333334444444444";
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(16, 23, tens); }, 5s)) << s.ScreenText();
  s.Send(" ");  // back, and one week more
  ASSERT_TRUE(WaitPausedAt(s, games + 1, 5s)) << s.ScreenText();

  SendByteByByte(s, "\x1b" "1");  // Alt+1 stands for F1
  ASSERT_TRUE(SpeedShows(s, " Slowest ")) << s.RowText(at::kSpeedRow);
  SendByteByByte(s, "\x1b\x1b[[B");  // Alt+F2 on the Linux console: no code, nothing happens
  SendByteByByte(s, "\x1b[1;2Q");    // Shift+F2: not F2 either
  s.WaitQuiet(300ms, 2s);
  EXPECT_TRUE(s.TextAt(at::kSpeedCol, at::kSpeedRow, " Slowest ")) << s.RowText(at::kSpeedRow);
  SendByteByByte(s, keys::kF2);
  ASSERT_TRUE(SpeedShows(s, " Paused ")) << s.RowText(at::kSpeedRow);

  EXPECT_LT(QuitWithEsc(s), 1000ms);
}

TEST(SplitKeys, FieldEditorKeysArriveWholeAndTypedUtf8IsNoKey) {
  PtySession s(Kelbo({"i", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s)) << s.RowText(25);
  auto field = [&](std::string_view text) {
    return s.WaitSettled([&] { return s.TextAt(9, 10, text); }, 5s);
  };

  s.Send("12");
  ASSERT_TRUE(field("12")) << s.RowText(10);
  SendByteByByte(s, "\x1bOH");  // Home in keypad transmit mode
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorCol() == 9; }, 5s));
  SendByteByByte(s, keys::kDel);  // ESC [ 3 ~
  ASSERT_TRUE(field("2\u00b7")) << s.RowText(10);
  SendByteByByte(s, "\x1b[P");  // st's Del with the keypad in numeric mode
  ASSERT_TRUE(field("\u00b7\u00b7")) << s.RowText(10);
  s.Send("34");
  ASSERT_TRUE(field("34")) << s.RowText(10);
  SendByteByByte(s, keys::kAltD);  // ESC d empties the field
  ASSERT_TRUE(field("\u00b7\u00b7")) << s.RowText(10);

  // é was once the mouse moving left; now it is no key at all.
  s.Send("7");
  ASSERT_TRUE(field("7\u00b7")) << s.RowText(10);
  SendByteByByte(s, "\xc3\xa9");
  s.Send("8");
  ASSERT_TRUE(field("78")) << s.RowText(10);

  EXPECT_LT(QuitWithEsc(s), 1000ms);
}

}  // namespace
}  // namespace kelbo::e2e
