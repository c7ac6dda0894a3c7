// The one way out: Halt throws a ProgramExit, which RunProgram catches.
#pragma once

#include <string>
#include <utility>

namespace kelbo {

// Caught at the one way out (RunProgram), which restores the terminal, prints
// `message` (to stdout, or stderr when to_stderr) and returns `code`.
struct ProgramExit {
  int code = 0;
  std::string message;
  bool to_stderr = false;
};

[[noreturn]] inline void Halt(int code, std::string message = {}, bool to_stderr = false) {
  throw ProgramExit{code, std::move(message), to_stderr};
}

}  // namespace kelbo
