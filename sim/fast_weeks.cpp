#include "sim/fast_weeks.h"

#include <cstdint>

#include "game/game_state.h"
#include "game/weeks.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "toolkit/frame_cap.h"
#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

// Weeks played kFastWeeksStride at a time, with one look at the clock after
// each stride, for at most kFastWeeksUs (or until a frame is due). A stride
// is a few microseconds; kMaxFastWeeksStrides, far more than a millisecond
// holds, ends them on a clock that stands still.
constexpr int kFastWeeksStride = 1024;
constexpr std::int64_t kFastWeeksUs = 1'000;
constexpr int kMaxFastWeeksStrides = 1024;

// Every display of the week written, for comparing the fast weeks with passes.
bool g_fast_weeks_show_every_week = false;

// Up to n weeks, ending after a jackpot week: on the system's generator the
// batch mode's stretches, on the way chosen for the processor; on any other
// source (a test's scripted one) PlayWeek through its Next64.
std::uint64_t PlayFastStretch(Xoshiro256& gen, std::uint64_t n) { return PlayWeeks(Game, gen, n); }
std::uint64_t PlayFastStretch(NumberSource& source, std::uint64_t n) { return PlayWeeksOn(Game, source, n); }

// The fast weeks on gen. Returns with the last week's rules played
// and, unless it was the jackpot, its displays written.
template <bool kEveryWeek, typename Gen>
void PlayFastWeeks(Gen& gen) {
  Clock* clock = CurrentPlatform().clock;
  const std::int64_t start = clock->NowUs();
  for (int stride = 0; stride < kMaxFastWeeksStrides; ++stride) {
    if constexpr (kEveryWeek) {
      for (int i = 0; i < kFastWeeksStride; ++i) {
        PlayFastStretch(gen, 1);
        if (Game.SixMatches != 0) [[unlikely]]
          return;
        ShowWeekFigures();
        ShowRunningLines();
      }
    } else {
      const std::uint64_t played = PlayFastStretch(gen, kFastWeeksStride);
      if (Game.SixMatches != 0) [[unlikely]] {
        // The week before, unless the pass before played it, would
        // have been a pass of its own, ending with its time line.
        if (stride != 0 || played != 1) ShowTimeLine(kTimeNow, kTimeNowCol);
        return;
      }
    }
    const std::int64_t now = clock->NowUs();
    if (now - start >= kFastWeeksUs || now < start || FrameDueAt(now)) break;
  }
  ShowWeekFigures();
  ShowRunningLines();
}

// On the source's generator where it has one, which the stretch copies into
// its frame; through the source's Next64 otherwise.
template <bool kEveryWeek>
void PlayFastWeeksOn(NumberSource& source) {
  if (Xoshiro256* shared = source.Generator())
    PlayFastWeeks<kEveryWeek>(*shared);
  else
    PlayFastWeeks<kEveryWeek>(source);  // a scripted source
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
