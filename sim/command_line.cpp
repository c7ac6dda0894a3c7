/*
 * Keeps the program's arguments and turns them into the start mode, or ends the program with the
 * usage lines. SetCommandLine has to come before ParseCommandLine, which reads the stored copy;
 * the AsksFor tests work on the list they are given. One table, kUsage, feeds both the screen and
 * the plain text.
 */
#include "sim/command_line.h"

#include <cstdint>

#include "screenlib/format.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "game/game_state.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

std::vector<std::string> g_args;

struct UsageLine {
  std::uint8_t row;
  const char* text;
};
constexpr UsageLine kUsage[] = {
    {14, "useage:"},
    {16, "KELBO [R|I] [N]"},
    {18, "KELBO r  (selects random base picks.)"},
    {19, "KELBO i  (allows entry of 5 lotto picks.)"},
    {20, "KELBO r n (turns off music)"},
    {21, "KELBO runs N [options] (N runs at once; runs alone lists the options)"},
    {22, "KELBO odds [options] (the exact odds of a game; odds --list lists the games)"},
    {23, "KELBO --help (lists the keys; ? shows them on the main screen)"},
};

}  // namespace

bool AsksForRuns(const std::vector<std::string>& args) {
  return !args.empty() && UpperText(args[0]) == "RUNS";
}

bool AsksForReport(const std::vector<std::string>& args) {
  return !args.empty() && UpperText(args[0]) == "REPORT";
}

void SetCommandLine(std::vector<std::string> args) { g_args = std::move(args); }

// ShowUsage does not return, so a missing or unknown mode ends the program here. R draws its sets
// at once and so needs the random source already set.
void ParseCommandLine() {
  Game.RandomMode = false;
  Text first = g_args.size() > 0 ? Text(g_args[0]) : Text();
  Text second = g_args.size() > 1 ? Text(g_args[1]) : Text();
  if (UpperText(second) == "N") Game.MusicOn = false;
  if (first.empty()) ShowUsage();
  Text mode = UpperText(first);
  if (mode == "R") {
    RandomPickSets();
    Game.RandomMode = true;
    Game.StatusLine = RandomStatusText;
  } else if (mode == "I") {
    Game.StatusLine = EntryStatusText;
  } else {
    ShowUsage();
  }
}

std::string UsageText() {
  // Rows in kUsage must rise, as gaps between them become blank lines: rows 14 and 16 leave one.
  // Counting starts at the first row, so no blank lines lead.
  std::string out;
  std::uint8_t row = kUsage[0].row;
  for (const UsageLine& line : kUsage) {
    for (; row < line.row; ++row) out += '\n';
    out += line.text;
    out += '\n';
    ++row;
  }
  return out;
}

void ShowUsage() {
  SetCursorVisible(true);
  ClearBox(1, 1, 80, 25, 14, 1);
  for (const UsageLine& line : kUsage) WriteText(1, line.row, 14, 1, line.text);
  GotoXY(1, 20);
  PresentScreen(true);
  // The full-screen view goes when the terminal is restored; the same lines
  // then go to standard output so they stay readable.
  Halt(0, UsageText());
}

}  // namespace kelbo
