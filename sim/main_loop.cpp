#include "sim/main_loop.h"

#include <cstdio>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/entry_form.h"
#include "screens/graph.h"
#include "screens/main_screen.h"
#include "sim/command_line.h"
#include "sim/game_state.h"
#include "sim/panels.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

// One keyboard poll of the pause between weeks, as real time.
constexpr std::int64_t kPollUs = 100;

void ReselectPrompt() {
  ClearBox(1, 25, 80, 25, 0, 7);
  WriteHotKeyLine(0, 25, 0, 7, 4, "press F4 to continue  ESC - quit program");
  do {
    SetCursorVisible(false);
    Game.LastKey = GetKeyCode();
    // The prompt offers Esc to quit: the same close-down as Esc in the loop.
    if (Game.LastKey == key::kEsc) {
      ClearScreen();
      SetCursorVisible(true);
      Halt(0);
    }
  } while (Game.LastKey != key::kF4);
  ClearBox(1, 25, 80, 25, 0, 7);
}

void JackpotEnd() {
  ShowJackpot();
  PlayTune();
  PlayTune();
  // Keys typed during the tune were meant for the run: the final screen
  // stays until a key pressed after it.
  FlushKeys();
  ShowTimeLine("End Time ", 57);
  WaitKey();
  ExitProgram("", false);
}

}  // namespace

void SetStartUpDefaults() {
  Game.DelayBreakKeys.reset();
  Game.DelayBreakKeys.set(key::kEsc);
  Game.DelayBreakKeys.set(key::kF1);
  Game.SpeedDelay = 0;
  PanelValueFg = 15;
  PanelValueBg = 0;
  PanelLabelFg = 9;
  PanelLabelBg = 0;
}

void StartUp() {
  ClearScreen();
  SetStartUpDefaults();
  SetCursorVisible(false);
  ClearDrawCounts();
  ClearPickSets();
  GetRandomSource()->SeedFromClock();
  Game.MusicOn = true;
  ParseCommandLine();
  ShowBanner(30, 12, 9, 0, 1, " KELBO ", "Ver. 1.2", "08/14/92");
  WaitOrKey(6500);
  if (Game.MusicOn) PlayTune();
  ResetTallies();
  DrawMainScreen();
  if (Game.RandomMode)
    ShowPickSets();
  else
    EnterPickSets();
  SetCursorVisible(false);
  ShowTimeLine("Start Time ", 5);
  MainLoop();
}

void MainLoop() {
  do {
    MainLoopPass();
  } while (Game.LastKey != key::kEsc);
}

void MainLoopPass() {
  DrawWeek();
  ShowDrawing();
  ScoreWeek();
  ShowMatchCounts();
  CountWeek();
  ShowWeeksYears();
  ComputeBucksWon();
  ShowBucksWon();
  ChargeWeek();
  ShowBucksSpent();
  // Before the jackpot, so that the final screen counts the jackpot week in
  // every panel.
  ShowGamesPlayed();
  if (Game.SixMatches != 0) JackpotEnd();
  if (!Game.Running) ShowPausedLabel();
  if (!Game.Running && !Game.KeyDuringDelay) Game.LastKey = GetKeyCode();

  if (Game.LastKey == key::kF1) {
    if (!Game.Running) {
      Game.SpeedDelay = 6000;
      Game.SpeedRising = false;
      Game.SpeedFalling = true;
    } else {
      if (Game.SpeedFalling) Game.SpeedDelay = static_cast<std::int16_t>(Game.SpeedDelay - 2000);
      if (Game.SpeedRising) Game.SpeedDelay = static_cast<std::int16_t>(Game.SpeedDelay + 2000);
      if (Game.SpeedDelay == 0) {
        Game.SpeedRising = true;
        Game.SpeedFalling = false;
      }
      if (Game.SpeedDelay == 6000) {
        Game.SpeedFalling = true;
        Game.SpeedRising = false;
      }
      if (Game.SpeedDelay < 0) Game.SpeedDelay = 0;
    }
    Game.Running = true;
    Game.LastKey = 0;
  }

  if (Game.LastKey == key::kF3) {
    Game.Running = false;
    if (Game.BucksWon > Game.WonAtReselect + 10) ReselectPrompt();
    if (Game.RandomMode)
      RandomPickSets();
    else
      EnterPickSets();
    Game.WonAtReselect = Game.BucksWon;
    ClearPanels();
    ShowPickSets();
    Game.LastKey = 0;
  }

  if (Game.LastKey == key::kF5 && Game.RandomMode) {
    ResetTallies();
    Game.RandomMode = false;
    Game.StatusLine = EntryStatusText;
    DrawMainScreen();
    EnterPickSets();
  }
  if (Game.LastKey == key::kF5 && !Game.RandomMode) {
    ResetTallies();
    Game.RandomMode = true;
    RandomPickSets();
    Game.StatusLine = RandomStatusText;
    DrawMainScreen();
    ShowPickSets();
  }

  if (Game.LastKey == key::kF9) ResetTallies();

  ShowSpeedLabel();
  if (!Game.Running) ShowPausedLabel();

  if (Game.LastKey == key::kF7) {
    SaveMainScreen();
    ClearScreen();
    ShowFrequencyGraph();
    RestoreMainScreen();
    Game.LastKey = 0;
  }

  if (Game.LastKey == key::kF2) Game.Running = false;

  if (Game.Running && !Game.KeyDuringDelay && KeyWaiting()) {
    SetCursorVisible(false);
    Game.LastKey = GetKeyCode();
  }

  ShowTimeLine("Time Now ", 63);
  PresentScreen(false);
  PollKeysDelay(Game.SpeedDelay);
}

void PollKeysDelay(std::int16_t count) {
  Game.KeyDuringDelay = false;
  if (count < 1) return;
  // Each poll stands for a fixed slice of time; the wait sleeps on the input
  // instead of spinning through the polls.
  const std::int64_t deadline = CurrentPlatform().clock->NowUs() + count * kPollUs;
  PresentScreen(true);
  while (WaitForKeyUntil(deadline)) {
    SetCursorVisible(false);
    Game.LastKey = GetKeyCode();
    if (Game.DelayBreakKeys.test(Game.LastKey)) return;
    Game.KeyDuringDelay = true;
  }
}

int RunProgram(const Platform& platform, std::vector<std::string> args) {
  ProgramExit result;
  try {
    InitToolkit(platform);
    SetRandomSource(platform.random);
    SetCommandLine(std::move(args));
    StartUp();
    // Esc in the main loop: a cleared screen and the cursor shown.
    ClearScreen();
    SetCursorVisible(true);
    PresentScreen(true);
  } catch (const ProgramExit& e) {
    result = e;
  }
  if (platform.terminal) platform.terminal->Shutdown();
  if (!result.message.empty()) {
    std::FILE* out = result.to_stderr ? stderr : stdout;
    std::fputs(result.message.c_str(), out);
    if (result.message.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
  }
  return result.code;
}

}  // namespace kelbo
