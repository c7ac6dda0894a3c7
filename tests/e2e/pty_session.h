// The pty session: the program in a pseudo-terminal, read back through libvterm, keys sent as a terminal sends them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/e2e/repeat_expander.h"
#include "tests/support/fakes.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace kelbo::e2e {

// Key byte strings an xterm sends; the same table the unit tests use.
namespace keys = kelbo::testing::seq;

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
  // Only the size the program sees (0 x 0 included); the emulator keeps its own.
  void ReportSize(int rows, int cols);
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

// n bytes of noise from a seed: random bytes without the ones that end or stop
// the program (Esc, Ctrl-C, Ctrl-Z, Ctrl-backslash), with whole key sequences from
// `sequences` mixed in (about one pick in eight).
std::string NoiseBytes(std::size_t n, std::uint32_t seed,
                       const std::vector<std::string_view>& sequences);

}  // namespace kelbo::e2e
