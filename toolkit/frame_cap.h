// The frame cap: how often the model goes to the terminal while nothing waits for a key, on the platform's clock.
#pragma once

#include <cstdint>

namespace kelbo {

inline constexpr unsigned kDefaultFramesPerSecond = 60;
inline constexpr unsigned kMaxFramesPerSecond = 1000;
// Another cap, for a test or a measurement: frames a second, at most
// kMaxFramesPerSecond; 0 sends every present.
void SetFramesPerSecond(unsigned fps);
// The cap in force, frames a second; 0: every present goes out.
unsigned FramesPerSecond();

// Whether a present goes out now: always when forced (a wait follows) or
// without a cap, else once a frame, from the last one that went out. A clock
// that goes back starts a new frame.
bool FrameDue(bool force);
// Whether an unforced present at now_us (on the platform's clock) would go
// out, without making it.
bool FrameDueAt(std::int64_t now_us);

// The default cap, no frame out yet: the frame cap's part of ResetToolkit.
void ResetFrameCap();

}  // namespace kelbo
