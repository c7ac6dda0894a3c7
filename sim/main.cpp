// The program on the real machine: checks that it runs in a terminal, opens
// the system platform and hands over to RunProgram.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/command_line.h"
#include "sim/main_loop.h"
#include "toolkit/backend/system.h"
#include "toolkit/backend/terminal.h"

namespace {

bool AsksForARun(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& mode = args[0];
  return mode == "r" || mode == "R" || mode == "i" || mode == "I";
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "kelbo: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  const std::string problem = kelbo::InteractiveTerminalProblem();
  if (!problem.empty()) {
    // The usage lines need no screen.
    if (!AsksForARun(args)) {
      std::fputs(kelbo::UsageText().c_str(), stdout);
      return 0;
    }
    return Fail("needs an interactive terminal (" + problem + ")");
  }

  std::string error;
  std::unique_ptr<kelbo::SystemPlatform> system = kelbo::OpenSystemPlatform(&error);
  if (!system) return Fail("needs an interactive terminal (" + error + ")");

  try {
    return kelbo::RunProgram(system->platform(), std::move(args));
  } catch (const std::exception& e) {
    system->terminal->Shutdown();
    return Fail(std::string("internal error: ") + e.what());
  } catch (...) {
    system->terminal->Shutdown();
    return Fail("internal error");
  }
}
