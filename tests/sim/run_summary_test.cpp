#include "sim/program_state.h"
#include "sim/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "tests/support/fakes.h"

namespace kelbo {
namespace {

class RunSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(fp.platform()); }
  testing::FakePlatform fp;
};

TEST_F(RunSummaryTest, TypedRunWithAResetAndAModeSwitch) {
  Game.RandomMode = false;
  NoteRunStart();
  // 40 weeks, F9, 60 weeks, then F5: the run's 100th week.
  Game.GamesPlayed = 40;
  NoteTalliesReset();
  Game.GamesPlayed = 60;
  NotePicksChanged("F5");
  NoteTalliesReset();
  Game.GamesPlayed = 53;
  NotePicksChanged("F3");  // only the first change counts
  Game.Years = 1;
  Game.Weeks = 1;
  Game.BucksSpent = 265;
  Game.ThreeMatches = 4;
  Game.FourMatches = 1;
  Game.BucksWon = 170;
  EXPECT_EQ(RunSummary(false, 42),
            "KELBO played 2 years and 49 weeks: 153 games.\n"
            "Since the last reset, after 100 weeks of the run: 53 games.\n"
            "Spent $265, won $170, net -$95.\n"
            "Each dollar brought back $0.6415.\n"
            "Matches: three 4, four 1, five 0, six 0.\n"
            "Replay: KELBO_SEED=42 kelbo i (typing the same sets)\n"
            "The picks changed (F5) after 100 weeks: a replay is the same run only up to\n"
            "  there.\n");
}

// The first line counts the whole run; after F5 or F9 the next one says that
// the figures under it are those since the last reset. A run without a reset
// keeps its lines as they were.
TEST_F(RunSummaryTest, FirstLineCountsTheWholeRunAndTheFiguresSinceAResetAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> before_resets;  // the weeks played before each reset
    std::int64_t since;                        // and after the last
    const char* head;                          // the lines before "Spent"
  };
  const Case cases[] = {
      {"no reset", {}, 6, "KELBO played 0 years and 6 weeks: 6 games.\n"},
      {"F5 after six weeks, Esc on its form", {6}, 0,
       "KELBO played 0 years and 6 weeks: 6 games.\n"
       "Since the last reset, after 6 weeks of the run: 0 games.\n"},
      {"a reset after one week, one week since", {1}, 1,
       "KELBO played 0 years and 2 weeks: 2 games.\n"
       "Since the last reset, after 1 week of the run: 1 game.\n"},
      {"two resets, a year in all", {30, 22}, 1,
       "KELBO played 1 year and 1 week: 53 games.\n"
       "Since the last reset, after 52 weeks of the run: 1 game.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgramState(fp.platform());
    Game.RandomMode = true;
    NoteRunStart();
    for (std::int64_t weeks : c.before_resets) {
      Game.GamesPlayed = weeks;
      NoteTalliesReset();
      ResetTallies();
    }
    Game.GamesPlayed = c.since;
    Game.Weeks = static_cast<std::int16_t>(c.since % 52);
    Game.Years = c.since / 52;
    Game.BucksSpent = 5 * c.since;
    const std::string s = RunSummary(false, 1);
    EXPECT_EQ(s.substr(0, s.find("Spent ")), c.head) << s;
    EXPECT_EQ(s.find("Spent $" + std::to_string(5 * c.since) + ", won $0"), std::string(c.head).size()) << s;
  }
}

// Every line fits the 80 columns the program is built for, however large the
// figures, broken between words; the replay line stays whole to be pasted.
TEST_F(RunSummaryTest, EveryLineButTheReplayFitsEightyColumns) {
  NoteCommand("/a/rather/long/path/to/where/the/program/was/built/and/installed/kelbo", {"r", "n"});
  Game.RandomMode = true;
  NoteRunStart();
  Game.GamesPlayed = 900'000'000'000'000'000;
  NotePicksChanged("F3");
  NoteTalliesReset();
  Game.GamesPlayed = 4'000'000'000'000'000'000;
  Game.Years = 76'923'076'923'076'923;
  Game.Weeks = 51;
  Game.BucksSpent = 9'000'000'000'000'000'000;
  Game.BucksWon = 8'999'999'999'999'999'999;
  Game.ThreeMatches = 999'999'999'999'999'999;
  Game.FourMatches = 99'999'999'999'999'999;
  Game.FiveMatches = 9'999'999'999'999'999;
  const std::string s = RunSummary(false, 18'446'744'073'709'551'615u);
  std::size_t from = 0, replay = 0;
  while (from < s.size()) {
    const std::size_t end = s.find('\n', from);
    const std::string line = s.substr(from, end - from);
    from = end + 1;
    if (line.starts_with("Replay:")) {
      ++replay;
      EXPECT_EQ(line, "Replay: KELBO_SEED=18446744073709551615 "
                      "/a/rather/long/path/to/where/the/program/was/built/and/installed/kelbo r n");
      continue;
    }
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(line.ends_with(" ")) << line;
  }
  EXPECT_EQ(replay, 1u) << s;
  // Broken between words: nothing is lost but the breaks.
  EXPECT_NE(s.find("Spent $9,000,000,000,000,000,000, won $8,999,999,999,999,999,999, net -$1."), std::string::npos)
      << s;
}

// The replay line repeats the command as started, quoted where a shell needs it.
TEST_F(RunSummaryTest, ReplayRepeatsTheCommandAsStarted) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    const char* line;
  };
  // Plain words stay bare and keep their case; a space or an apostrophe brings single quotes. An
  // apostrophe inside closes the quote, adds an escaped one and reopens it.
  const Case cases[] = {
      {"./build/kelbo", {"r", "n"}, "Replay: KELBO_SEED=7 ./build/kelbo r n\n"},
      {"kelbo", {"R", "x"}, "Replay: KELBO_SEED=7 kelbo R x\n"},
      {"/tmp/my games/kelbo", {"r", "it's"}, "Replay: KELBO_SEED=7 '/tmp/my games/kelbo' r 'it'\\''s'\n"},
  };
  for (const Case& c : cases) {
    ResetProgramState(fp.platform());
    NoteCommand(c.program, c.args);
    Game.RandomMode = true;
    NoteRunStart();
    Game.GamesPlayed = 1;
    const std::string s = RunSummary(false, 7);
    EXPECT_NE(s.find(c.line), std::string::npos) << s;
  }
}

TEST_F(RunSummaryTest, JackpotNamesTheWinningSetAndNoSeedNoReplayLine) {
  Game.RandomMode = true;
  NoteRunStart();
  const int drawn[] = {3, 9, 17, 28, 40, 49};
  // Bit n stands for number n. Set 2 gets 1 to 6, which shares only the 3 with this drawing, so
  // the summary must pick out set 4.
  Game.DrawnMask = 0;
  for (int k = 1; k <= 6; ++k) {
    Game.DrawnMask |= NumberMask{1} << drawn[k - 1];
    Game.PickSets[4].Numbers[static_cast<std::size_t>(k)] = NumberText(drawn[k - 1]);
    Game.PickSets[2].Numbers[static_cast<std::size_t>(k)] = NumberText(k);
  }
  CountPickSets();
  SpellOutDrawing(Game);
  Game.GamesPlayed = 2;
  Game.Weeks = 2;
  Game.BucksSpent = 10;
  Game.SixMatches = 1;
  const std::string s = RunSummary(true, std::nullopt);
  EXPECT_NE(s.find("\nJackpot: set 4 won with 3 9 17 28 40 49.\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Replay"), std::string::npos) << s;
  EXPECT_EQ(s.find("picks changed"), std::string::npos) << s;
}

// The jackpot's wait beside every player's with the same sets: seed 1's
// 639,743 weeks with five different sets beat 79 % of them (P(wait > w) =
// 0.7955); five copies of one set wait five times as long on average.
TEST_F(RunSummaryTest, JackpotSaysHowLuckyTheWaitWas) {
  struct Case {
    bool same_sets;
    std::int64_t weeks;
    const char* line;
    std::int64_t before_reset = 0;  // weeks of the run before F5 or F9
  };
  const Case cases[] = {
      {false, 639'743, "This run was luckier than 79 % of players (expected wait 2,796,763 weeks).\n"},
      {false, 1, "This run was luckier than 99 % of players (expected wait 2,796,763 weeks).\n"},
      {false, 30'000'000, "This run was luckier than 0 % of players (expected wait 2,796,763 weeks).\n"},
      {true, 639'743, "This run was luckier than 95 % of players (expected wait 13,983,816 weeks).\n"},
      // The wait is the run's: the weeks before a reset count too.
      {false, 39'743, "This run was luckier than 79 % of players (expected wait 2,796,763 weeks).\n", 600'000},
  };
  for (const Case& c : cases) {
    ResetProgramState(fp.platform());
    Game.RandomMode = true;
    NoteRunStart();
    Game.GamesPlayed = c.before_reset;
    NoteTalliesReset();
    for (std::size_t s = 1; s <= 5; ++s)
      for (std::size_t k = 1; k <= 6; ++k)
        Game.PickSets[s].Numbers[k] = NumberText(static_cast<int>(c.same_sets ? k : (s - 1) * 6 + k));
    CountPickSets();
    Game.DrawnMask = 0b111'1110;  // set 1's numbers, 1 to 6
    SpellOutDrawing(Game);
    Game.GamesPlayed = c.weeks;
    Game.SixMatches = 1;
    const std::string s = RunSummary(true, 1);
    EXPECT_NE(s.find("won with 1 2 3 4 5 6.\n" + std::string(c.line)), std::string::npos) << s;
    // Not without the jackpot.
    EXPECT_EQ(RunSummary(false, 1).find("luckier"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelbo
