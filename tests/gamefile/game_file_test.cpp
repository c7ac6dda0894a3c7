// Game files: each built-in game as a file reads back as that game, and a
// file that is not a game gets one line naming its line and its problem.
#include "gamefile/game_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kelbo {
namespace {

// Checks the reader of game files from both sides. Valid text, from disk or built in memory, must
// give a game whose fields match what was written, and bad text must give no game and a one-line
// problem. The in-memory cases append to or edit one small game, so the line numbers they expect
// follow from its ten lines: adding or removing a line there shifts nearly all of them. The
// directory below keeps its trailing slash because file names are joined straight onto it.
const std::string kGames = std::string(KELBO_SOURCE_DIR) + "/examples/games/";

// Compares field by field with EXPECT, so one run shows every field that differs. Only the prize
// counts are asserted, since the loop indexes both lists by the same i. That ASSERT leaves this
// helper alone, and the calling test goes on.
void ExpectSameGame(const Lottery& a, const Lottery& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.currency, b.currency);
  EXPECT_EQ(a.units, b.units);
  EXPECT_EQ(a.price, b.price);
  EXPECT_EQ(a.draws_per_week, b.draws_per_week);
  EXPECT_EQ(a.tickets, b.tickets);
  EXPECT_EQ(a.drums.main_numbers, b.drums.main_numbers);
  EXPECT_EQ(a.drums.main_drawn, b.drums.main_drawn);
  EXPECT_EQ(a.drums.bonus, b.drums.bonus);
  EXPECT_EQ(a.drums.bonus_numbers, b.drums.bonus_numbers);
  EXPECT_EQ(a.drums.bonus_drawn, b.drums.bonus_drawn);
  EXPECT_EQ(a.estimates, b.estimates);
  ASSERT_EQ(a.prizes.size(), b.prizes.size());
  for (std::size_t i = 0; i < a.prizes.size(); ++i) {
    // The index is streamed because a failed EXPECT_TRUE on the outcomes would not say which prize
    // differed.
    EXPECT_TRUE(a.prizes[i].outcome == b.prizes[i].outcome) << i;
    EXPECT_EQ(a.prizes[i].prize.kind, b.prizes[i].prize.kind) << i;
    EXPECT_EQ(a.prizes[i].prize.amount, b.prizes[i].prize.amount) << i;
    EXPECT_EQ(a.prizes[i].prize.estimate, b.prizes[i].prize.estimate) << i;
  }
}

TEST(GameFileTest, EachBuiltinGameAsAFileIsThatGame) {
  for (const Lottery& builtin : BuiltinLotteries()) {
    SCOPED_TRACE(builtin.name);
    // The example file must carry the built-in game's exact name, so a new built-in game fails
    // here until its file is added.
    const GameRead read = ReadGameFile(kGames + builtin.name + ".toml");
    ASSERT_TRUE(read.game.has_value()) << read.problem;
    ExpectSameGame(*read.game, builtin);
    // The same file by way of FindGame, which must take a path as well as a name. Only success is
    // checked, as the contents were compared just above.
    const GameRead by_path = FindGame(kGames + builtin.name + ".toml");
    ASSERT_TRUE(by_path.game.has_value()) << by_path.problem;
    const GameRead by_name = FindGame(builtin.name);
    ASSERT_TRUE(by_name.game.has_value());
    ExpectSameGame(*by_name.game, builtin);
  }
}

// A game of three from ten, each way of a bonus, written as a player would.
const char* const kSmall = R"(name = "small"
currency = "$"
smallest_unit = 0.01
price = "1.50"
draws_per_week = 2
tickets = 3

[main]
numbers = 10
drawn = 3
)";

// Each case goes on from the ten lines of the small game, which end in a newline so that a new
// table can follow at once.
TEST(GameFileTest, AGameOfOnesOwnOfEachKind) {
  const struct {
    const char* bonus;
    BonusKind kind;
  } cases[] = {
      {"[[prize]]\nmatch = \"3\"\njackpot = true\n[[prize]]\nmatch = \"2\"\namount = 0.75\n", BonusKind::kNone},
      {"[bonus]\nnumbers = 4\ndrawn = 1\n[[prize]]\nmatch = \"3+1\"\njackpot = true\n", BonusKind::kDrum},
      {"[bonus]\nfrom_main = true\n[[prize]]\nmatch = \"3\"\njackpot = true\n"
       "[[prize]]\nmatch = \"2+bonus\"\nfree_ticket = true\n",
       BonusKind::kFromMain},
  };
  for (const auto& c : cases) {
    const GameRead read = ParseGameFile(std::string(kSmall) + c.bonus, "small.toml");
    ASSERT_TRUE(read.game.has_value()) << read.problem;
    EXPECT_EQ(read.game->drums.bonus, c.kind);
    // Money is held in whole smallest units: "1.50" at a unit of 0.01 is 150.
    EXPECT_EQ(read.game->price, 150);
    EXPECT_EQ(read.game->tickets, 3u);
  }
  // Only the first case has a prize with an amount, so it is parsed again here: 0.75 at a unit of
  // 0.01 is 75 units, on the second prize.
  const GameRead none = ParseGameFile(std::string(kSmall) + cases[0].bonus, "small.toml");
  ASSERT_TRUE(none.game.has_value());
  EXPECT_EQ(none.game->prizes[1].prize.amount, 75);
}

TEST(GameFileTest, AFileThatIsNoGameGetsItsLineAndProblem) {
  // Three lines, 11 to 13 when they follow the small game directly. A second prize then has its
  // table on 14, its match on 15 and its amount on 16, the lines expected below.
  const std::string jackpot = "[[prize]]\nmatch = \"3\"\njackpot = true\n";
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      // The small game's lines: price on 4, tickets on 6, [main] on 8, numbers 9,
      // drawn 10; then the first prize's table on 11, its match on 12.
      {std::string(kSmall) + "colour = \"red\"\n" + jackpot, "small.toml:11: unknown key colour"},
      {std::string(kSmall) + jackpot + "amount = 5\n", "small.toml:11: a prize needs one of amount, average (an "
                                                       "estimate), free_ticket = true or jackpot = true"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"4\"\namount = 5\n",
       "small.toml:15: a prize for 4, which cannot happen"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"3+1\"\namount = 5\n",
       "small.toml:15: a prize for 3+1, which cannot happen"},
      {std::string(kSmall) + "[[prize]]\nmatch = \"2\"\namount = 5\n",
       "small.toml:11: no jackpot: the top outcome, 3, needs one"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"2\"\njackpot = true\n",
       "small.toml:15: two jackpots, 3 and 2"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"2\"\namount = -5\n",
       "small.toml:16: amount must not be negative"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"2\"\namount = 0.125\n",
       "small.toml:16: amount must be an amount from 0 to 10^15 with at most the decimals of the smallest unit"},
      {std::string(kSmall) + jackpot + "[[prize]]\nmatch = \"two\"\namount = 5\n",
       "small.toml:15: match must name an outcome such as \"5+1\", \"5+bonus\" or \"3\", not \"two\""},
      {std::string(kSmall) + "[bonus]\nnumbers = 4\ndrawn = 1\nfrom_main = true\n" + jackpot,
       "small.toml:14: a bonus on both forms: a drum (numbers, drawn) and a ball from the main drum (from_main)"},
      {std::string(kSmall) + "[bonus]\nnumbers = 31\ndrawn = 1\n" + jackpot,
       "small.toml:12: the bonus drum may hold at most 30 numbers, not 31"},
      {std::string(kSmall) + "[bonus]\nnumbers = 30\ndrawn = 3\n" + jackpot,
       "small.toml:13: the bonus drum may draw 1 or 2 numbers, not 3"},
      {"name = \"x\"\nbroken = = 1\n", "small.toml:2: "},
      // A key's own newline stays off the line.
      {std::string(kSmall) + "\"two\\nlines\" = 1\n" + jackpot, "small.toml:11: unknown key two?lines"},
  };
  for (const auto& c : cases) {
    const GameRead read = ParseGameFile(c.text, "small.toml");
    ASSERT_FALSE(read.game.has_value()) << c.line;
    // Only the start is compared, so a case may leave the rest open: for the broken TOML it gives
    // just the file and the line, not the parser's own words.
    EXPECT_EQ(read.problem.substr(0, std::string(c.line).size()), c.line);
    // Looks at the whole problem, including what lies past the compared start.
    EXPECT_EQ(read.problem.find('\n'), std::string::npos) << read.problem;
  }
}

// The drum and the price, by their own lines: each key replaced in the small game.
TEST(GameFileTest, DrumsAndMoneyRefusedOnTheirLines) {
  const std::string jackpot = "[[prize]]\nmatch = \"3\"\njackpot = true\n";
  // Replaces the first occurrence of a text that must be there as written: if it were not found,
  // replace would throw std::out_of_range. Most edits keep the line count, so the small game's own
  // numbering holds.
  auto with = [&](std::string from, std::string to) {
    std::string s = std::string(kSmall) + jackpot;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {with("price = \"1.50\"", "price = -2"), "small.toml:4: price must not be negative"},
      {with("price = \"1.50\"", "price = 0"), "small.toml:4: the price of a ticket must be more than 0"},
      {with("numbers = 10", "numbers = 2"), "small.toml:10: the main drum draws 3 of 2 numbers: it must hold more than it draws"},
      {with("numbers = 10", "numbers = 91"), "small.toml:9: the main drum may hold at most 90 numbers, not 91"},
      {with("drawn = 3", "drawn = 8"), "small.toml:10: the main drum may draw 1 to 7 numbers, not 8"},
      {with("tickets = 3", "tickets = 121"),
       "small.toml:6: the tickets held must be from 1 to 120, the different tickets there are"},
      {with("smallest_unit = 0.01", "smallest_unit = 0.02"), "small.toml:3: smallest_unit must be 1, 0.1, 0.01 or 0.001"},
      {with("draws_per_week = 2", "draws_per_week = 15"), "small.toml:5: the draws a week must be from 1 to 14"},
      {with("[main]\nnumbers = 10\n", "[main]\n"), "small.toml:8: numbers is missing from [main]"},
      {with("name = \"small\"\n", ""), "small.toml:1: name is missing"},
  };
  for (const auto& c : cases) {
    const GameRead read = ParseGameFile(c.text, "small.toml");
    ASSERT_FALSE(read.game.has_value()) << c.line;
    // The whole line is compared here, not only its start, so any change of wording shows.
    EXPECT_EQ(read.problem, c.line);
  }
}

TEST(GameFileTest, NamesAndFilesThatAreNoGame) {
  // The line lists the built-in games in order, so adding or renaming one changes this text.
  EXPECT_EQ(FindGame("lotto").problem,
            "no game lotto is built in (kelbo, powerball, uk-lotto, euromillions) and no such file");
  // A path gets the system's reason instead of the list of games.
  EXPECT_EQ(FindGame("/nonexistent/game.toml").problem,
            "/nonexistent/game.toml: cannot open it: No such file or directory");
  // On Linux a directory can be opened for reading and fails only at the read, hence "cannot read
  // it" here and "cannot open it" above.
  EXPECT_EQ(ReadGameFile(kGames).problem, kGames + ": cannot read it: Is a directory");
}

}  // namespace
}  // namespace kelbo
