#include "screens/main_screen.h"

#include <string_view>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "game/game_state.h"
#include "toolkit/screen.h"
#include "toolkit/core/text.h"

namespace kelbo {

// \x11\xD9 is the Enter sign in code page 437.
const char* const RandomStatusText =
    "F1-speed F2-pause \x11\xD9-step F3-reselect F5-insert F7-graph F9-reset ESC-quit";
const char* const EntryStatusText =
    "F1-speed F2-pause \x11\xD9-step F3-reselect F5-auto F7-graph F9-reset ESC-quit";

ScreenAnchor WeeksPanelAnchor, MatchesPanelAnchor, WonPanelAnchor, SpentPanelAnchor,
    DrawingPanelAnchor, SpeedPanelAnchor, GamesPanelAnchor;
ScreenAnchor SetBoxAnchor;

// A Col below 1 is fine: every position taken from it adds at least 8.
const std::array<ScreenAnchor, 6> SetBoxPositions = {{
    {0, 0},  // unused
    {-2, 10},
    {22, 10},
    {46, 10},
    {-6, 14},
    {49, 14},
}};

std::int16_t PanelLabelFg = kPanelLabelFg, PanelLabelBg = kPanelLabelBg,
             PanelValueFg = kPanelValueFg, PanelValueBg = kPanelValueBg;

std::uint32_t MainScreenDrawings = 0, PanelClearings = 0;

namespace {

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// A two-line label panel at the anchor, its second row left blank for the
// values, and the shadow of exactly its frame.
void DrawLabelPanel(ScreenAnchor& anchor, std::int16_t col, std::int16_t row, std::int16_t fg,
                    std::string_view label) {
  anchor = {col, row};
  TwoLineLabelBox(col, row, fg, PanelLabelBg, 2, label, "");
  const int right = col + static_cast<int>(label.size()) + 1;
  DrawShadow(U8(col - 2), U8(row - 1), U8(right), U8(row + 2));
}

}  // namespace

void DrawMainScreen() {
  ClearScreen();
  // The panel figures' lines start anew: nothing of theirs is left to blank.
  ++MainScreenDrawings;
  // The bottom of the frame carries nothing: a 24-row terminal goes without it.
  SetSpareRow(24);
  DrawPanel(1, 1, 80, 24, 15, 0, 2, 177, 15, 0);
  WriteCentered(1, 7, 0, "The Honest Weekly Draw Revealer");

  DrawLabelPanel(WeeksPanelAnchor, 5, 4, PanelLabelFg, "  Weeks     Years  ");
  DrawLabelPanel(MatchesPanelAnchor, 23, 19, 14, "Matches : Three  Four  Five  Six ");
  DrawLabelPanel(WonPanelAnchor, 58, 4, PanelLabelFg, "  Est. Bucks Won  ");
  DrawLabelPanel(SpentPanelAnchor, 31, 4, PanelLabelFg, "  $$ Bucks Spent $$ ");

  DrawingPanelAnchor = {25, 14};
  {
    const int c = DrawingPanelAnchor.Col, r = DrawingPanelAnchor.Row;
    LabelBox(static_cast<std::int16_t>(c + 4), static_cast<std::int16_t>(r), 10, 0, 1,
             "                        ");
    WriteText(U8(c + 9), U8(r - 1), 10, 0, "Lotto Drawing");
  }

  ClearBox(1, 25, 80, 25, 1, 7);
  WriteHotKeyLine(0, 25, 0, 7, 4, Game.StatusLine);

  SpeedPanelAnchor = {6, 18};
  {
    const int c = SpeedPanelAnchor.Col, r = SpeedPanelAnchor.Row;
    DrawPanel(U8(c), U8(r), U8(c + 10), U8(r + 2), 9, 0, 1, 32, 0, 7);
    WriteTextBetween(U8(c), U8(c + 10), U8(r), 14, 0, "Speed");
  }

  GamesPanelAnchor = {64, 19};
  {
    const int c = GamesPanelAnchor.Col, r = GamesPanelAnchor.Row;
    DrawPanel(U8(c - 2), U8(r - 1), U8(c + 13), U8(r + 1), 9, 0, 1, 32, 1, 0);
    WriteTextBetween(U8(c - 2), U8(c + 13), U8(r - 1), 14, 0, "Games Played");
  }
}

void DrawSetBox() {
  const int s = Game.CurrentSet;
  if (s < 1 || s > 5) return;  // no such box
  SetBoxAnchor = SetBoxPositions[static_cast<std::size_t>(s)];
  const int c = SetBoxAnchor.Col, r = SetBoxAnchor.Row;
  DrawPanel(U8(c + 9), U8(r - 1), U8(c + 29), U8(r + 1), 14, 1, 1, 32, 14, 1);
  Text caption = "Set ";
  caption += static_cast<char>('0' + s);
  WriteTextBetween(U8(c + 9), U8(c + 29), U8(r - 1), 14, 1, caption);
  for (int i = 1; i <= 6; ++i) WriteText(U8(c + 8 + 3 * i), U8(r), 0, 7, "  ");
}

void ShowPickSets() {
  for (Game.CurrentSet = 1; Game.CurrentSet <= 5; ++Game.CurrentSet) {
    DrawSetBox();
    WriteText(U8(SetBoxAnchor.Col + 11), U8(SetBoxAnchor.Row), 0, 7,
              Game.PickSets[static_cast<std::size_t>(Game.CurrentSet)].SetText);
  }
  Game.CurrentSet = 5;
  WriteHotKeyLine(0, 25, 0, 7, 4, Game.StatusLine);
}

// The panel figures grow only within these columns (the games line aside,
// which is not blanked here), so no wider figure is left beyond them.
void ClearPanels() {
  const auto fg = U8(PanelLabelFg), bg = U8(PanelLabelBg);
  const ScreenAnchor w = WeeksPanelAnchor, m = MatchesPanelAnchor, won = WonPanelAnchor,
                     sp = SpentPanelAnchor, d = DrawingPanelAnchor, spd = SpeedPanelAnchor;
  ClearBox(U8(w.Col), U8(w.Row + 1), U8(w.Col + 19), U8(w.Row + 1), fg, bg);
  ClearBox(U8(m.Col), U8(m.Row + 1), U8(m.Col + 33), U8(m.Row + 1), fg, bg);
  ClearBox(U8(won.Col), U8(won.Row + 1), U8(won.Col + 18), U8(won.Row + 1), fg, bg);
  ClearBox(U8(sp.Col), U8(sp.Row + 1), U8(sp.Col + 20), U8(sp.Row + 1), fg, bg);
  // From two columns right of the drawing's start: the first number stays
  // until the next drawing.
  ClearBox(U8(d.Col + 7), U8(d.Row), U8(d.Col + 28), U8(d.Row), 7, 0);
  ClearBox(U8(spd.Col + 1), U8(spd.Row + 1), U8(spd.Col + 8), U8(spd.Row + 1), fg, bg);
  ++PanelClearings;
}

}  // namespace kelbo
