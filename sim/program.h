// The interactive program from start to the one way out.
#pragma once

#include <string>
#include <vector>

#include "toolkit/platform.h"

namespace kelbo {

// The whole program on a platform: the state reset onto it, StartUp, MainLoop
// and the one way out, which restores the terminal. Returns the exit code.
// `program` is the name it was invoked by, for the summary's replay line.
int RunProgram(const Platform& platform, std::vector<std::string> args,
               std::string program = "kelbo");

}  // namespace kelbo
