#include "sim/main_loop.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/entry_form.h"
#include "screens/graph.h"
#include "screens/main_screen.h"
#include "screens/odds.h"
#include "screens/odds_page.h"
#include "sim/command_line.h"
#include "sim/game_state.h"
#include "sim/panels.h"
#include "sim/program_state.h"
#include "sim/run_summary.h"
#include "sim/tune.h"
#include "toolkit/frame_cap.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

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

// F5 and F9 start the tallies again; the summary keeps the weeks before.
void StartTalliesAgain() {
  NoteTalliesReset();
  ResetTallies();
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

// The pass from the Paused label to F2: the wait for a key when paused, and
// the branches of the keys.
void AnswerLastKey() {
  if (!Game.Running) ShowPausedLabel();
  if (!Game.Running && !Game.KeyDuringDelay) Game.LastKey = GetKeyCode();
  // The odds page draws no week: paused, the run waits at this week again.
  while (Game.LastKey == key::kF8) {
    SaveMainScreen();
    ShowOddsPage();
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
  if (RandomSource* random = CurrentPlatform().random) random->SeedFromClock();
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
}

void StartUp() {
  StartUpBeforeLoop();
  MainLoop();
}

namespace {
// The weekly time line.
constexpr std::string_view kTimeNow = "Time Now ";
constexpr std::uint8_t kTimeNowCol = 63;

// A batch at the fastest speed: weeks played kBatchStride at a time, with
// one look at the clock after each stride, for at most kBatchUs (or until a
// frame is due). A stride is a few tens of microseconds; kMaxBatchStrides,
// far more than a millisecond holds, ends a batch on a clock that stands
// still.
constexpr int kBatchStride = 1024;
constexpr std::int64_t kBatchUs = 1'000;
constexpr int kMaxBatchStrides = 256;

// Every display of the week written, for comparing batches against passes.
bool g_batch_shows_every_week = false;

// The week's figures, once its rules have run. (Each display reads only
// what it shows, which no later rule of the week changes.)
void ShowWeekFigures() {
  SpellOutDrawing(Game);
  ShowDrawing();
  ShowMatchCounts();
  ShowWeeksYears();
  ShowBucksWon();
  ShowBucksSpent();
  ShowGamesPlayed();
}

// What a running pass with no key to answer writes after the figures.
void ShowRunningLines() {
  ShowSpeedLabel();
  ShowTimeLine(kTimeNow, kTimeNowCol);
}

// The rest of a pass, once the week's rules have run: its figures, then the
// keys, the time and the pause.
void ShowAndAnswerWeek() {
  // The games before the jackpot, so that the final screen counts the
  // jackpot week in every panel.
  ShowWeekFigures();
  if (Game.SixMatches != 0) JackpotEnd();
  AnswerLastKey();

  if (Game.Running && !Game.KeyDuringDelay && KeyWaiting()) {
    SetCursorVisible(false);
    Game.LastKey = GetKeyCode();
  }

  ShowTimeLine(kTimeNow, kTimeNowCol);
  PresentScreen(false);
  PollKeysDelay(Game.SpeedDelay);
}

// The weeks of a batch on gen. Returns with the last week's rules played
// and, unless it was the jackpot, its displays written.
template <bool kEveryWeek, typename Gen>
void PlayBatchWeeks(Gen& gen) {
  Clock* clock = CurrentPlatform().clock;
  const std::int64_t start = clock->NowUs();
  for (int stride = 0; stride < kMaxBatchStrides; ++stride) {
    for (int i = 0; i < kBatchStride; ++i) {
      PlayWeek(Game, gen);
      if (Game.SixMatches != 0) [[unlikely]] {
        // The week before, unless the pass before the batch played it, would
        // have been a pass of its own, ending with its time line.
        if ((stride != 0 || i != 0) && !kEveryWeek) ShowTimeLine(kTimeNow, kTimeNowCol);
        return;
      }
      if constexpr (kEveryWeek) {
        ShowWeekFigures();
        ShowRunningLines();
      }
    }
    const std::int64_t now = clock->NowUs();
    if (now - start >= kBatchUs || now < start || FrameDueAt(now)) break;
  }
  ShowWeekFigures();
  ShowRunningLines();
}

// On the source's generator where it has one (a virtual call for every
// number drawn costs a third of a week), and on a copy of it in this frame,
// which stays in registers: no store of the week's rules can reach a local
// whose address never leaves.
template <bool kEveryWeek>
void PlayBatch(NumberSource& source) {
  if (Xoshiro256* shared = source.Generator()) {
    Xoshiro256 gen = *shared;
    PlayBatchWeeks<kEveryWeek>(gen);
    *shared = gen;
  } else {
    PlayBatchWeeks<kEveryWeek>(source);  // a scripted source, through Below
  }
}

// Whether the next weeks may run as a batch: running at the fastest speed
// with no key to answer.
bool BatchDue() {
  return Game.Running && Game.SpeedDelay == 0 && Game.LastKey == 0 && !Game.KeyDuringDelay &&
         CurrentPlatform().clock != nullptr;
}
}  // namespace

void SetBatchShowsEveryWeek(bool every_week) { g_batch_shows_every_week = every_week; }

void MainLoop() {
  do {
    MainLoopPass();
    if (BatchDue()) RunBatch();
  } while (Game.LastKey != key::kEsc);
}

void MainLoopPass() {
  PlayWeek(Game, *GetRandomSource());
  ShowAndAnswerWeek();
}

// The weeks between two passes at the fastest speed run their rules alone.
// Whenever control leaves a batch, every field of GameState and every cell
// of the screen model is what a pass per week would have made: the batch
// ends with its last week's displays written, in pass order, and the
// terminal is looked at only by the pass that follows. The jackpot's week
// goes on to the jackpot end as in a pass.
void RunBatch() {
  if (g_batch_shows_every_week)
    PlayBatch<true>(*GetRandomSource());
  else
    PlayBatch<false>(*GetRandomSource());
  if (Game.SixMatches != 0) ShowAndAnswerWeek();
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
  ResetProgramState(platform);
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
  if (platform.terminal) platform.terminal->Shutdown();
  // Every way out a player takes (Esc in the loop, at the reselect prompt
  // or on the form, the jackpot's end) leaves 0; signals and failures do
  // not, nor does the usage screen, which comes before any week. The
  // jackpot's end is the only clean way out with a six on the tallies.
  const bool jackpot = result.code == 0 && Game.SixMatches != 0;
  if (result.code == 0 && RunPlayedWeeks()) {
    const std::optional<std::uint64_t> seed =
        platform.random ? platform.random->SeedUsed() : std::nullopt;
    std::fputs(RunSummary(jackpot, seed).c_str(), stdout);
    std::fflush(stdout);
  }
  if (!result.message.empty()) {
    std::FILE* out = result.to_stderr ? stderr : stdout;
    std::fputs(result.message.c_str(), out);
    if (result.message.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
  }
  return result.code;
}

}  // namespace kelbo
