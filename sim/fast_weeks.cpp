#include "sim/fast_weeks.h"

#include <cstdint>

#include "game/game_state.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "toolkit/frame_cap.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

// Weeks played kFastWeeksStride at a time, with one look at the clock after
// each stride, for at most kFastWeeksUs (or until a frame is due). A stride
// is a few tens of microseconds; kMaxFastWeeksStrides, far more than a
// millisecond holds, ends them on a clock that stands still.
constexpr int kFastWeeksStride = 1024;
constexpr std::int64_t kFastWeeksUs = 1'000;
constexpr int kMaxFastWeeksStrides = 256;

// Every display of the week written, for comparing the fast weeks with passes.
bool g_fast_weeks_show_every_week = false;

// The fast weeks on gen. Returns with the last week's rules played
// and, unless it was the jackpot, its displays written.
template <bool kEveryWeek, typename Gen>
void PlayFastWeeks(Gen& gen) {
  Clock* clock = CurrentPlatform().clock;
  const std::int64_t start = clock->NowUs();
  for (int stride = 0; stride < kMaxFastWeeksStrides; ++stride) {
    for (int i = 0; i < kFastWeeksStride; ++i) {
      PlayWeek(Game, gen);
      if (Game.SixMatches != 0) [[unlikely]] {
        // The week before, unless the pass before played it, would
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
    if (now - start >= kFastWeeksUs || now < start || FrameDueAt(now)) break;
  }
  ShowWeekFigures();
  ShowRunningLines();
}

// On the source's generator where it has one (a virtual call for every
// number drawn costs a third of a week), and on a copy of it in this frame,
// which stays in registers: no store of the week's rules can reach a local
// whose address never leaves.
template <bool kEveryWeek>
void PlayFastWeeksOn(NumberSource& source) {
  if (Xoshiro256* shared = source.Generator()) {
    Xoshiro256 gen = *shared;
    PlayFastWeeks<kEveryWeek>(gen);
    *shared = gen;
  } else {
    PlayFastWeeks<kEveryWeek>(source);  // a scripted source, through Below
  }
}

}  // namespace

void SetFastWeeksShowEveryWeek(bool every_week) { g_fast_weeks_show_every_week = every_week; }

bool FastWeeksDue() {
  return Game.Running && Game.SpeedDelay == 0 && Game.LastKey == 0 && !Game.KeyDuringDelay &&
         CurrentPlatform().clock != nullptr;
}

// Whenever control leaves the fast weeks, every field of GameState and every
// cell of the screen model is what a pass per week would have made (the list
// in sim/fast_weeks.h).
void RunFastWeeks() {
  if (g_fast_weeks_show_every_week)
    PlayFastWeeksOn<true>(*GetRandomSource());
  else
    PlayFastWeeksOn<false>(*GetRandomSource());
  if (Game.SixMatches != 0) ShowAndAnswerWeek();
}

}  // namespace kelbo
