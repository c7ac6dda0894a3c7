// The key help page that `?` opens on the main screen, and the same keys as
// plain text for `kelbo --help`.
#pragma once

#include <string>

namespace kelbo {

// Draws the page over the whole screen (rows 1 to 24, row 25 blank) and waits
// for one key, which it consumes.
void ShowKeyHelp();

// Every key of the main screen, the entry form and the field editor, with
// their Alt forms, as lines of plain text.
std::string KeyHelpText();

}  // namespace kelbo
