// Command line and usage screen.
#pragma once

#include <string>
#include <vector>

namespace kelbo {

// The program's arguments after its name; set by RunProgram.
void SetCommandLine(std::vector<std::string> args);
void ParseCommandLine();
[[noreturn]] void ShowUsage();
// The usage lines as plain text, printed once the terminal is back to normal
// so that they stay readable after the program has ended.
std::string UsageText();

}  // namespace kelbo
