// The screens layer's reset.
#include "screens/screens.h"

#include "screens/entry_form.h"
#include "screens/main_screen.h"
#include "screens/expectations.h"

namespace kelbo {

// The panel colours return to their k constants and EntryField to 1, the first field, not 0. A
// module variable added to this layer needs its own line here.
void ResetScreens() {
  WeeksPanelAnchor = MatchesPanelAnchor = WonPanelAnchor = SpentPanelAnchor = ScreenAnchor{};
  DrawingPanelAnchor = SpeedPanelAnchor = GamesPanelAnchor = SetBoxAnchor = ScreenAnchor{};
  PanelLabelFg = kPanelLabelFg;
  PanelLabelBg = kPanelLabelBg;
  PanelValueFg = kPanelValueFg;
  PanelValueBg = kPanelValueBg;
  MainScreenDrawings = 0;
  PanelClearings = 0;
  EntryField = 1;
  ResetOddsLedger();
}

}  // namespace kelbo
