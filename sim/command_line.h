// Command line and usage screen.
#pragma once

#include <string>
#include <vector>

namespace kelbo {

// The batch mode, `kelbo runs ...` (the word in either case): checked before
// anything else, it needs no terminal.
bool AsksForRuns(const std::vector<std::string>& args);
// `kelbo report FILE...`, the batch's CSVs joined (the word in either case):
// checked as early, it needs no terminal either.
bool AsksForReport(const std::vector<std::string>& args);

// The program's arguments after its name; set by RunProgram.
void SetCommandLine(std::vector<std::string> args);
void ParseCommandLine();
[[noreturn]] void ShowUsage();
// The usage lines as plain text, printed once the terminal is back to normal
// so that they stay readable after the program has ended.
std::string UsageText();

}  // namespace kelbo
