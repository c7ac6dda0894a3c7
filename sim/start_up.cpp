/*
 * Takes a run from a cleared screen to its first picks, then hands it to the main loop. The steps
 * share the global Game settings, so their order matters: the defaults go in before
 * ParseCommandLine, and the tune and the way of picking are decided after it.
 */
#include "sim/start_up.h"

#include <string>

#include "game/game_state.h"
#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/entry_form.h"
#include "screens/expectations.h"
#include "screens/main_screen.h"
#include "sim/command_line.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "sim/run_summary.h"
#include "sim/tune.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

void SetStartUpDefaults() {
  Game.DelayBreakKeys.reset();
  Game.DelayBreakKeys.set(key::kEsc);
  Game.DelayBreakKeys.set(key::kF1);
  Game.SpeedDelay = 0;
  PanelValueFg = kPanelValueFg;
  PanelValueBg = kPanelValueBg;
  PanelLabelFg = kPanelLabelFg;
  PanelLabelBg = kPanelLabelBg;
}

void StartUpBeforeLoop() {
  ClearScreen();
  SetStartUpDefaults();
  SetCursorVisible(false);
  ClearDrawCounts();
  ClearPickSets();
  if (RandomSource* random = CurrentPlatform().random) random->SeedFromClock();
  // Set ahead of ParseCommandLine, so the test after the banner sees whatever the arguments left
  // here.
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
  ResetExpectations();
  NoteRunStart();
  SetCursorVisible(false);
  ShowTimeLine("Start Time ", 5);
  // Kept as shown, to be written again after F5 redraws the screen.
  constexpr std::size_t kStartLineLen = 16;  // "Start Time HH:MM"
  std::string line;
  const ScreenModel& shown = Screen();
  // Reads columns 5 to 20 of row 23 back from the screen model, so the kept line holds the minute
  // shown, not a later reading of the clock.
  for (std::size_t i = 0; i < kStartLineLen; ++i)
    line += static_cast<char>(shown.At(5 + static_cast<int>(i), 23).ch);
  NoteStartLine(std::move(line));
}

void StartUp() {
  StartUpBeforeLoop();
  MainLoop();
}

}  // namespace kelbo
