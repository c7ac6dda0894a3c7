/*
 * Checks how the program's arguments choose random or entry mode and music, and which of them lead
 * to the usage text. Each case starts from a reset record and calls ParseCommandLine, which asks
 * for usage by throwing ProgramExit with code 0 and otherwise leaves its result in Game. Separate
 * tests pin the status lines' bytes and the usage text.
 */
#include "sim/command_line.h"

#include <gtest/gtest.h>

#include "screens/main_screen.h"
#include "game/game_state.h"
#include "sim/program_state.h"
#include "tests/support/fakes.h"
#include "toolkit/program_exit.h"

namespace kelbo {
namespace {

struct ParseCase {
  std::vector<std::string> args;
  bool usage;
  bool random;
  bool music;
  // The arguments name the case; gtest would otherwise print the raw bytes,
  // padding and all.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ModesMusicAndUsage) {
  const ParseCase& c = GetParam();
  testing::FakePlatform fp;
  ResetProgramState(fp.platform());
  // Switched on first, so that a case without music shows that the arguments turned it off.
  Game.MusicOn = true;
  SetCommandLine(c.args);
  bool usage = false;
  try {
    ParseCommandLine();
  } catch (const ProgramExit& e) {
    usage = true;
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.message, UsageText());
  }
  EXPECT_EQ(usage, c.usage);
  // The random and music columns of a usage case are not compared.
  if (c.usage) return;
  EXPECT_EQ(Game.RandomMode, c.random);
  EXPECT_EQ(Game.MusicOn, c.music);
  EXPECT_EQ(Game.StatusLine, c.random ? RandomStatusText : EntryStatusText);
  EXPECT_EQ(Game.PickSets[1].SetText.empty(), !c.random);
}

// Letters count in either case and an unknown later argument is ignored, but the first must be r
// or i: n alone, or random spelled out, gives usage.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(ParseCase{{}, true, false, true}, ParseCase{{"r"}, false, true, true},
                      ParseCase{{"I"}, false, false, true}, ParseCase{{"i", "n"}, false, false, false},
                      ParseCase{{"r", "x"}, false, true, true}, ParseCase{{"R", "N", "z"}, false, true, false},
                      ParseCase{{"n"}, true, false, false}, ParseCase{{"random"}, true, false, true},
                      ParseCase{{"-h"}, true, false, true}, ParseCase{{""}, true, false, true}));

TEST(StatusTextTest, EnterSignIsCodePage437) {
  EXPECT_EQ(std::string_view(RandomStatusText).size(), 74u);
  EXPECT_EQ(std::string_view(EntryStatusText).size(), 72u);
  // Each half of the sign is a single byte here; in UTF-8 it would take three.
  EXPECT_EQ(std::string_view(RandomStatusText).substr(18, 2), "\x11\xD9");
}

TEST(UsageTextTest, LinesInOrderWithTheirGaps) {
  EXPECT_EQ(UsageText(),
            "useage:\n\nKELBO [R|I] [N]\n\nKELBO r  (selects random base picks.)\n"
            "KELBO i  (allows entry of 5 lotto picks.)\nKELBO r n (turns off music)\n"
            "KELBO runs N [options] (N runs at once; runs alone lists the options)\n"
            "KELBO odds [options] (the exact odds of a game; odds --list lists the games)\n"
            "KELBO --help (lists the keys; ? shows them on the main screen)\n");
}

}  // namespace
}  // namespace kelbo
