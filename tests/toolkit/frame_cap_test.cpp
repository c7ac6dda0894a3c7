#include "toolkit/frame_cap.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/fakes.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::FakePlatform;
using testing::RowText;

// The toolkit on the fakes, with another cap when given.
class FrameCapTest : public ::testing::Test {
 protected:
  void Start(std::optional<unsigned> fps = std::nullopt) {
    fp.Start();
    if (fps) SetFramesPerSecond(*fps);
  }
  // One write to the model and the present a busy loop makes after it.
  void WriteAndPresent(int n) {
    PutText(1, 1, 7, 0, "week " + std::to_string(n));
    PresentScreen(false);
  }
  std::string Shown() const { return RowText(fp.terminal.last_presented, 1).substr(0, 10); }
  FakePlatform fp;
};

TEST_F(FrameCapTest, ABurstOfWritesWithinAFrameGoesOutOnce) {
  Start();
  ASSERT_EQ(FramesPerSecond(), 60u);
  // Thirty writes 0.5 ms apart: within one frame of 1/60 s.
  for (int n = 1; n <= 30; ++n) {
    WriteAndPresent(n);
    fp.clock.Advance(500);
  }
  EXPECT_EQ(fp.terminal.presents, 1);
  EXPECT_EQ(Shown(), "week 1    ");
  // The next frame takes the model as it is then.
  fp.clock.Advance(16'667 - 15'000);
  WriteAndPresent(31);
  EXPECT_EQ(fp.terminal.presents, 2);
  EXPECT_EQ(Shown(), "week 31   ");
  EXPECT_EQ(fp.terminal.forced_presents, 0);
}

TEST_F(FrameCapTest, TheCapIsSettableAndZeroSendsEveryPresent) {
  Start(0);
  EXPECT_EQ(FramesPerSecond(), 0u);
  for (int n = 1; n <= 5; ++n) WriteAndPresent(n);
  EXPECT_EQ(fp.terminal.presents, 5);

  Start(10);  // a frame of 100 ms
  const int before = fp.terminal.presents;
  for (const int step_ms : {0, 50, 49, 1, 99, 1}) {
    fp.clock.Advance(step_ms * 1000);
    WriteAndPresent(step_ms);
  }
  // Out at 0, 100 and 200 ms.
  EXPECT_EQ(fp.terminal.presents - before, 3);

  SetFramesPerSecond(5000);
  EXPECT_EQ(FramesPerSecond(), kMaxFramesPerSecond);
}

TEST_F(FrameCapTest, AClockThatGoesBackStartsANewFrame) {
  Start();
  WriteAndPresent(1);
  fp.clock.Advance(-1'000);  // the clock goes back
  WriteAndPresent(2);
  EXPECT_EQ(fp.terminal.presents, 2);
}

// Whatever a busy loop left unshown goes out before the program waits.
TEST_F(FrameCapTest, EveryWaitForAKeyFlushesFirst) {
  struct Wait {
    const char* name;
    std::function<void(FakePlatform&)> wait;
  };
  const Wait waits[] = {
      {"GetKeyCode", [](FakePlatform& p) { p.terminal.Send("x"); GetKeyCode(); }},
      {"ReadKey", [](FakePlatform& p) { p.terminal.Send("x"); ReadKey(); }},
      {"WaitOrKey", [](FakePlatform&) { WaitOrKey(300); }},
      {"Delay", [](FakePlatform&) { Delay(20); }},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.name);
    Start();
    const int presents = fp.terminal.presents;
    WriteAndPresent(1);
    WriteAndPresent(2);  // within the frame: not out
    ASSERT_EQ(fp.terminal.presents - presents, 1);
    fp.terminal.forced_frames.clear();
    w.wait(fp);
    ASSERT_FALSE(fp.terminal.forced_frames.empty());
    EXPECT_EQ(RowText(fp.terminal.forced_frames.front(), 1).substr(0, 10), "week 2    ");
  }
}

}  // namespace
}  // namespace kelbo
