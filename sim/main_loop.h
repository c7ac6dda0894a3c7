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
// After a pass, the weeks that follow it as passes would, for as long as
// their looks would find nothing new and their figures keep the widths held
// (none at all unless running at the fastest speed with the displays held):
// only their rules run, and the last week's figures are held. A week with a
// match that widens a figure, or the jackpot, is shown and answered as in a
// pass.
void RunQuietWeeks();
void PollKeysDelay(std::int16_t count);

// The whole program on a platform: the state reset onto it, StartUp, MainLoop
// and the one way out, which restores the terminal. Returns the exit code.
// `program` is the name it was invoked by, for the summary's replay line.
int RunProgram(const Platform& platform, std::vector<std::string> args,
               std::string program = "kelbo");

}  // namespace kelbo
