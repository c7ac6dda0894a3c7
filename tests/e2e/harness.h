// End-to-end harness: the real program in a pseudo-terminal, its output read
// back through a terminal emulator (libvterm), keys sent as a terminal sends
// them. Also a plain runner for the cases that need no terminal at all.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fakes.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace kelbo::e2e {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Key byte strings an xterm sends; the same table the unit tests use.
namespace keys = kelbo::testing::seq;

struct Options {
  // Program and arguments; the program defaults to the built kelbo.
  std::string program = KELBO_BINARY;
  std::vector<std::string> args;
  int rows = 25, cols = 80;
  // TERM and the locale (LANG and LC_ALL); nullopt leaves the variable unset.
  std::optional<std::string> term = "xterm-256color";
  std::optional<std::string> locale = "C.UTF-8";
  // Further variables, set after the ones above (KELBO_SEED and the like).
  std::vector<std::pair<std::string, std::string>> env;
  // Standard error into a pipe of its own instead of the terminal.
  bool stderr_to_pipe = false;
  // Runs the program as a shell runs a job: in a process group of its own that
  // has the terminal, under a stand-in shell that passes on how it ended. Only
  // then does Ctrl-Z stop it; the kernel drops a stop signal sent to the
  // session leader's (orphaned) group.
  bool job_control = false;
  // Keeps the program to the one thread it starts with (LimitToOneThread in
  // tests/support/process_limits.h). Not with job_control, which needs a
  // second process.
  bool single_thread = false;
  // The terminal as an earlier program may leave it: its file status flags
  // non-blocking (O_NONBLOCK on the child's side).
  bool nonblocking_terminal = false;
};

// What the kernel tells of a running process.
struct ProcessStats {
  bool ok = false;
  double cpu_seconds = 0;      // user and system time so far
  long resident_kib = 0;       // now
  long peak_resident_kib = 0;  // the most so far
  std::uint64_t written = 0;   // bytes that its writes took
};
ProcessStats StatsOf(pid_t pid);

// How the child ended.
struct ExitStatus {
  bool exited = false;    // ended by exit(); code is valid
  int code = -1;
  bool signaled = false;  // killed by a signal; signal is valid
  int signal = 0;
  bool timed_out = false; // still running when the wait gave up

  bool ExitedWith(int c) const { return exited && code == c; }
  std::string Describe() const;
};

// One cell as the terminal shows it.
struct TermCell {
  char32_t ch = U' ';       // a never-written or erased cell reads as a blank
  std::string utf8 = " ";
  int fg = -1;              // indexed colour 0..255 as sent (SGR 30-37 and 90-97 give 0..15); -1 default
  int bg = -1;
  bool bold = false, blink = false, reverse = false;
};

// PC colour number (0..15) of a terminal colour index: bits 0 and 2 swapped.
int PcFromAnsi(int ansi);
// The PC attribute byte a cell shows: default foreground counts as light grey,
// default background as black, bold lifts a dark foreground, reverse swaps.
std::uint8_t PcAttr(const TermCell& cell);

// Rewrites "repeat the last character" (CSI n b) as the characters
// themselves. libvterm 0.1.4 gets a repeat that ends in the next-to-last
// column wrong (it starts a pending wrap there), which shifts everything after
// it; real terminals do not. Keeps its state between chunks.
class RepeatExpander {
 public:
  std::string Filter(std::string_view in);

 private:
  enum class State : std::uint8_t { kGround, kEsc, kCsi, kString, kStringEsc };
  State state_ = State::kGround;
  std::string last_;     // the bytes of the last graphic character
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
  int utf8_left_ = 0;
};

class PtySession {
 public:
  explicit PtySession(Options options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }

  // Reads what the child writes, waiting at most timeout for the first bytes.
  // Returns false once the terminal has been closed by the child's side.
  bool Pump(Ms timeout);
  // Pumps until cond() holds or timeout runs out (or the child's side closes).
  bool WaitFor(const std::function<bool()>& cond, Ms timeout);
  bool WaitForText(std::string_view text, Ms timeout);
  // Text at (col, row), counted from 1.
  bool WaitForTextAt(int col, int row, std::string_view text, Ms timeout);
  // Waits until nothing new arrives for quiet (at most timeout in all).
  void WaitQuiet(Ms quiet, Ms timeout);
  // Waits until cond() holds with the output at rest for quiet: a screen
  // caught in the middle of a frame does not count.
  bool WaitSettled(const std::function<bool()>& cond, Ms timeout, Ms quiet = 60ms);

  // The screen, rows and columns from 1.
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  TermCell Cell(int col, int row) const;
  std::string RowText(int row) const;  // UTF-8, every column
  std::string ScreenText() const;      // all rows, each ended by '\n'
  bool HasText(std::string_view text) const;
  // Text from (col, row), as long as text; true when it matches.
  bool TextAt(int col, int row, std::string_view text) const;
  // The glyphs from (col, row) for n columns.
  std::string Glyphs(int col, int row, int n) const;

  // Cursor, from 1.
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }
  int MouseMode() const { return mouse_mode_; }  // 0: reporting off
  // True while the terminal is in application cursor-key mode (keypad transmit).
  bool CursorKeysApplication();

  // Everything the child has written, raw.
  const std::string& Output() const { return output_; }
  std::size_t BytesRead() const { return output_.size(); }
  // Standard error, when Options::stderr_to_pipe (read as it comes).
  const std::string& Stderr() const { return stderr_; }

  // Input as a terminal sends it.
  void Send(std::string_view bytes);
  // The terminal's size as the program sees it; the emulator takes the same
  // size up to 300 x 300 (and at least 1 x 1), which is all a screen of 80 x 25
  // needs to be seen.
  void Resize(int rows, int cols);
  // The terminal's output stopped and started again, as XOFF and XON do
  // (tcflow on the program's side of the terminal).
  void StopOutput();
  void ResumeOutput();
  // The program (the job, under job control) as the kernel sees it.
  ProcessStats Stats() const;
  void CloseMaster();
  // To the program itself, also under job control.
  void Kill(int sig);

  // Under Options::job_control: whether the program is stopped now, a wait
  // (reading output meanwhile) until it is, and what a shell's `fg` does.
  bool JobStopped() const;
  bool WaitJobStopped(Ms timeout);
  void ContinueJob();

  // True once the child's side of the terminal has closed.
  bool ChildGone() const { return closed_; }
  // Waits for the child to end, reading its output meanwhile unless
  // read_output is false (a terminal whose reader has gone quiet).
  ExitStatus WaitExit(Ms timeout, bool read_output = true);

  // After the child has ended: empty when the terminal is back as it was
  // (normal screen, mouse off, cursor visible, normal cursor keys, cooked
  // mode with echo); else what is wrong.
  std::string RestoreProblems();
  // Terminal line settings on the child's side, read through the master.
  bool LineSettings(unsigned* lflag, unsigned* iflag, unsigned* oflag) const;

 private:
  struct Callbacks;
  friend struct Callbacks;
  void Feed(const char* data, std::size_t n);
  void ReadStderr();
  bool ChildDone();

  int master_ = -1;
  int stderr_fd_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  pid_t job_pid_ = -1;  // the program under job control, leader of its group
  std::optional<ExitStatus> status_;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int mouse_mode_ = 0;
  bool closed_ = false;
  std::string output_, stderr_;
  std::string* capture_ = nullptr;  // where the emulator's own replies go, when set
  RepeatExpander expander_;
};

// A run without a terminal: standard input from stdin_data through a pipe
// (closed after it is written), standard output and error captured.
struct PlainResult {
  ExitStatus status;
  std::string out, err;
};
PlainResult RunPlain(const Options& options, std::string_view stdin_data, Ms timeout);

// A config that sends the default sound device to the null device, written once.
const std::string& SilentAlsaConfig();

// n bytes of noise from a seed: random bytes without the ones that end or stop
// the program (Esc, Ctrl-C, Ctrl-Z, Ctrl-backslash), with whole key sequences from
// `sequences` mixed in (about one pick in eight).
std::string NoiseBytes(std::size_t n, std::uint32_t seed,
                       const std::vector<std::string_view>& sequences);

// ---- The program's own screens ----

// Options to run the program with these arguments and a fixed random seed.
Options Kelbo(std::vector<std::string> args, std::uint64_t seed = 1);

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

}  // namespace kelbo::e2e
