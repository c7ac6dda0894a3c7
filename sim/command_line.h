// Command line, usage screen and tune.
#pragma once

#include <array>
#include <cstdint>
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

// NoteTable[k], k = 0..84, in hertz.
extern const std::array<std::uint16_t, 85> NoteTable;
void PlayTune();

}  // namespace kelbo
