// The start-up sequence: the screen cleared, the settings, the banner and
// tune, the main screen and the picks, the start time, then the main loop.
#pragma once

namespace kelbo {

// The settings StartUp begins with: Esc and F1 break the pause between
// weeks, the fastest speed, the panels' colours.
void SetStartUpDefaults();
// StartUp's steps before it enters MainLoop: the run prepared, the banner,
// the tune, the main screen and the picks, and the start time shown.
void StartUpBeforeLoop();
// StartUpBeforeLoop, then MainLoop.
void StartUp();

}  // namespace kelbo
