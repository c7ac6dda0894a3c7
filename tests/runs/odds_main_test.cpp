// `kelbo odds`: the table of a game as it is printed, the games built in and
// from files, and the command lines it refuses.
#include "runs/odds_main.h"
#include "runs/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelbo {
namespace {

// The slash at the end matters: a game's name and ".toml" are appended directly to make its path.
const std::string kGames = std::string(KELBO_SOURCE_DIR) + "/examples/games/";

// What one call of the command leaves behind: its exit code (0 or 2 in these tests) and the two
// streams kept apart, so that a test can also demand that one of them stays empty.
struct Ran {
  int code;
  std::string out, err;
};

// Runs the command inside this process. The arguments are taken by value because "odds" goes in
// front of them, the place OddsMain reads the command word from. Both streams are captured before
// the call and both captures ended after it: GoogleTest allows one capture of a stream at a time,
// so one left open would abort the next call.
Ran Odds(std::vector<std::string> args) {
  args.insert(args.begin(), "odds");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = OddsMain(args);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {code, out, err};
}

// Counts the bytes that do not continue a UTF-8 character (those of the form 10xxxxxx), which
// gives one column a character: the euro sign is three bytes, E2 82 AC, and counts 1. This holds
// for text without double-width or combining characters.
std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

void ExpectFits80Columns(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 80u) << line;
}

// With no options the game is the built-in one with 5 tickets. The figures can be checked by hand:
// five matches have 6 * 43 = 258 ways, and 13,983,816 / 258 = 54,200.84. The smaller prizes pay
// 258,000 + 2,031,750 + 1,234,100 = 3,523,850 over all drawings, which leaves 10,459,966 for the
// break-even jackpot at $1 a ticket.
TEST(OddsTableTest, TheSixFromFortyNineGameWithThePagesFigures) {
  const Ran r = Odds({});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "kelbo: 6 of 49; $1 a ticket, 1 draw a week, 5 tickets.\n"
            "13,983,816 different drawings, each as likely as any other.\n"
            "\n"
            "Match           Ways     Odds, 1 in    Prize  Adds to a ticket\n"
            "6                  1  13,983,816.00  jackpot                 -\n"
            "5                258      54,200.84   $1,000           $0.0184\n"
            "4             13,545       1,032.40     $150           $0.1453\n"
            "3            246,820          56.66       $5           $0.0883\n"
            "2          1,851,150           7.55        -                 -\n"
            "1          5,775,588           2.42        -                 -\n"
            "0          6,096,454           2.29        -                 -\n"
            "Any prize    260,624          53.66\n"
            "\n"
            "Expected return of $1 spent: $0.2520, the jackpot counted as nothing (--jackpot\n"
            "  AMOUNT gives it a value).\n"
            "Expected wait for the jackpot with 5 different tickets a draw: 2,796,763.20\n"
            "  draws, 53,783.91 years at 1 draw a week.\n"
            "Break-even jackpot: $10,459,966, the jackpot at which a ticket's expected return\n"
            "  reaches its price.\n");
  EXPECT_EQ(r.err, "");
}

// Three of ten and one of four, small enough to count by hand: 480 drawings.
const char* const kSmall = R"(name = "small"
currency = "$"
smallest_unit = 0.01
price = "1.50"
draws_per_week = 2

[main]
numbers = 10
drawn = 3

[bonus]
numbers = 4
drawn = 1

[[prize]]
match = "3+1"
jackpot = true

[[prize]]
match = "3"
amount = 20

[[prize]]
match = "2+1"
amount = 2.25

[[prize]]
match = "1+1"
free_ticket = true
)";

// The process id in the name keeps test processes running at once off each other's files. The
// stream is a temporary, so it is flushed and closed at the end of its statement, before a caller
// can read the path. The caller removes the file.
std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "kelbo_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path) << text;
  return path;
}

// A free ticket counts as its price: 63 * $1.50 / 480 = $0.1969. The prizes below the jackpot pay
// 60 + 47.25 + 94.50 = 201.75 over the 480 drawings, which cost 720, so the break-even is 518.25.
// With the jackpot at 100.50 the return is 302.25 / 720 = 0.4198 for each $1.
TEST(OddsTableTest, ASmallGameFromAFileWithItsJackpotValued) {
  const std::string path = WriteTemp("small.toml", kSmall);
  const Ran r = Odds({"--game", path, "--jackpot=100.5", "--tickets", "4"});
  std::remove(path.c_str());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "small: 3 of 10 and 1 of 4; $1.50 a ticket, 2 draws a week.\n"
            "480 different drawings, each as likely as any other.\n"
            "\n"
            "Match      Ways  Odds, 1 in        Prize  Adds to a ticket\n"
            "3+1           1      480.00      jackpot           $0.2094\n"
            "3             3      160.00          $20           $0.1250\n"
            "2+1          21       22.86        $2.25           $0.0984\n"
            "2            63        7.62            -                 -\n"
            "1+1          63        7.62  free ticket           $0.1969\n"
            "1           189        2.54            -                 -\n"
            "0+1          35       13.71            -                 -\n"
            "0           105        4.57            -                 -\n"
            "Any prize    88        5.45\n"
            "\n"
            "Expected return of $1 spent: $0.4198, the jackpot counted as $100.50.\n"
            "Expected wait for the jackpot with 4 different tickets a draw: 120.00 draws,\n"
            "  1.15 years at 2 draws a week.\n"
            "Break-even jackpot: $518.25, the jackpot at which a ticket's expected return\n"
            "  reaches its price.\n");
}

TEST(OddsTableTest, EachBuiltinGameAsItsFileAndWithinEightyColumns) {
  for (const Lottery& g : BuiltinLotteries()) {
    SCOPED_TRACE(g.name);
    // The second set has the largest jackpot the option accepts, 10^15, and a single ticket, which
    // makes the wait longest: together they stretch the figures towards the 80 columns.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--jackpot", "1000000000000000", "--tickets", "1"}}) {
      std::vector<std::string> by_name{"--game", g.name}, by_file{"--game", kGames + g.name + ".toml"};
      by_name.insert(by_name.end(), extra.begin(), extra.end());
      by_file.insert(by_file.end(), extra.begin(), extra.end());
      const Ran named = Odds(by_name), filed = Odds(by_file);
      EXPECT_EQ(named.code, 0);
      EXPECT_EQ(filed.code, 0) << filed.err;
      EXPECT_EQ(named.out, filed.out);
      ExpectFits80Columns(named.out);
    }
  }
  const Ran list = Odds({"--list"});
  EXPECT_EQ(list.code, 0);
  ExpectFits80Columns(list.out);
  // The blanks on both sides make the whole name match at an entry's start, not as part of a
  // longer word.
  for (const Lottery& g : BuiltinLotteries()) EXPECT_NE(list.out.find("  " + g.name + " "), std::string::npos);
}

// The figures that rest on an estimate say so, and where it comes from.
TEST(OddsTableTest, EstimatesAreMarkedOnEveryFigureBuiltOnThem) {
  const Ran r = Odds({"--game", "euromillions"});
  // Only the prize and what it adds carry the mark; the ways and the odds are exact counts.
  // 416,834.30 / 6,991,908 = 0.0596.
  EXPECT_NE(r.out.find("5+1                20    6,991,908.00  ~\u20AC416,834.30          ~\u20AC0.0596\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Any prize  10,778,691           12.97\n"), std::string::npos);
  EXPECT_NE(r.out.find("~ an estimate: average prizes published by a results service for Irish players,"),
            std::string::npos);
  EXPECT_NE(r.out.find("Expected return of \u20AC1 spent: ~\u20AC0.2336"), std::string::npos);
  EXPECT_NE(r.out.find("Break-even jackpot: ~\u20AC"), std::string::npos);
  const Ran pb = Odds({"--game", "powerball"});
  // No mark may appear anywhere for a game without estimates, the footnote included.
  EXPECT_EQ(pb.out.find('~'), std::string::npos);
  EXPECT_NE(pb.out.find("Any prize   11,750,538           24.87\n"), std::string::npos);
}

// A refusal exits with 2, prints nothing on standard output and puts its one line on standard
// error. The usage follows when the command line itself is malformed, but not when a game cannot
// be found or its file is wrong.
TEST(OddsCommandLineTest, RefusedInOneLineWithTheUsage) {
  // The price must stay on the fourth line, since the expected message names ":4:". The tables a
  // game needs are left out, so the case also holds that the price is reported first.
  const std::string bad = WriteTemp("bad.toml", "name = \"bad\"\ncurrency = \"$\"\nsmallest_unit = 1\nprice = -1\n");
  const struct {
    std::vector<std::string> args;
    std::string line;
    bool usage;
  } cases[] = {
      {{"--frobnicate"}, "kelbo odds: unknown option --frobnicate", true},
      {{"powerball"}, "kelbo odds: no argument powerball is known here; options only", true},
      {{"--game"}, "kelbo odds: --game needs a value", true},
      {{"--game", "a", "--game=b"}, "kelbo odds: --game is given twice", true},
      {{"--game="}, "kelbo odds: --game needs a game's name or a game file", true},
      {{"--game", "lotto"},
       "kelbo odds: no game lotto is built in (kelbo, powerball, uk-lotto, euromillions) and no such file", false},
      {{"--tickets", "0"},
       "kelbo odds: --tickets needs a whole number of different tickets from 1 to 13983816, not \"0\"", true},
      {{"--tickets", "13983817"},
       "kelbo odds: --tickets needs a whole number of different tickets from 1 to 13983816, not \"13983817\"", true},
      {{"--jackpot", "1,000", "--game", "kelbo"},
       "kelbo odds: --jackpot needs an amount up to 10^15 (with at most the decimals of $0.01), not \"1,000\"", true},
      {{"--jackpot", "1.505"},
       "kelbo odds: --jackpot needs an amount up to 10^15 (with at most the decimals of $0.01), not \"1.505\"", true},
      {{"--list", "--game", "kelbo"}, "kelbo odds: --list takes no other option", true},
      {{"--list=all"}, "kelbo odds: --list takes no value", true},
      {{"--game", bad}, "kelbo odds: " + bad + ":4: price must not be negative", false},
  };
  for (const auto& c : cases) {
    const Ran r = Odds(c.args);
    EXPECT_EQ(r.code, 2) << c.line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line + "\n" + (c.usage ? OddsUsage() : "")) << c.line;
  }
  // Only after the loop, because the last case still reads this file.
  std::remove(bad.c_str());
  // Help wins over a bad value even when it comes after it, and goes to standard output with exit
  // code 0.
  const Ran help = Odds({"--tickets", "x", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, OddsUsage());
}

}  // namespace
}  // namespace kelbo
