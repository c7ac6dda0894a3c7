// Signals for the terminal: the flags and self-pipe that wake its waits, the restore run by signals that end the program, and a stop that a continue cannot lose.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

namespace kelbo::backend {

enum class SignalFlag : int { kInterrupt, kTerminate, kHangup, kResize, kContinue, kStop };

// What the restore needs, prepared before any signal can ask for it: the
// bytes that put the terminal's modes back, its line settings and its file
// status flags as they were at start.
struct TerminalRestore {
  int in_fd = 0;
  int out_fd = 1;
  termios settings{};
  int in_flags = 0;
  int out_flags = 0;
  std::string_view reset;  // copied
};

// Opens the self-pipe and takes SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT
// and SIGTSTP as flags; every other signal that would end the process first
// restores the terminal. False when the self-pipe cannot be made.
bool InstallTerminalSignals(const TerminalRestore& restore);
// Puts back every handler and closes the self-pipe.
void RemoveTerminalSignals();

// The read end of the self-pipe (-1 when none), and emptying it.
int WakeFd();
void DrainWake();

// Whether the flag is raised; Take also lowers it.
bool FlagRaised(SignalFlag flag);
bool TakeFlag(SignalFlag flag);
// A termination signal (INT, TERM, HUP) waits to be taken.
bool EndingRaised();

// Marks on the order in which SIGTSTP and SIGCONT came: now, and the last
// SIGTSTP.
std::uint32_t SignalMark();
std::uint32_t LastStopMark();
// After SIGTSTP was taken: false when a SIGCONT has come since, so that the
// stop it asked for is already over.
bool StopStillWanted();

// Stops the process as a shell job stops and returns once continued. A
// SIGCONT that came after `since` (a mark), even while this runs, cancels
// the stop.
void StopAsAJob(std::uint32_t since);

// Writes the reset bytes without waiting (discarding output that is stuck),
// puts the line settings back at once and the file status flags as they
// were. Safe inside a signal handler; does nothing once done, until armed
// again.
void RestoreTerminalNow();
// Arms the restore again (after a stop and continue).
void ArmRestore();
// The reset bytes have been sent another way: a restore from now on puts
// back only the line settings and the file status flags. Until the next
// InstallTerminalSignals.
void ResetWritten();

}  // namespace kelbo::backend
