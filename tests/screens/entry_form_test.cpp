#include "screens/entry_form.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/main_screen.h"
#include "game/game_state.h"
#include "tests/screens/screens_start.h"
#include "tests/support/fakes.h"
#include "toolkit/field.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::FakePlatform;
using testing::RowText;

// One key's bytes, arriving after_us after the key before it. Keys after a
// mouse click come later: the editor drops what is typed ahead of it.
struct Key {
  std::string bytes;
  std::int64_t after_us = 0;
};
Key Later(std::string_view bytes) { return {std::string(bytes), 1'000'000}; }
Key Click(int button) {
  return {seq::MousePress(button, 40, 13) + seq::MouseRelease(button, 40, 13), 0};
}

constexpr int kReturned = -1;

class EntryFormTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new platform, and the main screen in entered mode as StartUp leaves it.
  void Fresh() {
    owned = std::make_unique<FakePlatform>();
    testing::StartScreensLayer(*owned);
    Game.StatusLine = EntryStatusText;
    DrawMainScreen();
  }
  // Runs the form on the keys; the exit code when the program ended, or
  // kReturned when the form returned.
  int Run(const std::vector<Key>& keys) {
    for (const Key& k : keys) fp().terminal.SendAfter(k.after_us, k.bytes);
    try {
      EnterPickSets();
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return kReturned;
  }
  int Beeps() const {
    int n = 0;
    for (const auto& t : owned->speaker.Tones()) {
      EXPECT_EQ(t.hz, 200u);
      EXPECT_EQ(t.ms, 200);
      ++n;
    }
    return n;
  }
  FakePlatform& fp() { return *owned; }
  std::unique_ptr<FakePlatform> owned;
};

std::string Set(int s) { return Game.PickSets[static_cast<std::size_t>(s)].SetText.str(); }

TEST_F(EntryFormTest, KeyPathsGiveTheseSets) {
  const Key enter{std::string(seq::kEnter)}, tab{std::string(seq::kTab)},
      f10{std::string(seq::kF10)}, up{std::string(seq::kUp)}, down{std::string(seq::kDown)};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::array<const char*, 5> sets;
    int beeps;
  };
  const Case cases[] = {
      {"5, 5, 12 and Tab: a set of two, then set 2",
       {{"5"}, enter, {"5"}, enter, {"12"}, tab, {"1"}, f10},
       {" 5 12", " 1", "", "", ""},
       0},
      {"30 then 5 is reordered", {{"30"}, enter, {"5"}, f10}, {" 5 30", "", "", "", ""}, 0},
      // The warning takes the x; without it the field would hold x7.
      {"Enter on an empty field warns", {enter, {"x"}, {"7"}, f10}, {" 7", "", "", "", ""}, 0},
      // A warning would take the 7 and leave the set empty.
      {"Down on an empty field does not warn", {down, {"7"}, f10}, {" 7", "", "", "", ""}, 0},
      // Down's scan code must not come through as a typed P.
      {"Down dismissing the warning leaves nothing pending",
       {enter, down, {"5"}, f10},
       {" 5", "", "", "", ""},
       0},
      {"50 with Enter in field 3 warns, field 4 is next, 50 is left out",
       {{"1"}, enter, {"2"}, enter, {"50"}, enter, {"x"}, {"9"}, f10},
       {" 1  2  9", "", "", "", ""},
       0},
      // Field 1 is typed into twice: 1 and then 3 make 13.
      {"Up in field 1 leads to field 6 and Down in field 6 back to field 1",
       {{"1"}, up, {"2"}, down, {"3"}, f10},
       {" 2 13", "", "", "", ""},
       0},
      {"Enter in field 6 leads to field 1",
       {{"1"}, up, {"5"}, enter, {"2"}, f10},
       {" 5 12", "", "", "", ""},
       0},
      {"F10 in field 3 ends the form, the other sets stay empty",
       {{"4"}, enter, {"8"}, enter, f10},
       {" 4  8", "", "", "", ""},
       0},
      {"F10 on an empty set 1 beeps and ends the form", {f10}, {"", "", "", "", ""}, 1},
      {"F10 on an empty set 2 beeps and stays on set 2",
       {{"1"}, tab, f10, {"2"}, f10},
       {" 1", " 2", "", "", ""},
       1},
      {"F10 on an empty set 3 beeps and ends the form",
       {{"1"}, tab, {"2"}, tab, f10},
       {" 1", " 2", "", "", ""},
       1},
      {"Tab on an empty set beeps once and stays", {tab, {"3"}, f10}, {" 3", "", "", "", ""}, 1},
      // Set 1 opens again on its rebuilt " 1": the 7 overwrites the full field's last cell.
      {"Tab wraps from set 5 to set 1",
       {{"1"}, tab, {"2"}, tab, {"3"}, tab, {"4"}, tab, {"5"}, tab, {"7"}, f10},
       {" 7", " 2", " 3", " 4", " 5"},
       0},
      {"left button ends the edit without moving and keeps the text",
       {{"1"}, Click(0), Later("2"), f10},
       {"12", "", "", "", ""},
       0},
      {"right button drops the typing and does not end the program",
       {{"1"}, Click(2), Later("4"), f10},
       {" 4", "", "", "", ""},
       0},
      {"07, +8, $A and a repeated 7 mark 7, 8 and 10",
       {{"07"}, down, {"+8"}, down, {"$A"}, down, {"7"}, f10},
       {" 7  8 10", "", "", "", ""},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // None of these sets can win: a key for the warning that says so.
    std::vector<Key> keys = c.keys;
    keys.push_back({" "});
    ASSERT_EQ(Run(keys), kReturned);
    for (int s = 1; s <= 5; ++s)
      EXPECT_EQ(Set(s), c.sets[static_cast<std::size_t>(s - 1)]) << "set " << s;
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_TRUE(fp().terminal.ScriptDone());
  }
}

TEST_F(EntryFormTest, LeavingASetRebuildsItsFieldsInOrder) {
  ASSERT_EQ(Run({{"30"}, {std::string(seq::kEnter)}, {"5"}, {std::string(seq::kEnter)},
                 {"30"}, {std::string(seq::kF10)}, {" "}}),
            kReturned);
  const PickSet& set = Game.PickSets[1];
  EXPECT_EQ(set.Numbers[1], " 5");
  EXPECT_EQ(set.Numbers[2], "30");
  for (int k = 3; k <= 6; ++k) EXPECT_TRUE(set.Numbers[static_cast<std::size_t>(k)].empty()) << k;
  EXPECT_FALSE(set.SetEmpty);
  EXPECT_TRUE(Game.PickSets[2].SetEmpty);
}

TEST_F(EntryFormTest, AfterF10TheBoxesShowTheSetsAndTheStatusLineIsBack) {
  Game.LastKey = 77;
  ASSERT_EQ(Run({{"1"}, {std::string(seq::kDown)}, {"22"}, {std::string(seq::kTab)}, {"49"},
                 {std::string(seq::kF10)}, {" "}}),
            kReturned);
  EXPECT_EQ(Game.LastKey, 0);
  EXPECT_EQ(RowText(25), "   " + std::string(EntryStatusText) + "     ");
  EXPECT_EQ(Screen().At(4, 25).attr, 0x74);  // the F of F1
  EXPECT_EQ(Screen().At(5, 25).attr, 0x74);
  EXPECT_EQ(Screen().At(6, 25).attr, 0x70);
  EXPECT_EQ(RowText(10).substr(8, 5), " 1 22");
  EXPECT_EQ(RowText(10).substr(32, 2), "49");
  // Set 3 was never reached: six blank slots.
  EXPECT_EQ(RowText(10).substr(56, 17), std::string(17, ' '));
  EXPECT_EQ(Screen().At(57, 10).attr, 0x70);
  EXPECT_EQ(Screen().At(59, 10).attr, 0x1E);
  EXPECT_EQ(EntryField, 1);
  std::bitset<256> exits;
  for (int k : {9, 196, 200, 208}) exits.set(static_cast<std::size_t>(k));
  EXPECT_EQ(FieldExitKeys, exits);
}

// The keys run out while field 4 is open: the screen as the player sees it.
TEST_F(EntryFormTest, TheRefusedTextStaysInItsFieldAfterTheWarning) {
  EXPECT_EQ(Run({{"1"}, {std::string(seq::kEnter)}, {"2"}, {std::string(seq::kEnter)}, {"50"},
                 {std::string(seq::kEnter)}, {"x"}}),
            129);
  // Set 1's fields 1 to 4, in columns 9, 12, 15 and 18.
  const std::string dots = "\xFA\xFA";
  EXPECT_EQ(RowText(10).substr(8, 11), "1\xFA 2\xFA 50 " + dots);
  // The warning's screen is gone again.
  EXPECT_EQ(RowText(12).substr(1, 78), std::string(78, '\xB1'));
  // The form's own status line, centred from column 4, its capitals in red.
  const std::string status = kEntryFormStatusText;
  EXPECT_EQ(RowText(25), "   " + status + "     ");
  EXPECT_EQ(Screen().At(5, 25).attr, 0x70);  // e of enter
  const int tab = 4 + static_cast<int>(status.find("TAB"));
  EXPECT_EQ(Screen().At(tab, 25).attr, 0x74);
  EXPECT_EQ(Screen().At(tab + 2, 25).attr, 0x74);
}

// F10 had moved the field on; the refused set starts again at field 1, its
// fields shown empty as the set now is.
TEST_F(EntryFormTest, ARefusedSetOpensAgainAtItsFirstField) {
  EXPECT_EQ(Run({{"1"}, {std::string(seq::kTab)}, {"50"}, {std::string(seq::kF10)}, {"2"}}), 129);
  EXPECT_EQ(RowText(10).substr(32, 5), "2\xFA \xFA\xFA");
  EXPECT_EQ(Beeps(), 1);
}

// A set comes back with the numbers it holds, in order, and empty fields
// for the rest: not with what was typed into it.
TEST_F(EntryFormTest, ARevisitedSetShowsTheNumbersItHolds) {
  const Key enter{std::string(seq::kEnter)}, tab{std::string(seq::kTab)};
  EXPECT_EQ(Run({{"5"}, enter, {"5"}, enter, {"12"}, tab, {"1"}, tab, {"2"}, tab, {"3"}, tab,
                 {"4"}, tab}),
            129);
  const std::string dots = "\xFA\xFA";
  EXPECT_EQ(RowText(10).substr(8, 17), " 5 12 " + dots + " " + dots + " " + dots + " " + dots);
  for (int col : {9, 10, 12, 13, 24, 25}) EXPECT_EQ(Screen().At(col, 10).attr, 0x70) << col;
}

// The form ends on sets that cannot win: a warning says so, and a key goes
// on. A set of six different numbers anywhere, and no warning.
TEST_F(EntryFormTest, SetsThatCannotWinAreNamedWhenTheFormEnds) {
  const Key down{std::string(seq::kDown)}, f10{std::string(seq::kF10)};
  const std::vector<Key> sevens = {{"7"}, down, {"7"}, down, {"7"}, down, {"7"}, down, {"7"},
                                   down, {"7"}, f10};
  // Without a key the warning still waits: the screen as it stands there.
  ASSERT_EQ(Run(sevens), 129);
  EXPECT_EQ(RowText(10).substr(38, 7), "WARNING");
  EXPECT_NE(RowText(12).find("No Jackpot Possible"), std::string::npos) << RowText(12);
  EXPECT_NE(RowText(13).find("No set holds six different numbers"), std::string::npos)
      << RowText(13);
  EXPECT_NE(RowText(16).find("Press A Key"), std::string::npos) << RowText(16);
  const int warning = 40 - 34 / 2;
  EXPECT_EQ(Screen().At(warning, 10).ch, 0xC9);  // the double frame's corner
  EXPECT_EQ(Screen().At(warning + 3, 13).attr, 0x17);

  // A key, and the form returns over the restored screen.
  Fresh();
  std::vector<Key> keys = sevens;
  keys.push_back({"x"});
  ASSERT_EQ(Run(keys), kReturned);
  EXPECT_EQ(Set(1), " 7");
  EXPECT_EQ(Game.LastKey, 0);
  EXPECT_EQ(RowText(13).find("No set"), std::string::npos);
  EXPECT_TRUE(fp().terminal.ScriptDone());

  // Blank sets too.
  Fresh();
  ASSERT_EQ(Run({f10}), 129);
  EXPECT_NE(RowText(12).find("No Jackpot Possible"), std::string::npos) << RowText(12);

  // Six numbers in set 2: no warning, and no key wanted.
  Fresh();
  keys = {{"1"}, {std::string(seq::kTab)}};
  for (const char* n : {"3", "9", "27", "44", "45", "12"}) {
    keys.push_back({n});
    keys.push_back(down);
  }
  keys.push_back(f10);
  ASSERT_EQ(Run(keys), kReturned);
  EXPECT_EQ(Set(2), " 3  9 12 27 44 45");
  EXPECT_TRUE(fp().terminal.ScriptDone());
  for (int row = 9; row <= 17; ++row)
    EXPECT_EQ(RowText(row).find("WARNING"), std::string::npos) << row;
}

TEST_F(EntryFormTest, EscEndsTheProgramWithABlankLightGreyOnBlueScreen) {
  EXPECT_EQ(Run({{"1"}, {std::string(seq::kTab)}, {"5"}, {std::string(seq::kEsc)}}), 0);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(Screen().At(col, row), (Cell{' ', 0x17})) << col << "," << row;
}

}  // namespace
}  // namespace kelbo
