// The program's own screens as the pty session shows them: places, fixed texts, readers and waits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/e2e/pty_session.h"

namespace kelbo::e2e {

// Options to run the program with these arguments and a fixed random seed.
Options Kelbo(std::vector<std::string> args, std::uint64_t seed = 1);

// A seed whose jackpot is 26,580,441 weeks away (the longest wait of the
// 30,000 runs of `kelbo runs 30000 --seed 25`): for the tests that run at the
// fastest speed for a while before they look, well short of it.
inline constexpr std::uint64_t kLateJackpotSeed = 12489873324748216105u;

// Where the program shows what (columns and rows from 1).
namespace at {
inline constexpr int kTitleCol = 25, kTitleRow = 1;      // "The Honest Weekly Draw Revealer"
inline constexpr int kSpeedCol = 7, kSpeedRow = 19;      // speed label or " Paused "
inline constexpr int kGamesCol = 67, kGamesRow = 19;     // games played, 6 columns
inline constexpr int kDrawingCol = 30, kDrawingRow = 14; // 22 columns
inline constexpr int kSpentCol = 31, kValueRow = 5;      // money spent, 13 columns
}  // namespace at

inline constexpr std::string_view kTitle = "The Honest Weekly Draw Revealer";
inline constexpr std::string_view kRandomStatus =
    "F1-speed F2-pause \u25c4\u2518-step F3-reselect F5-insert F7-graph F9-reset ESC-quit";
inline constexpr std::string_view kEntryStatus =
    "F1-speed F2-pause \u25c4\u2518-step F3-reselect F5-auto F7-graph F9-reset ESC-quit";
inline constexpr std::string_view kFormStatus =
    " enter your lotto picks   TAB - next  F10 - done  ESCape - quit program ";

bool OnMainScreen(const PtySession& s);
// The games-played figure as shown, blanks trimmed.
std::string GamesShown(const PtySession& s);
// Waits until the games box shows n and the program waits paused, the frame complete.
bool WaitPausedAt(PtySession& s, int games, Ms timeout);
// Waits for the banner, presses a key and waits for the main screen.
bool PassBanner(PtySession& s, Ms timeout = 10s);
// Past the banner to the first week, paused, the output at rest (fatal
// failures when not reached).
void StartPaused(PtySession& s);
// F1 pressed `presses` times from paused, each time waiting for its label.
void ReachSpeed(PtySession& s, int presses);
// The cells of row 23 that show the time of day, which differs between runs.
bool TimeOfDayCell(int col, int row);
// Glyph and colours of every cell but the clock's.
std::vector<std::pair<std::string, std::uint8_t>> CellsButTheClock(const PtySession& s);
// The five sets' numbers as shown in their boxes (0 for a blank slot).
std::vector<std::vector<int>> SetsShown(const PtySession& s);
// The drawing's numbers as shown.
std::vector<int> DrawingShown(const PtySession& s);
// The lines of the summary after a run, from the raw output, each without
// its line end; none when there is no summary.
std::vector<std::string> SummaryLines(const std::string& out);
// The first of the lines that starts so, or empty.
std::string LineStarting(const std::vector<std::string>& lines, std::string_view start);

}  // namespace kelbo::e2e
