#include "screens/entry_form.h"

#include <bitset>
#include <cstddef>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "screens/main_screen.h"
#include "game/game_state.h"
#include "toolkit/field.h"
#include "toolkit/keys.h"

namespace kelbo {

std::int16_t EntryField = 1;

const char* const kEntryFormStatusText =
    " enter your lotto picks   TAB - next  F10 - done  ESCape - quit program ";

namespace {

PickSet& CurrentPickSet() { return Game.PickSets[static_cast<std::size_t>(Game.CurrentSet)]; }

bool InRange(int v) { return v >= 1 && v <= 49; }

// A set left once comes back with its fields as the set now holds them: its
// numbers in order, the rest as empty fields.
void ShowSetFields(std::uint8_t base, std::uint8_t row) {
  const PickSet& set = CurrentPickSet();
  for (std::size_t k = 1; k <= 6; ++k) {
    Text cells = set.Numbers[k];
    while (cells.size() < 2) cells += static_cast<char>(FieldFillChar);
    WriteText(static_cast<std::uint8_t>(base + 3 * k), row, FieldFg, FieldBg,
              cells.view().substr(0, 2));
  }
}

// Only a set of six different numbers can match a whole drawing.
bool JackpotPossible() {
  for (std::size_t s = 1; s <= 5; ++s)
    if (!Game.PickSets[s].Numbers[6].empty()) return true;
  return false;
}

}  // namespace

void EnterPickSets() {
  ClearPickSets();
  EntryField = 1;
  for (Game.CurrentSet = 1; Game.CurrentSet <= 5; ++Game.CurrentSet) DrawSetBox();
  ClearBox(1, 25, 80, 25, 0, 7);
  WriteHotKeyLine(0, 25, 0, 7, 4, kEntryFormStatusText);
  FieldExitKeys.reset();
  for (std::uint8_t k : {key::kTab, key::kF10, key::kUp, key::kDown}) FieldExitKeys.set(k);

  Game.CurrentSet = 1;
  std::bitset<6> left;
  for (;;) {
    SetBoxAnchor = SetBoxPositions[static_cast<std::size_t>(Game.CurrentSet)];
    if (left.test(static_cast<std::size_t>(Game.CurrentSet)))
      ShowSetFields(static_cast<std::uint8_t>(SetBoxAnchor.Col + 8),
                    static_cast<std::uint8_t>(SetBoxAnchor.Row));
    do {
      EditPickField(static_cast<std::uint8_t>(SetBoxAnchor.Col + 8),
                    static_cast<std::uint8_t>(SetBoxAnchor.Row));
      if (LastExitKey == key::kEsc) ExitProgram("", true);
    } while (LastExitKey != key::kTab && LastExitKey != key::kF10);
    EntryField = 1;
    CollectSetNumbers();
    BuildSetText(Game.CurrentSet);
    left.set(static_cast<std::size_t>(Game.CurrentSet));
    // A refused set stays current. Only for set 2 does F10 not end the form.
    if (CurrentPickSet().SetEmpty) {
      --Game.CurrentSet;
      Beep(1, 200, 200);
      if (Game.CurrentSet == 1) LastExitKey = 0;
    }
    ++Game.CurrentSet;
    if (Game.CurrentSet > 5) Game.CurrentSet = 1;
    if (LastExitKey == key::kF10) break;
  }
  EntryField = 1;
  ClearBox(1, 25, 80, 25, 0, 7);
  ShowPickSets();
  // Sets that cannot win make a run without end: the player is told, and
  // may still watch the small wins.
  if (!JackpotPossible()) {
    SaveMainScreen();
    WarningBox("No Jackpot Possible", "No set holds six different numbers", "");
    RestoreMainScreen();
  }
  Game.LastKey = 0;
}

void EditPickField(std::uint8_t base, std::uint8_t row) {
  if (EntryField < 1 || EntryField > 6) EntryField = 1;
  const int k = EntryField;
  Text& field = CurrentPickSet().Numbers[static_cast<std::size_t>(k)];
  EditField(static_cast<std::uint8_t>(base + 3 * k), row, 2, "", 0, field);
  const int v = TextToInt(field);
  switch (LastExitKey) {
    case key::kTab:
      EntryField = 1;
      break;
    case key::kUp:
      EntryField = static_cast<std::int16_t>(k == 1 ? 6 : k - 1);
      break;
    case key::kDown:
      EntryField = static_cast<std::int16_t>(k == 6 ? 1 : k + 1);
      break;
    case key::kEnter:
    case key::kF10:
      EntryField = static_cast<std::int16_t>(k == 6 ? 1 : k + 1);
      // The field has moved on already: after the warning the next one is
      // edited and the refused text stays where it was typed.
      if (!InRange(v)) ReportRangeError();
      break;
    default:
      break;  // Esc and the mouse buttons edit the same field again
  }
}

void ReportRangeError() {
  if (LastExitKey == key::kEsc || LastExitKey == key::kTab || LastExitKey == key::kF10) return;
  SaveMainScreen();
  WarningBox("Range Error", "Enter Numbers Between 1 and 49 only!", "");
  RestoreMainScreen();
}

void CollectSetNumbers() {
  ClearDrawFlags();
  const PickSet& set = CurrentPickSet();
  for (int k = 1; k <= 6; ++k) {
    const int v = TextToInt(set.Numbers[static_cast<std::size_t>(k)]);
    if (InRange(v)) Game.PickFlags[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
  }
}

}  // namespace kelbo
