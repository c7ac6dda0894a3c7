#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/fakes.h"
#include "toolkit/field.h"
#include "toolkit/frame_cap.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::FakePlatform;

// Leaves something in every toolkit module: a saved screen, a written model
// with another cursor, queued keys, other field settings and the last exit key.
void Disturb(FakePlatform& fp) {
  PutText(1, 1, 14, 1, "left over");
  SaveScreen(3);
  GotoXY(40, 12);
  SetCursorShape(kCursorHidden);
  fp.terminal.Send("ab");
  ASSERT_TRUE(KeyWaiting());
  FieldFillChar = '_';
  FieldFg = 4;
  FieldErrorBeep = false;
  FieldExitKeys.reset();
  LastExitKey = key::kEsc;
  SetFramesPerSecond(0);
}

void ExpectFresh() {
  for (const Cell& c : Screen().cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(GetCursorShape(), kCursorUnderline);
  const ScreenModel before = Screen();
  RestoreScreen(3);  // emptied: restores nothing
  EXPECT_EQ(Screen().cells, before.cells);
  EXPECT_EQ(FieldFillChar, 250);
  EXPECT_EQ(FieldFg, 0);
  EXPECT_EQ(FieldBg, 7);
  EXPECT_TRUE(FieldErrorBeep);
  EXPECT_TRUE(FieldExitKeys.test(key::kEnter));
  EXPECT_TRUE(FieldExitKeys.test(key::kMouseLeftButton));
  EXPECT_EQ(FieldExitKeys.count(), 2u);
  EXPECT_EQ(LastExitKey, 0);
  EXPECT_EQ(EscDelayMs(), kDefaultEscDelayMs);
  EXPECT_EQ(FramesPerSecond(), kDefaultFramesPerSecond);
}

TEST(ToolkitResetTest, InitToolkitStartsEveryModuleAfresh) {
  unsetenv("ESCDELAY");
  FakePlatform first;
  first.Start();
  Disturb(first);
  FakePlatform second;
  second.Start();
  ExpectFresh();
  // The keys typed on the first platform are gone with it.
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(CurrentPlatform().terminal, &second.terminal);
}

TEST(ToolkitResetTest, ResetToolkitLeavesNoPlatform) {
  unsetenv("ESCDELAY");
  FakePlatform fp;
  fp.Start();
  Disturb(fp);
  ResetToolkit();
  ExpectFresh();
  const Platform& p = CurrentPlatform();
  EXPECT_EQ(p.terminal, nullptr);
  EXPECT_EQ(p.speaker, nullptr);
  EXPECT_EQ(p.clock, nullptr);
  EXPECT_EQ(p.random, nullptr);
  PresentScreen(true);  // on no terminal: nothing to do
  EXPECT_EQ(fp.terminal.presents, 0);
}

// Any one of its fakes in use is enough: the toolkit is left on none.
TEST(ToolkitResetTest, AFakePlatformThatDiesTakesItselfOutOfUse) {
  for (int part = 0; part < 4; ++part) {
    SCOPED_TRACE(part);
    auto fp = std::make_unique<FakePlatform>();
    Platform p;
    if (part == 0) p.terminal = &fp->terminal;
    if (part == 1) p.speaker = &fp->speaker;
    if (part == 2) p.clock = &fp->clock;
    if (part == 3) p.random = &fp->random;
    InitToolkit(p);
    fp.reset();
    const Platform& now = CurrentPlatform();
    EXPECT_EQ(now.terminal, nullptr);
    EXPECT_EQ(now.speaker, nullptr);
    EXPECT_EQ(now.clock, nullptr);
    EXPECT_EQ(now.random, nullptr);
  }
  // One that was never in use leaves the toolkit where it is.
  FakePlatform kept;
  kept.Start();
  { FakePlatform other; }
  EXPECT_EQ(CurrentPlatform().terminal, &kept.terminal);
}

TEST(SettingFromTextTest, DigitsOnlyCappedElseTheFallback) {
  struct Case {
    const char* text;
    unsigned want;
  } cases[] = {
      {nullptr, 7}, {"", 7},      {"0", 0},     {"42", 42},   {"0042", 42}, {"500", 500},
      {"501", 500}, {"4294967296", 500},        {"-1", 7},    {"4 2", 7},   {"42x", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingFromText(c.text, 7, 500), c.want) << (c.text ? c.text : "(unset)");
}

}  // namespace
}  // namespace kelbo
