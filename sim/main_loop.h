// The main loop: one pass a week (the week drawn, shown and answered), and
// at the fastest speed the fast weeks between two passes (sim/fast_weeks.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbo {

void MainLoop();
// One pass of the main loop: one week drawn, shown and answered.
void MainLoopPass();
void PollKeysDelay(std::int16_t count);

// ---- The parts of a pass that the fast weeks write as a pass would ----

// The weekly time line.
inline constexpr std::string_view kTimeNow = "Time Now ";
inline constexpr std::uint8_t kTimeNowCol = 63;
// The week's figures, once its rules have run.
void ShowWeekFigures();
// What a running pass with no key to answer writes after the figures.
void ShowRunningLines();
// The rest of a pass, once the week's rules have run: its figures, then the
// keys, the time and the pause.
void ShowAndAnswerWeek();

}  // namespace kelbo
