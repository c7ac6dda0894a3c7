// The lines a run leaves on the normal screen when it ends: what was played,
// what it cost and brought, and how to see the same run again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbo {

// No run noted yet.
void ResetRunSummary();
// Once the sets of the first week are held: the mode the run started in.
void NoteRunStart();
// Before the main loop resets the tallies: the weeks so far still count for
// the run's own week numbers.
void NoteTalliesReset();
// How the program was started: its name as invoked and its arguments, which
// the replay line repeats. Kept across NoteRunStart.
void NoteCommand(std::string program, std::vector<std::string> args);
// The start-time line as shown at start-up, for a screen drawn again.
void NoteStartLine(std::string line);
const std::string& StartLine();
// F3 or F5 gave new picks: from here a replay no longer follows the run.
void NotePicksChanged(std::string_view key);

// Whether the run has played a week, counting the weeks before any reset.
bool RunPlayedWeeks();

// The summary of the run so far, one line each, for a run that ended at the
// jackpot or not; the replay line needs the seed, if the source has one.
std::string RunSummary(bool jackpot, std::optional<std::uint64_t> seed);

}  // namespace kelbo
