#include "sim/key_answers.h"

#include <string>

#include "game/game_state.h"
#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/entry_form.h"
#include "screens/expectations.h"
#include "screens/graph.h"
#include "screens/key_help.h"
#include "screens/main_screen.h"
#include "screens/odds_page.h"
#include "sim/panels.h"
#include "sim/run_summary.h"
#include "sim/tune.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

// Opens the key help page on the main screen.
constexpr std::uint8_t kKeyHelpKey = '?';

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

// DrawMainScreen clears row 23 too: the run's own start time comes back.
void ShowStartLineAgain() {
  if (!StartLine().empty()) WriteText(5, 23, 7, 0, StartLine());
}

// F5 and F9 start the tallies again; the summary keeps the weeks before.
void StartTalliesAgain() {
  NoteTalliesReset();
  ResetTallies();
}

}  // namespace

void JackpotEnd() {
  ShowJackpot();
  PlayTune();
  PlayTune();
  // Keys typed during the tune were meant for the run: the final screen
  // stays until a key pressed after it.
  FlushKeys();
  // The end time is shorter than the line under it: what is left of the
  // time now would read as a second time. The row's shade goes back first.
  constexpr char kShade = static_cast<char>(177);
  WriteText(57, 23, 15, 0, std::string(20, kShade));
  ShowTimeLine("End Time ", 57);
  // The final wait says what it waits for.
  ClearBox(1, 25, 80, 25, 0, 7);
  WriteHotKeyLine(0, 25, 0, 7, 4, "Press A Key");
  WaitKey();
  ExitProgram("", false);
}

// The pass from the Paused label to F2: the wait for a key when paused, and
// the branches of the keys.
void AnswerLastKey() {
  if (!Game.Running) ShowPausedLabel();
  if (!Game.Running && !Game.KeyDuringDelay) Game.LastKey = GetKeyCode();
  // The odds page and the key help draw no week: paused, the run waits at
  // this week again.
  while (Game.LastKey == key::kF8 || Game.LastKey == kKeyHelpKey) {
    SaveMainScreen();
    if (Game.LastKey == key::kF8)
      ShowOddsPage();
    else
      ShowKeyHelp();
    RestoreMainScreen();
    Game.LastKey = Game.Running ? 0 : GetKeyCode();
  }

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
    NoteSetsChanged();
    NotePicksChanged("F3");
    ClearPanels();
    ShowPickSets();
    Game.LastKey = 0;
  }

  if (Game.LastKey == key::kF5 && Game.RandomMode) {
    NotePicksChanged("F5");
    StartTalliesAgain();
    Game.RandomMode = false;
    Game.StatusLine = EntryStatusText;
    DrawMainScreen();
    ShowStartLineAgain();
    EnterPickSets();
    ResetExpectations();
  }
  if (Game.LastKey == key::kF5 && !Game.RandomMode) {
    NotePicksChanged("F5");
    StartTalliesAgain();
    Game.RandomMode = true;
    RandomPickSets();
    Game.StatusLine = RandomStatusText;
    DrawMainScreen();
    ShowStartLineAgain();
    ShowPickSets();
    ResetExpectations();
  }

  if (Game.LastKey == key::kF9) {
    StartTalliesAgain();
    ResetExpectations();
  }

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
}

}  // namespace kelbo
