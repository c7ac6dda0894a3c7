// Rendering for the terminal backend: terminfo strings, attribute and glyph tables, frames, the size notice.
#include "toolkit/backend/terminal_render.h"

#include <curses.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kelbo::backend {

namespace {

// Init turns the loaded terminfo entry into ready-made strings, and the drawing methods append
// these to the caller's buffer. LoadTerminfo has to succeed before Init, and the entry has to stay
// loaded while drawing goes on, since MoveTo expands cup_ straight from it. Drawing keeps a record
// of the terminal's cursor place, attributes and cursor look, and leaves out bytes that would
// change nothing. Repaint and Notice void that record first; Changes relies on it and on the
// caller's copy of what is shown.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
// Alt sends Esc first (xterm's metaSendsEscape), never the eighth bit. The
// terminal's own setting is saved first and put back at the end; where the
// terminal cannot save it, the setting is at least switched off again.
constexpr std::string_view kAltSendsEscOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kAltSendsEscOff = "\x1b[?1036l\x1b[?1036r";
constexpr std::string_view kCursorShapeDefault = "\x1b[0 q";

// tigetstr gives null for a capability the entry lacks and -1 as a pointer for a name that is no
// string capability. Neither may be dereferenced, so results pass through this test first.
bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// The entry's padding ($<5>, $<2/>) is for terminals that need a pause;
// nothing here waits, so it goes.
std::string WithoutPadding(const char* s) {
  std::string out;
  if (!Present(s)) return out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      // p stops on the '>' and the loop's own step moves past it, so "ab$<5>c" comes out as "abc".
      // A "$<" that is never closed is ordinary text and is copied.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string Cap(const char* name) { return WithoutPadding(tigetstr(name)); }

bool HasCap(const char* name) { return Present(tigetstr(name)); }

std::string Param(const char* name, int a, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0, int g = 0,
                  int h = 0, int i = 0) {
  const char* cap = tigetstr(name);
  if (!Present(cap)) return {};
  // tiparm returns a buffer that its next call may overwrite, so the result is copied into a
  // string at once.
  const char* s = tiparm(cap, a, b, c, d, e, f, g, h, i);
  return s != nullptr ? WithoutPadding(s) : std::string();
}

// The VT100 character that stands for each line-drawing element in the
// entry's line-drawing set (acsc).
char Vt100Of(LineDrawing line) {
  switch (line) {
    case LineDrawing::kNone: return 0;
    case LineDrawing::kHorizontal: return 'q';
    case LineDrawing::kVertical: return 'x';
    case LineDrawing::kTopLeft: return 'l';
    case LineDrawing::kTopRight: return 'k';
    case LineDrawing::kBottomLeft: return 'm';
    case LineDrawing::kBottomRight: return 'j';
    case LineDrawing::kTeeLeft: return 't';
    case LineDrawing::kTeeRight: return 'u';
    case LineDrawing::kTeeUp: return 'v';
    case LineDrawing::kTeeDown: return 'w';
    case LineDrawing::kCross: return 'n';
    case LineDrawing::kShade: return 'a';
    case LineDrawing::kBlock: return '0';
  }
  return 0;
}

// Writes one to four bytes with no terminating null and returns how many. U+2500 takes the
// three-byte branch and gives E2 94 80.
int Utf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

TerminalSize DescribedSize() {
  const int cols = tigetnum("cols"), rows = tigetnum("lines");
  // tigetnum answers a missing number with a negative value, so each side falls back by itself.
  return {cols > 0 ? cols : kScreenCols, rows > 0 ? rows : kLeastRows};
}

std::vector<TerminfoKey> TerminfoKeyStrings() {
  static constexpr const char* kKeys[] = {
      "kf1",   "kf2",   "kf3",   "kf4",   "kf5",  "kf6",  "kf7",   "kf8",  "kf9",  "kf10", "kf11", "kf12",
      "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp", "knp", "kcbt"};
  std::vector<TerminfoKey> keys;
  for (const char* cap : kKeys) {
    const char* s = tigetstr(cap);
    if (Present(s) && *s != '\0') keys.push_back({cap, s});
  }
  return keys;
}

bool ScreenFits(TerminalSize size) { return size.cols >= kScreenCols && size.rows >= kLeastRows; }

int TerminalRowOf(int row, const ScreenModel& model, TerminalSize size) {
  if (row < 1 || row > kScreenRows) return 0;
  if (size.rows >= kScreenRows) return row;
  // With 24 rows and spare_row 10, model row 9 lands on 9, row 10 nowhere and row 11 on 10. A
  // spare_row outside the model counts as the last row, which leaves the other rows where they
  // are.
  const int spare = model.spare_row >= 1 && model.spare_row <= kScreenRows ? model.spare_row : kScreenRows;
  if (row == spare) return 0;
  return row < spare ? row : row - 1;
}

void Renderer::Init(bool utf8, bool cursor_shapes) {
  utf8_ = utf8;
  cursor_shapes_ = cursor_shapes;
  const int colors = tigetnum("colors");
  const int pairs = tigetnum("pairs");
  const bool has_colors = colors >= 8 && HasCap("setaf") && HasCap("setab");
  mode_ = ChooseColorMode(has_colors, colors, pairs);
  skip_last_cell_ = tigetflag("am") > 0 && tigetflag("xenl") <= 0;

  cup_ = tigetstr("cup");
  if (!Present(cup_)) cup_ = nullptr;
  clear_ = Cap("clear");
  // Without a clear string, moving to the top left and erasing to the end of the display does the
  // same.
  if (clear_.empty()) clear_ = Param("cup", 0, 0) + Cap("ed");
  sgr0_ = Cap("sgr0");
  civis_ = Cap("civis");
  cnorm_ = Cap("cnorm");
  cvvis_ = Cap("cvvis");
  if (cvvis_.empty()) cvvis_ = cnorm_;

  // The line-drawing set: which of its characters the entry maps, and how.
  const std::string acsc = Cap("acsc");
  const bool has_acs = !acsc.empty() && (HasCap("smacs") || HasCap("sgr"));
  // acsc is a run of pairs: a VT100 character, then the byte this terminal wants for it. A glyph
  // that is no line element asks for 0, which is never found in the string, and so keeps its ASCII
  // form.
  auto mapped = [&](char vt100) -> char {
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
      if (acsc[i] == vt100) return acsc[i + 1];
    return 0;
  };
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph g = GlyphOf(static_cast<std::uint8_t>(ch), utf8_);
    Glyph8& out = glyph_[static_cast<std::size_t>(ch)];
    if (utf8_) {
      out.len = static_cast<std::uint8_t>(Utf8(g.wide, out.bytes));
      continue;
    }
    const char line = has_acs ? mapped(Vt100Of(g.line)) : 0;
    out.bytes[0] = line != 0 ? line : g.ascii;
    out.len = 1;
    out.line = line != 0;
  }

  const bool sgr = HasCap("sgr");
  const std::string smacs = Cap("smacs"), rmacs = Cap("rmacs");
  for (int a = 0; a < 256; ++a) {
    const CellLook look = LookOf(static_cast<std::uint8_t>(a), mode_);
    // Each string states the whole look, from a full sgr or from a reset, so Cell can go from any
    // attribute to any other without knowing the previous one.
    for (int line = 0; line < 2; ++line) {
      std::string s;
      if (sgr) {
        // sgr's nine parameters are standout, underline, reverse, blink, dim, bold, invisible,
        // protected and alternate character set, in that order.
        s = Param("sgr", 0, 0, look.reverse ? 1 : 0, look.blink ? 1 : 0, 0, look.bold ? 1 : 0, 0, 0, line);
      } else {
        s = sgr0_;
        if (look.bold) s += Cap("bold");
        if (look.blink) s += Cap("blink");
        if (look.reverse) s += Cap("rev");
        s += line != 0 ? smacs : rmacs;
      }
      // Colours come after the attributes, because sgr and sgr0 may reset them.
      if (mode_ != ColorMode::kMono) {
        const PairColors c = ColorsOfPair(look.pair, mode_);
        s += Param("setaf", c.fg) + Param("setab", c.bg);
      }
      // Attribute 0x1F has its plain string at index 62 and its line-drawing one at 63. Cell
      // computes the same index as its key.
      attr_[static_cast<std::size_t>(a * 2 + line)] = std::move(s);
    }
  }

  enter_ = Cap("smcup") + Cap("enacs") + Cap("smkx") + std::string(kAltSendsEscOn) + std::string(kMouseOn);
  // The modes and attributes are undone before rmcup goes back to the ordinary screen.
  leave_ = std::string(kMouseOff) + std::string(kAltSendsEscOff) + Cap("rmkx");
  if (cursor_shapes_) leave_ += kCursorShapeDefault;
  leave_ += sgr0_ + cnorm_ + Cap("rmcup");
  Forget();
}

void Renderer::Forget() {
  row_ = col_ = -1;
  attr_key_ = -1;
  visibility_ = -1;
  decscusr_ = -1;
}

void Renderer::MoveTo(int trow, int col, std::string& out) {
  if (row_ == trow && col_ == col) return;
  if (cup_ != nullptr) {
    // cup counts rows and columns from 0, while the callers count from 1.
    if (const char* s = tiparm(cup_, trow - 1, col - 1)) out += WithoutPadding(s);
  }
  row_ = trow;
  col_ = col;
}

void Renderer::Blank(std::string& out) {
  // Attributes are reset before the clear, since many terminals fill erased cells with the current
  // background colour. Clearing also homes the cursor, which is why the place is known to be 1, 1
  // afterwards.
  out += sgr0_;
  out += clear_;
  attr_key_ = -1;
  row_ = col_ = 1;
}

void Renderer::Cell(int trow, int col, kelbo::Cell cell, TerminalSize size, std::string& out) {
  if (skip_last_cell_ && trow == size.rows && col == size.cols) return;
  const CellLook look = LookOf(cell.attr, mode_);
  // A blank look draws a space in place of the character but keeps the cell's attribute, so its
  // background still shows.
  const Glyph8& g = glyph_[look.blank ? std::size_t{' '} : cell.ch];
  MoveTo(trow, col, out);
  // The character set is part of the key: a line-drawing glyph after a plain one with the same
  // attribute still sends a new string.
  const int key = cell.attr * 2 + (g.line ? 1 : 0);
  if (key != attr_key_) {
    out += attr_[static_cast<std::size_t>(key)];
    attr_key_ = key;
  }
  out.append(g.bytes, g.len);
  // At the right margin the cursor waits to wrap: its place is not known.
  if (col >= size.cols) {
    row_ = col_ = -1;
  } else {
    ++col_;
  }
}

void Renderer::Cursor(const ScreenModel& model, TerminalSize size, std::string& out) {
  int col = model.cursor_col < 1 ? 1 : (model.cursor_col > kScreenCols ? kScreenCols : model.cursor_col);
  int row = model.cursor_row < 1 ? 1 : (model.cursor_row > kScreenRows ? kScreenRows : model.cursor_row);
  // On the row a short terminal leaves out, the cursor shows just above it.
  int trow = TerminalRowOf(row, model, size);
  // If the spare row is row 1, the row above is 0 and has no place either; the max then puts the
  // cursor on terminal row 1.
  if (trow == 0) trow = std::max(1, TerminalRowOf(row - 1, model, size));
  MoveTo(trow, col, out);
  const CursorLook look = CursorLookOf(model.shape);
  if (look.visibility != visibility_) {
    out += look.visibility == 0 ? civis_ : (look.visibility == 2 ? cvvis_ : cnorm_);
    visibility_ = look.visibility;
  }
  // While the cursor is hidden a new shape is neither sent nor recorded, so it goes out once the
  // cursor shows again.
  if (look.visibility != 0 && look.decscusr != decscusr_) {
    decscusr_ = look.decscusr;
    if (cursor_shapes_) out += "\x1b[" + std::to_string(look.decscusr) + " q";
  }
}

void Renderer::Repaint(const ScreenModel& model, TerminalSize size, std::string& out) {
  Forget();
  // The terminal may have been reset meanwhile (another program ran in it).
  out += kMouseOn;
  Blank(out);
  for (int row = 1; row <= kScreenRows; ++row) {
    const int trow = TerminalRowOf(row, model, size);
    if (trow == 0) continue;
    // Cells go left to right, so MoveTo sends an address for the first cell of a row and finds the
    // cursor in place for the rest.
    for (int col = 1; col <= kScreenCols; ++col) Cell(trow, col, model.At(col, row), size, out);
  }
  Cursor(model, size, out);
}

// Fits only when `shown` is on the terminal at this same size and with the same row placement.
// Rows are placed by the model's spare row alone, so if that moves on a short terminal, unchanged
// rows are not redrawn at their new place and a Repaint is needed.
void Renderer::Changes(const ScreenModel& model, const ScreenModel& shown, TerminalSize size,
                       std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t first = static_cast<std::size_t>((row - 1) * kScreenCols);
    if (std::equal(&model.cells[first], &model.cells[first] + kScreenCols, &shown.cells[first])) continue;
    const int trow = TerminalRowOf(row, model, size);
    if (trow == 0) continue;
    for (int col = 1; col <= kScreenCols; ++col) {
      const kelbo::Cell& cell = model.At(col, row);
      if (!(cell == shown.At(col, row))) Cell(trow, col, cell, size, out);
    }
  }
  Cursor(model, size, out);
}

void Renderer::Notice(TerminalSize size, std::string& out) {
  Forget();
  Blank(out);
  const std::vector<std::string> lines = SizeNotice(size.cols, size.rows);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < size.rows; ++i) {
    MoveTo(static_cast<int>(i) + 1, 1, out);
    out += lines[i];
    // The text's width is not tracked, so the place is dropped and the next MoveTo sends a full
    // address.
    row_ = col_ = -1;
  }
  out += civis_;
  visibility_ = 0;
}

}  // namespace kelbo::backend

// Last: term.h turns many short names into macros.
#include <term.h>

namespace kelbo::backend {

bool LoadTerminfo(const char* term, int fd) {
  int err = 0;
  // Given a place for the error code, setupterm returns on failure; with a null pointer it would
  // print a message and exit the program.
  return setupterm(term, fd, &err) == OK;
}

void UnloadTerminfo() {
  // Strings from tigetstr belong to the entry, so a Renderer's cup_ is no longer valid after this
  // until Init runs on a newly loaded one. The null test lets a second call do nothing.
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace kelbo::backend
