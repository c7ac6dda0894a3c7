#include "sim/program.h"

#include <cstdio>
#include <optional>

#include "game/game_state.h"
#include "screenlib/writers.h"
#include "sim/command_line.h"
#include "sim/program_state.h"
#include "sim/run_summary.h"
#include "sim/start_up.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {

int RunProgram(const Platform& platform, std::vector<std::string> args, std::string program) {
  ProgramExit result;
  ResetProgramState(platform);
  NoteCommand(std::move(program), args);
  try {
    SetCommandLine(std::move(args));
    StartUp();
    // Esc in the main loop: a cleared screen and the cursor shown.
    ClearScreen();
    SetCursorVisible(true);
    PresentScreen(true);
  } catch (const ProgramExit& e) {
    result = e;
  }
  // Every way out a player takes (Esc in the loop, at the reselect prompt
  // or on the form, the jackpot's end) leaves 0; signals and failures do
  // not, nor does the usage screen, which comes before any week. The
  // jackpot's end is the only clean way out with a six on the tallies.
  const bool jackpot = result.code == 0 && Game.SixMatches != 0;
  std::string farewell;
  if (result.code == 0 && RunPlayedWeeks()) {
    const std::optional<std::uint64_t> seed =
        platform.random ? platform.random->SeedUsed() : std::nullopt;
    farewell = RunSummary(jackpot, seed);
  }
  const bool message_out = !result.message.empty() && !result.to_stderr;
  if (message_out) {
    farewell += result.message;
    if (result.message.back() != '\n') farewell += '\n';
  }
  if (result.code == 0 && platform.terminal) {
    // The program's own ways out: the terminal back and the lines after it,
    // neither kept waiting long by output that is held.
    platform.terminal->Leave(farewell);
  } else {
    // Signals and failures end at once, as they came.
    if (platform.terminal) platform.terminal->Shutdown();
    std::fputs(farewell.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!result.message.empty() && !message_out) {
    std::fputs(result.message.c_str(), stderr);
    if (result.message.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  return result.code;
}

}  // namespace kelbo
