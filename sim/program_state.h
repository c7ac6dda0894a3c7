// The one reset of the program's state: every module of every layer, from the toolkit up.
#pragma once

#include "toolkit/platform.h"

namespace kelbo {

// Every module back to where the program starts, then the toolkit and the
// drawings put on platform (an empty one leaves no platform in use). The
// program's start (RunProgram) and the fixtures of the program's tests call
// it; the fixtures of a lower layer call the resets of that layer and of the
// layers below it, in this order:
//   toolkit     ResetToolkit (toolkit/toolkit.h): the screen model, slots
//               and start-up cursor; the input bytes, key queue,
//               mouse and Esc window; the field settings and LastExitKey;
//               the platform
//   game state  ResetGameState (game/game_state.h): Game and the random source
//   screenlib   nothing: its writers keep no state
//   screens     ResetScreens (screens/screens.h): the panel anchors and
//               colours, the counts of drawings and clearings, EntryField,
//               the odds ledger
//   sim         ResetPanels (the columns each figure's line has covered),
//               ResetRunSummary and the command line
// The backend's own state (the open terminal, its signal handlers) belongs
// to the platform that opened it and goes when that closes.
void ResetProgramState(const Platform& platform);

}  // namespace kelbo
