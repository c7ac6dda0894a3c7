// The screens layer's one reset: every module's state back to its start.
#pragma once

namespace kelbo {

// main_screen.cpp  the panel anchors, the set box anchor, the panel colours
//                  and the counts of drawings and clearings
// entry_form.cpp   the field the next edit opens (EntryField)
// odds.cpp         the ledger of expectations (ResetOddsLedger)
// graph.cpp and odds_page.cpp keep no state.
void ResetScreens();

}  // namespace kelbo
