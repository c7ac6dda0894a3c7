// The screen model as terminal bytes, built from the terminfo entry's strings: changed cells, a whole repaint, the size notice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/backend/look.h"
#include "toolkit/screen.h"

namespace kelbo::backend {

// Reads the entry for `term` (nullptr: $TERM) for the terminal on fd; false
// when there is none. One entry at a time.
bool LoadTerminfo(const char* term, int fd);
void UnloadTerminfo();

// A key string of the loaded entry, by capability name (kf1, kcuu1, kdch1...).
struct TerminfoKey {
  std::string cap;
  std::string bytes;
};
// The entry's strings for the keys the program knows, as the terminal sends
// them in keypad transmit mode; only those the entry has.
std::vector<TerminfoKey> TerminfoKeyStrings();

// The size the terminal reports; any pair of numbers, zero included.
struct TerminalSize {
  int cols = 0, rows = 0;
};
// The size the loaded entry describes, for a terminal that cannot report
// its own (80 x 24 where the entry says nothing).
TerminalSize DescribedSize();

// Whether the screen fits, and where its rows land: a terminal of fewer than
// 25 rows (24 at the least) goes without the model's spare row.
bool ScreenFits(TerminalSize size);
// The terminal row (from 1) that shows model row `row`, or 0 for none.
int TerminalRowOf(int row, const ScreenModel& model, TerminalSize size);

class Renderer {
 public:
  // From the loaded entry.
  void Init(bool utf8, bool cursor_shapes);
  ColorMode color_mode() const { return mode_; }

  // What enters and leaves full-screen mode; Leave also serves the restore
  // from a signal handler, so it is built once.
  const std::string& Enter() const { return enter_; }
  const std::string& Leave() const { return leave_; }

  // Appends the bytes that make the terminal show `model`: all of it, or
  // only the cells that differ from `shown`.
  void Repaint(const ScreenModel& model, TerminalSize size, std::string& out);
  void Changes(const ScreenModel& model, const ScreenModel& shown, TerminalSize size, std::string& out);
  // Appends the notice for a terminal too small for the screen.
  void Notice(TerminalSize size, std::string& out);
  // The terminal's state is unknown (after a stop, say): the next bytes set
  // the attributes and cursor from scratch.
  void Forget();

 private:
  void Cell(int trow, int col, kelbo::Cell cell, TerminalSize size, std::string& out);
  void Cursor(const ScreenModel& model, TerminalSize size, std::string& out);
  void MoveTo(int trow, int col, std::string& out);
  void Blank(std::string& out);

  bool utf8_ = false;
  bool cursor_shapes_ = false;
  bool skip_last_cell_ = false;  // auto-margins without the pending wrap: writing the last cell scrolls
  ColorMode mode_ = ColorMode::kMono;
  const char* cup_ = nullptr;  // cursor_address, as the entry has it
  std::string clear_, sgr0_, civis_, cnorm_, cvvis_;
  std::string enter_, leave_;
  // Attribute bytes times two (plain and line-drawing set), as strings.
  std::array<std::string, 512> attr_{};
  struct Glyph8 {
    char bytes[4] = {' ', 0, 0, 0};
    std::uint8_t len = 1;
    bool line = false;  // from the line-drawing set
  };
  std::array<Glyph8, 256> glyph_{};

  // What the terminal is known to be at; -1 unknown.
  int row_ = -1, col_ = -1;  // cursor, from 1
  int attr_key_ = -1;
  int visibility_ = -1;
  int decscusr_ = -1;
};

}  // namespace kelbo::backend
