// Start-up sequence and main loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/platform.h"

namespace kelbo {

// The settings StartUp begins with: Esc and F1 break the pause between
// weeks, the fastest speed, the panels' colours.
void SetStartUpDefaults();
// StartUp's steps before it enters MainLoop: the run prepared, the banner,
// the tune, the main screen and the picks, and the start time shown.
void StartUpBeforeLoop();
// StartUpBeforeLoop, then MainLoop.
void StartUp();
void MainLoop();
// One pass of the main loop: one week drawn, shown and answered.
void MainLoopPass();
// At the fastest speed, after a pass with no key to answer: the weeks up to
// the next pass, their rules alone, in a batch of about a millisecond; its
// last week's displays are written as its pass would write them. A jackpot
// ends it at once and goes on as in a pass.
void RunBatch();
// For tests: the batch writes every display after every week it plays.
void SetBatchShowsEveryWeek(bool every_week);
void PollKeysDelay(std::int16_t count);

// The whole program on a platform: the state reset onto it, StartUp, MainLoop
// and the one way out, which restores the terminal. Returns the exit code.
int RunProgram(const Platform& platform, std::vector<std::string> args);

}  // namespace kelbo
