#include "sim/main_loop.h"
#include "screenlib/writers.h"

#include "game/game_state.h"
#include "sim/fast_weeks.h"
#include "sim/key_answers.h"
#include "sim/panels.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {
// One keyboard poll of the pause between weeks, as real time.
constexpr std::int64_t kPollUs = 100;
}  // namespace

// (Each display reads only what it shows, which no later rule of the week
// changes.)
void ShowWeekFigures() {
  SpellOutDrawing(Game);
  ShowDrawing();
  ShowMatchCounts();
  ShowWeeksYears();
  ShowBucksWon();
  ShowBucksSpent();
  ShowGamesPlayed();
}

void ShowRunningLines() {
  ShowSpeedLabel();
  ShowTimeLine(kTimeNow, kTimeNowCol);
}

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

void MainLoop() {
  do {
    MainLoopPass();
    if (FastWeeksDue()) RunFastWeeks();
  } while (Game.LastKey != key::kEsc);
}

void MainLoopPass() {
  PlayWeek(Game, *GetRandomSource());
  ShowAndAnswerWeek();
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

}  // namespace kelbo
