// The program's one reset, layer by layer.
#include "sim/program_state.h"

#include "screens/screens.h"
#include "sim/command_line.h"
#include "game/game_state.h"
#include "sim/main_loop.h"
#include "sim/panels.h"
#include "sim/run_summary.h"
#include "toolkit/toolkit.h"

namespace kelbo {

void ResetProgramState(const Platform& platform) {
  InitToolkit(platform);
  ResetGameState();
  // Comes after ResetGameState, which also resets the random source and would undo this.
  SetRandomSource(platform.random);
  ResetScreens();
  ResetPanels();
  // Clears the noted program and arguments too, so RunProgram calls NoteCommand after this reset.
  ResetRunSummary();
  SetCommandLine({});
}

}  // namespace kelbo
