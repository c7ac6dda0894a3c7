// The frame cap's state and its one decision.
#include "toolkit/frame_cap.h"

#include <cstdint>

#include "toolkit/toolkit.h"

namespace kelbo {

namespace {

struct FrameCap {
  std::int64_t frame_us = 1'000'000 / kDefaultFramesPerSecond;  // 0: no cap
  unsigned fps = kDefaultFramesPerSecond;
  bool shown = false;  // a frame went out since the reset
  // Means nothing until shown is true.
  std::int64_t shown_us = 0;
};

FrameCap g_cap;

}  // namespace

void SetFramesPerSecond(unsigned fps) {
  // The upper limit keeps frame_us at 1000 or more; a rate above a million would divide to 0,
  // which stands for no cap.
  g_cap.fps = fps < kMaxFramesPerSecond ? fps : kMaxFramesPerSecond;
  g_cap.frame_us = g_cap.fps == 0 ? 0 : 1'000'000 / g_cap.fps;
}

unsigned FramesPerSecond() { return g_cap.fps; }

bool FrameDueAt(std::int64_t now) {
  // At 60 frames a second the interval is 16666 microseconds.
  return g_cap.frame_us == 0 || !g_cap.shown || now < g_cap.shown_us || now - g_cap.shown_us >= g_cap.frame_us;
}

bool FrameDue(bool force) {
  if (g_cap.frame_us == 0) return true;
  Clock* clock = CurrentPlatform().clock;
  if (clock == nullptr) return true;
  const std::int64_t now = clock->NowUs();
  if (!force && !FrameDueAt(now)) return false;
  // A forced frame is recorded as well, so the next unforced one waits a full interval after it.
  g_cap.shown = true;
  g_cap.shown_us = now;
  return true;
}

void ResetFrameCap() { g_cap = FrameCap{}; }

}  // namespace kelbo
