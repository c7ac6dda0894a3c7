/*
 * Presents the program's keys from three tables, either as a full-screen page or as plain text.
 * ShowKeyHelp and KeyHelpText read the same tables, so a changed entry shows in both, while the
 * two notes appear on the page alone. The page has fixed rows and columns, so a longer table or
 * text has to be checked against its neighbours; the plain text simply grows.
 */
#include "screens/key_help.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

struct KeyLine {
  std::string_view key;
  std::string_view alt;  // empty: none
  std::string_view what;
};

// Twelve entries fill rows 3 to 14 and the tune note takes row 15, right above the next headings;
// one more entry would push the note onto their row. Descriptions start at column 20, which leaves
// 60 columns before the frame.
constexpr KeyLine kMainKeys[] = {
    {"F1", "Alt+1", "run (paused); step the speed (running)"},
    {"F2", "Alt+2", "pause"},
    {"Enter", "", "paused: one more week (so do keys not listed)"},
    {"F3", "Alt+3", "reselect the picks"},
    {"F5", "Alt+5", "switch random and typed picks (resets tallies, pauses)"},
    {"F7", "Alt+7", "graph of how often each number was drawn; a week follows"},
    {"F8", "Alt+8", "the odds page"},
    {"F9", "Alt+9", "reset the tallies and pause; a week follows"},
    {"?", "", "the key help page"},
    {"Esc", "", "quit"},
    {"Ctrl-C", "", "quit at once"},
    {"Ctrl-Z", "", "suspend"},
};

constexpr KeyLine kFormKeys[] = {
    {"Tab", "", "next set"},
    {"Enter, Down", "", "next field"},
    {"Up", "", "previous field"},
    {"F10", "Alt+0", "done"},
    {"Esc", "", "quit the program"},
};

// The page shows this table with an Alt width of 0, so alt must stay empty here: the description
// would start in the same column and overwrite it. Alt+D therefore stands as a key of its own.
constexpr KeyLine kFieldKeys[] = {
    {"Left, Right", "", "move the cursor"},
    {"Home, End", "", "first, last character"},
    {"Ins", "", "insert or overwrite"},
    {"Del", "", "delete under the cursor"},
    {"Backspace", "", "delete before the cursor"},
    {"Alt+D", "", "empty the field"},
};

// What trips a player up, said under the keys it concerns.
constexpr std::string_view kTuneNote = "Keys pressed during the start-up tune wait for its end";
// Has to end before column 41, where the field editor's half begins: 34 characters from column 5
// end at 38.
constexpr std::string_view kFormNote = "Tab, F10 drop a number not in 1-49";

constexpr std::uint8_t kFrameFg = 15, kHeadFg = 14, kKeyFg = 15, kAltFg = 11, kWhatFg = 7,
                       kBg = 0;

// The key, its Alt form and what it does, from col: the key in key_width
// columns, the Alt form in alt_width.
void WriteKeyLine(std::uint8_t col, std::uint8_t row, int key_width, int alt_width, const KeyLine& k) {
  WriteText(col, row, kKeyFg, kBg, k.key);
  // A missing Alt form leaves its columns blank, so the descriptions stay aligned.
  if (!k.alt.empty()) WriteText(static_cast<std::uint8_t>(col + key_width), row, kAltFg, kBg, k.alt);
  WriteText(static_cast<std::uint8_t>(col + key_width + alt_width), row, kWhatFg, kBg, k.what);
}

void AppendSection(std::string& out, std::string_view head, std::span<const KeyLine> keys) {
  // Puts a blank line between sections but none before the first.
  if (!out.empty()) out += '\n';
  out += head;
  out += ":\n";
  for (const KeyLine& k : keys) {
    std::string key(k.key);
    if (!k.alt.empty()) key += ", " + std::string(k.alt);
    // Pads to 18 columns, or to two blanks past a longer key, so the resize never cuts a key: "F1,
    // Alt+1" has 9 characters and gets 9 blanks.
    key.resize(std::max<std::size_t>(key.size() + 2, 18), ' ');
    out += "  " + key + std::string(k.what) + "\n";
  }
}

}  // namespace

void ShowKeyHelp() {
  ClearScreen();
  DrawPanel(1, 1, 80, 24, kFrameFg, kBg, 2, ' ', kWhatFg, kBg);
  // Overwrites part of the top border, so it has to come after the panel.
  WriteCentered(1, 7, kBg, " Keys ");
  WriteText(3, 2, kHeadFg, kBg, "Main screen");
  std::uint8_t row = 3;
  for (const KeyLine& k : kMainKeys) WriteKeyLine(5, row++, 8, 7, k);
  WriteText(5, row, kWhatFg, kBg, kTuneNote);
  row = 16;
  WriteText(3, row, kHeadFg, kBg, "Entry form");
  WriteText(41, row, kHeadFg, kBg, "Field editor");
  for (std::size_t i = 0; i < std::size(kFormKeys); ++i)
    WriteKeyLine(5, static_cast<std::uint8_t>(row + 1 + i), 12, 7, kFormKeys[i]);
  // With five form keys on rows 17 to 21 the note lands on row 22, level with the last of the six
  // field keys. Row 23 is then the last one inside the frame.
  WriteText(5, static_cast<std::uint8_t>(row + 1 + std::size(kFormKeys)), kWhatFg, kBg, kFormNote);
  for (std::size_t i = 0; i < std::size(kFieldKeys); ++i)
    WriteKeyLine(43, static_cast<std::uint8_t>(row + 1 + i), 12, 0, kFieldKeys[i]);
  WriteCentered(23, kHeadFg, kBg, "Alt with a digit: the function key of that number.   Any key goes back");
  WaitKey();
}

std::string KeyHelpText() {
  std::string out;
  AppendSection(out, "Main screen", kMainKeys);
  AppendSection(out, "Entry form", kFormKeys);
  AppendSection(out, "Field editor", kFieldKeys);
  out += "Alt with a digit stands for the function key of that number (Alt+0 is F10).\n";
  return out;
}

}  // namespace kelbo
