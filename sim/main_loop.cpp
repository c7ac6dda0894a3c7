#include "sim/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/entry_form.h"
#include "screens/graph.h"
#include "screens/key_help.h"
#include "screens/main_screen.h"
#include "screens/odds.h"
#include "screens/odds_page.h"
#include "sim/command_line.h"
#include "sim/game_state.h"
#include "sim/panels.h"
#include "sim/program_state.h"
#include "sim/run_summary.h"
#include "sim/tune.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

// Opens the key help page on the main screen.
constexpr std::uint8_t kKeyHelpKey = '?';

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

// DrawMainScreen clears row 23 too: the run's own start time comes back.
void ShowStartLineAgain() {
  if (!StartLine().empty()) WriteText(5, 23, 7, 0, StartLine());
}

// F5 and F9 start the tallies again; the summary keeps the weeks before.
void StartTalliesAgain() {
  NoteTalliesReset();
  ResetTallies();
}

[[gnu::noinline]] void JackpotEnd() {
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
// the branches of the keys. Out of the weekly road, whose registers and
// stack it would otherwise cost every week.
[[gnu::noinline]] void AnswerLastKey() {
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

}  // namespace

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
  ResetExpectations();
  NoteRunStart();
  SetCursorVisible(false);
  ShowTimeLine("Start Time ", 5);
  // Kept as shown, to be written again after F5 redraws the screen.
  constexpr std::size_t kStartLineLen = 16;  // "Start Time HH:MM"
  std::string line;
  const ScreenModel& shown = Screen();
  for (std::size_t i = 0; i < kStartLineLen; ++i)
    line += static_cast<char>(shown.At(5 + static_cast<int>(i), 23).ch);
  NoteStartLine(std::move(line));
}

void StartUp() {
  StartUpBeforeLoop();
  MainLoop();
}

namespace {
// The weekly time line.
constexpr std::string_view kTimeNow = "Time Now ";
constexpr std::uint8_t kTimeNowCol = 63;
// Looks on the coarse clock a week makes: the key test, the time line, the frame.
constexpr unsigned kLooksPerWeek = 3;

// A week's rules: the drawing and what it does to the tallies and the money.
inline void WeekRules() {
  DrawWeek();
  ScoreWeek();
  CountWeek();
  ComputeBucksWon();
  ChargeWeek();
}

// The week's figures, once its rules have run. (Each display reads only
// what it shows, which no later rule of the week changes.)
inline void ShowWeekFigures() {
  ShowDrawing();
  ShowMatchCounts();
  ShowWeeksYears();
  ShowBucksWon();
  ShowBucksSpent();
  ShowGamesPlayed();
}

// The rest of a pass, once the week's rules have run: its figures, then the
// keys, the time and the pause.
inline void ShowAndAnswerWeek() {
  // The games before the jackpot, so that the final screen counts the
  // jackpot week in every panel.
  ShowWeekFigures();
  if (Game.SixMatches != 0) JackpotEnd();
  // Running with no key to answer, as every week at full speed goes: of all
  // the branches only the speed label is left.
  if (Game.Running && Game.LastKey == 0)
    ShowSpeedLabel();
  else
    AnswerLastKey();

  if (Game.Running && !Game.KeyDuringDelay && KeyWaiting()) {
    SetCursorVisible(false);
    Game.LastKey = GetKeyCode();
  }

  ShowTimeLine(kTimeNow, kTimeNowCol);
  PresentScreen(false);
  PollKeysDelay(Game.SpeedDelay);
}

// How many weeks from now nothing could tell from whole passes: running at
// the fastest speed with no key to answer, each of the week's looks would
// find nothing new on the clock's coarse reading, and each display would
// only keep figures of the widths it holds, which the next pass keeps anew.
std::uint64_t QuietWeeksAhead() {
  if (!Game.Running || Game.LastKey != 0 || Game.SpeedDelay != 0 || Game.KeyDuringDelay ||
      Game.SixMatches != 0)
    return 0;
  if (!PanelsDeferred() || !KeyWaitingIdle() || !PresentScreenIdle() ||
      !TimeLineIdle(kTimeNow, kTimeNowCol))
    return 0;
  return std::min<std::uint64_t>(CoarseLooksLeft() / kLooksPerWeek, WeeksWithinHeldWidths());
}
}  // namespace

void MainLoop() {
  do {
    MainLoopPass();
    RunQuietWeeks();
  } while (Game.LastKey != key::kEsc);
}

// A function of its own, built for speed: inlined into the start-up code,
// which runs once, the week would be built for size, at half the speed.
[[gnu::hot, gnu::noinline]] void MainLoopPass() {
  WeekRules();
  ShowAndAnswerWeek();
}

[[gnu::hot, gnu::noinline]] void RunQuietWeeks() {
  std::uint64_t n = QuietWeeksAhead();
  if (n == 0) return;
  while (n != 0) {
    const std::int64_t won = Game.BucksWon;
    const std::uint64_t played = PlayWeeks(n);
    n -= played;
    // A match may widen a figure, and the jackpot ends the run: then the
    // last week is shown and answered as in a pass.
    const bool matched = Game.BucksWon != won || Game.SixMatches != 0;
    if (matched && (Game.SixMatches != 0 || !FiguresKeepHeldWidths())) {
      TakeCoarseLooks(kLooksPerWeek * static_cast<unsigned>(played - 1));
      ShowAndAnswerWeek();
      return;
    }
    TakeCoarseLooks(kLooksPerWeek * static_cast<unsigned>(played));
  }
  // The last week's figures held, as its pass would hold them; its speed
  // label and time line are the ones held already.
  ShowWeekFigures();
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

int RunProgram(const Platform& platform, std::vector<std::string> args, std::string program) {
  ProgramExit result;
  ResetProgramState(platform);
  NoteCommand(std::move(program), args);
  try {
    SetCommandLine(std::move(args));
    StartUp();
    // Esc in the main loop: a cleared screen and the cursor shown.
    ClearScreen();
    SetCursorVisible(true);
    PresentScreen(true);
  } catch (const ProgramExit& e) {
    result = e;
  }
  // Every way out a player takes (Esc in the loop, at the reselect prompt
  // or on the form, the jackpot's end) leaves 0; signals and failures do
  // not, nor does the usage screen, which comes before any week. The
  // jackpot's end is the only clean way out with a six on the tallies.
  const bool jackpot = result.code == 0 && Game.SixMatches != 0;
  std::string farewell;
  if (result.code == 0 && RunPlayedWeeks()) {
    const std::optional<std::uint64_t> seed =
        platform.random ? platform.random->SeedUsed() : std::nullopt;
    farewell = RunSummary(jackpot, seed);
  }
  const bool message_out = !result.message.empty() && !result.to_stderr;
  if (message_out) {
    farewell += result.message;
    if (result.message.back() != '\n') farewell += '\n';
  }
  if (result.code == 0 && platform.terminal) {
    // The program's own ways out: the terminal back and the lines after it,
    // neither kept waiting long by output that is held.
    platform.terminal->Leave(farewell);
  } else {
    // Signals and failures end at once, as they came.
    if (platform.terminal) platform.terminal->Shutdown();
    std::fputs(farewell.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!result.message.empty() && !message_out) {
    std::fputs(result.message.c_str(), stderr);
    if (result.message.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  return result.code;
}

}  // namespace kelbo
