// The subcommands' tables of options: the one parse they share, the command
// lines of runs and of report, and the texts that list the options (the
// usage, `kelbo --help`, the manual) against the tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runs/options.h"

namespace kelbo {
namespace {

// A subcommand of the tests' own, with the kinds of row the real ones have
// and one that takes no value.
struct TrialOptions {
  // These defaults are what a command line of the bare word must yield: the first case of the
  // parse test expects 0, no name, no list and empty vectors.
  std::uint64_t count = 0;
  std::string name;
  bool list = false;
  std::vector<std::string> tags;
  std::vector<std::string> operands;
};

// Each row gives the option's spelling, the usage's placeholder for its value (empty when it takes
// none) and a setter. A setter returns an empty string when it has stored the value; otherwise it
// returns the tail of the problem, which the parse puts after the option's name: "needs digits"
// becomes "--count needs digits". The two trailing flags default to false: the first nests the row
// inside the brackets of the one before it, the second lets the option be repeated.
constexpr OptionRow<TrialOptions> kTrialRows[] = {
    {"--count", "C",
     [](TrialOptions& o, std::string_view v) -> std::string {
       // The check for empty has to stand beside the search: find_first_not_of on an empty string
       // also gives npos, so "--count=" would pass as digits and std::stoull would throw.
       if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return "needs digits";
       o.count = std::stoull(std::string(v));
       return {};
     }},
    {"--name", "NAME",
     [](TrialOptions& o, std::string_view v) {
       // Copied out of the view, so the stored name does not depend on how long the argument's
       // text lives. Whatever text comes is accepted, even an empty one or one that looks like an
       // option.
       o.name = std::string(v);
       return std::string();
     },
     true},
    {"--list", "",
     [](TrialOptions& o, std::string_view) {
       // The row takes no value, so the setter ignores its view; "--list=yes" has to be refused by
       // the parse itself.
       o.list = true;
       return std::string();
     }},
    {"--tag", "T",
     [](TrialOptions& o, std::string_view v) -> std::string {
       // One refused value lets the tests show that a repeatable row checks its later values as
       // well as its first.
       if (v == "bad") return "needs a good tag";
       o.tags.emplace_back(v);
       return {};
     },
     false, true},
};

// An operand goes to the lambda here rather than to a row. It uses the same convention, empty for
// accepted, but its problem stands as the whole message, with no option's name before it. The
// indented line is the tail that the usage prints under the synopsis.
constexpr Subcommand<TrialOptions> kTrial = {
    "trial", "X...", kTrialRows,
    [](TrialOptions& o, std::string_view a) -> std::string {
      if (a == "bad") return "no operand may be bad";
      o.operands.emplace_back(a);
      return {};
    },
    "  about it.\n", "a trial"};

// Checks the parse's result field by field. The word itself is args[0], so the arguments proper
// start at the second string. "--name=x=y" shows that the split is at the first '=' and that the
// rest, "x=y", is the value.
TEST(OptionTableTest, OneParseTakesEveryRowInEitherFormAmongTheOperands) {
  const struct {
    std::vector<std::string> args;
    std::uint64_t count;
    std::string name;
    bool list;
    std::vector<std::string> operands;
    // Last in the struct and with a default, so that the cases without tags can leave it out of
    // their braces.
    std::vector<std::string> tags = {};
  } cases[] = {
      {{"trial"}, 0, "", false, {}},
      {{"trial", "a", "--count", "12", "b", "--name", "x", "--list"}, 12, "x", true, {"a", "b"}},
      {{"trial", "--count=12", "--name=x=y", "a"}, 12, "x=y", false, {"a"}},
      // A value is the next argument whatever it looks like.
      {{"trial", "--name", "--list"}, 0, "--list", false, {}},
      {{"trial", "--name="}, 0, "", false, {}},
      // A negative number is an operand; a lone dash is standard input.
      {{"trial", "-5", "-"}, 0, "", false, {"-5", "-"}},
      // "--" ends the options, once.
      {{"trial", "--list", "--", "--count", "--", "-h"}, 0, "", true, {"--count", "--", "-h"}},
      // A repeatable row takes each value in turn, equal ones too.
      {{"trial", "--tag", "x", "a", "--tag=y", "--tag", "x"}, 0, "", false, {"a"}, {"x", "y", "x"}},
  };
  for (const auto& c : cases) {
    const ParsedOptions<TrialOptions> p = ParseOptions(kTrial, c.args);
    // An ASSERT, since the lines below dereference the optional. The arguments are printed because
    // all cases fail at the same source line and would otherwise look alike.
    ASSERT_TRUE(p.options) << ::testing::PrintToString(c.args) << ": " << p.problem;
    EXPECT_EQ(p.options->count, c.count) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.options->name, c.name) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.options->list, c.list) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.options->operands, c.operands) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.options->tags, c.tags) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(p.help);
  }
}

// The command line is judged from left to right and the first fault is the one reported: in "a bad
// --fast" the operand is refused before the unknown option is reached. A repeat counts as a fault
// even with an equal value, as in "--count 1 --count=1", unless the row is repeatable.
TEST(OptionTableTest, OneParseNamesTheFirstProblemInOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"trial", "--fast"}, "unknown option --fast"},
      {{"trial", "--fast=1"}, "unknown option --fast"},
      {{"trial", "-c", "1"}, "unknown option -c"},
      {{"trial", "--count"}, "--count needs a value"},
      {{"trial", "--count", "x"}, "--count needs digits"},
      {{"trial", "--count="}, "--count needs digits"},
      {{"trial", "--count", "1", "--count=1"}, "--count is given twice"},
      {{"trial", "--list", "--list"}, "--list is given twice"},
      {{"trial", "--list=yes"}, "--list takes no value"},
      {{"trial", "a", "bad", "--fast"}, "no operand may be bad"},
      {{"trial", "--tag", "x", "--tag", "bad"}, "--tag needs a good tag"},
      {{"trial", "--tag", "x", "--tag"}, "--tag needs a value"},
  };
  for (const auto& c : cases) {
    const ParsedOptions<TrialOptions> p = ParseOptions(kTrial, c.args);
    // A refusal leaves `options` empty and sets `problem`, compared here in full; `help` stays
    // false, so a caller can tell a mistake from a request for the usage.
    EXPECT_FALSE(p.options) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.problem, c.problem) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(p.help);
  }
}

// In "--count -h" the -h stands where a value is due, yet it still asks for help. So help has to
// be looked for across the arguments up to "--", before values are handed out and before a fault
// such as "--fast" or "bad" can end the parse.
TEST(OptionTableTest, HelpBeforeTheEndOfTheOptionsWinsOverAnyProblem) {
  // The vector type is written out because nested braces alone give the loop no type to deduce.
  // The temporary lives until the loop ends.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"trial", "--help"}, {"trial", "-h"}, {"trial", "--fast", "--help"}, {"trial", "--count", "-h"},
           {"trial", "bad", "-h", "--"}}) {
    const ParsedOptions<TrialOptions> p = ParseOptions(kTrial, args);
    EXPECT_TRUE(p.help) << ::testing::PrintToString(args);
    EXPECT_FALSE(p.options);
  }
  // After "--" the text --help is a plain operand, so no help is asked for.
  EXPECT_FALSE(ParseOptions(kTrial, {"trial", "--", "--help"}).help);
}

// Compares the generated texts letter for letter, so a change to a row, its placeholder, its flags
// or a tail has to be made here too.
TEST(OptionTableTest, TheUsageShowsEveryRowBrokenAtEightyColumns) {
  // Shows how the flags of a row appear: --name, flagged as nested, sits inside the brackets of
  // --count; --list has no placeholder; --tag, being repeatable, gets "..." after its bracket.
  EXPECT_EQ(UsageOf(kTrial), "usage: kelbo trial X... [--count C [--name NAME]] [--list] [--tag T]...\n  about it.\n");
  // The batch mode's, whose rows fill more than a line, in full.
  EXPECT_EQ(RunsUsage(),
            "usage: kelbo runs N [--game G] [--tickets T] [--ticket NUMBERS]... [--years Y]\n"
            "                    [--interest R] [--seed S] [--jobs J] [--csv FILE]\n"
            "                    [--jackpot AMOUNT] [--first K [--of TOTAL]] [--svg FILE]\n"
            "  N runs of a game (G: a built-in game's name or a game file; default kelbo),\n"
            "  each to its first jackpot or for Y years, with T tickets a draw (1 to 1000;\n"
            "  default: the game's own): those typed with --ticket as \"1 2 3 4 5 + 6\" (the\n"
            "  bonus drum's numbers after +), held by every run, the rest random;\n"
            "  --interest sets beside the money what it would have become saved at R % a\n"
            "  year (--years only); --seed makes the batch repeatable, --jobs sets the\n"
            "  threads (default: every core), --csv writes a row per run (- for standard\n"
            "  output, the report then going to standard error), --jackpot counts a\n"
            "  jackpot as AMOUNT of the game's currency, --first numbers the runs from K\n"
            "  so that a batch can be split, --of states the whole batch's size, --svg\n"
            "  draws the waits as a picture.\n");
  EXPECT_EQ(ReportUsage(),
            "usage: kelbo report FILE... [--game G] [--svg FILE] [--verify K|all]\n"
            "  the CSVs of one batch (kelbo runs N --seed S --first K --of TOTAL --csv FILE),\n"
            "  in any order, - for standard input, joined into the whole batch's report;\n"
            "  --game gives the game file of a batch of a game not built in, --svg draws\n"
            "  the waits as a picture, --verify plays K rows (chosen by the batch seed) or\n"
            "  all again on every core and refuses the batch if one differs.\n");
  // The exact comparisons above do not cover the list of subcommands, so the width is checked over
  // all three texts joined. A line of exactly 80 passes; getline has already dropped the newline,
  // which is not counted.
  std::istringstream lines(RunsUsage() + ReportUsage() + SubcommandsText());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// ---- kelbo runs ----

struct GoodCase {
  std::vector<std::string> args;
  // Starts from the defaults of RunsOptions, so a case need set no more than what its arguments
  // change.
  RunsOptions expected;
};

// The two long cases give the same options, once with the values as separate arguments and once
// with '=', and with N first or last. They also write the word as RUNS and Runs, which must be
// accepted like runs.
TEST(RunsOptionsTest, ReadsEveryOptionInEitherForm) {
  RunsOptions all;
  all.runs = 100000;
  all.years = 50;
  // The largest 64-bit value, 2^64 - 1, to show that a seed may use the full range. The suffix u
  // matters: without it the decimal literal fits no standard signed type.
  all.seed = 18446744073709551615u;
  all.jobs = 3;
  all.csv = "-";
  all.jackpot = 5000000;
  all.first = 1000;
  // The lambda called on the spot builds an expected value with one field set, all in the
  // initializer of the array.
  const GoodCase cases[] = {
      {{"runs", "1"}, [] { RunsOptions o; o.runs = 1; return o; }()},
      {{"RUNS", "100000", "--years", "50", "--seed", "18446744073709551615", "--jobs", "3", "--csv", "-",
        "--jackpot", "5000000", "--first", "1000"},
       all},
      {{"Runs", "--years=50", "--seed=18446744073709551615", "--jobs=3", "--csv=-", "--jackpot=5000000",
        "--first=1000", "100000"},
       all},
  };
  for (const GoodCase& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    ASSERT_TRUE(p.options) << p.problem;
    // The seven fields below are compared one by one; a field added to RunsOptions needs its own
    // line here, or a wrong value in it goes unnoticed.
    const RunsOptions& o = *p.options;
    EXPECT_EQ(o.runs, c.expected.runs);
    EXPECT_EQ(o.years, c.expected.years);
    EXPECT_EQ(o.seed, c.expected.seed);
    EXPECT_EQ(o.jobs, c.expected.jobs);
    EXPECT_EQ(o.csv, c.expected.csv);
    EXPECT_EQ(o.jackpot, c.expected.jackpot);
    EXPECT_EQ(o.first, c.expected.first);
  }
  // A batch without --first is its own whole; with it, --of states the whole.
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7"}).options->of, 7u);
  // It is the presence of --first that counts, not its value: even 0 marks the batch as a possible
  // part of a larger one, so the whole's size stays unset until --of gives it.
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--first", "0"}).options->of, std::nullopt);
  // The tightest fit: 7 runs from number 3 end at run 9, the last of a batch of 10 numbered from
  // 0.
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--first", "3", "--of", "10"}).options->of, 10u);
  EXPECT_EQ(ParseRunsCommandLine({"runs", "7", "--svg=w.svg"}).options->svg, "w.svg");
}

// Covers faults in a single value and faults between values. In the latter, --first 2 leaves 2^64
// - 2 run numbers, one fewer than the N asked for; --first 35 with N 10 reaches 45, past 40. With
// --first and --of both at 2^64 - 1, a 64-bit sum of first and N 10 would wrap to 9 and seem to
// fit, which the check must not let happen.
TEST(RunsOptionsTest, EachBadCommandLineNamesItsProblem) {
  const struct {
    std::vector<std::string> args;
    // A piece of the expected message, not always the whole, so that a case can name just the part
    // that matters to it.
    const char* problem;
  } cases[] = {
      {{"runs"}, "the number of runs N is missing"},
      {{"runs", "0"}, "N, the number of runs, must be a positive whole number, not \"0\""},
      {{"runs", "-5"}, "N, the number of runs, must be a positive whole number, not \"-5\""},
      {{"runs", "1.5"}, "N, the number of runs, must be a positive whole number, not \"1.5\""},
      {{"runs", "ten"}, "N, the number of runs, must be a positive whole number, not \"ten\""},
      {{"runs", "99999999999999999999"}, "must be a positive whole number"},
      {{"runs", "5", "6"}, "one number of runs only; \"6\" is one too many"},
      {{"runs", "5", "--fast"}, "unknown option --fast"},
      {{"runs", "5", "-j", "2"}, "unknown option -j"},
      {{"runs", "5", "--years", "0"}, "--years needs a whole number of years from 1 to 1000000000, not \"0\""},
      {{"runs", "5", "--years"}, "--years needs a value"},
      {{"runs", "5", "--years", "1", "--years", "2"}, "--years is given twice"},
      {{"runs", "5", "--jobs", "0"}, "--jobs needs a whole number from 1 to 1024, not \"0\""},
      {{"runs", "5", "--seed", "x"}, "--seed needs a whole number"},
      {{"runs", "5", "--jackpot", "$5"}, "--jackpot needs a whole number of dollars"},
      {{"runs", "5", "--first", "-1"}, "--first needs a whole number"},
      {{"runs", "5", "--csv="}, "--csv needs a file name (or - for standard output)"},
      {{"runs", "5", "--jackpot", "1000000000000001"}, "--jackpot needs a whole number of dollars up to 10^15"},
      // The last run's number, K + N - 1, would pass 2^64 - 1 and wrap onto run 0.
      {{"runs", "3", "--first", "18446744073709551615"},
       "--first 18446744073709551615 leaves room for 1 run, not 3: run numbers end at 18446744073709551615"},
      {{"runs", "18446744073709551615", "--first", "2"}, "leaves room for 18446744073709551614 runs, not"},
      {{"runs", "10", "--first", "35", "--of", "40"}, "--first 35 and N 10 reach past the batch of --of 40 runs"},
      {{"runs", "10", "--first", "18446744073709551615", "--of", "18446744073709551615"}, "reach past the batch"},
      {{"runs", "5", "--of", "0"}, "--of needs a whole number of runs from 1"},
      {{"runs", "5", "--of", "5", "--of", "5"}, "--of is given twice"},
      {{"runs", "5", "--svg", "-"}, "--svg needs a file name"},
  };
  for (const auto& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    EXPECT_FALSE(p.options) << c.problem;
    // Searches for the piece anywhere in the message. The line after it holds the message to a
    // single line whichever part was quoted.
    EXPECT_NE(p.problem.find(c.problem), std::string::npos) << p.problem;
    EXPECT_EQ(p.problem.find('\n'), std::string::npos) << "one line: " << p.problem;
  }
}

// The accepting side of the bounds refused in the test above. In the first three cases first + N -
// 1 is exactly 2^64 - 1, the last run number there is: for example 18446744073709551614 + 2 - 1.
// The fourth is a jackpot of exactly 10^15.
TEST(RunsOptionsTest, TakesTheLimitsThemselves) {
  const std::vector<std::vector<std::string>> cases = {
      {"runs", "1", "--first", "18446744073709551615"},
      {"runs", "2", "--first", "18446744073709551614"},
      {"runs", "18446744073709551615", "--first", "1"},
      {"runs", "1", "--jackpot", "1000000000000000"},
  };
  for (const auto& args : cases) {
    const ParsedRuns p = ParseRunsCommandLine(args);
    EXPECT_TRUE(p.options) << p.problem;
  }
}

// A game file of 5 from 90, past any 64-bit mask, in a currency of no
// name, with more tickets of its own than a run holds when `tickets` says so.
// A file of this process's own: CTest runs the tests that write it side by
// side, each in a process of its own.
std::string NinetyGameFile(const std::string& tickets_line) {
  // The length of the tickets line keeps apart the files that one test writes: "" gives 0 and
  // "tickets = 5000" gives 14. Two different lines of equal length would share a path, and the
  // later would overwrite the earlier.
  const std::string path = ::testing::TempDir() + "/ninety-" + std::to_string(getpid()) + "-" +
                           std::to_string(tickets_line.size()) + ".toml";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a parse opens it. The tickets line must come before [main]: in TOML a key after a
  // table's header belongs to that table. An empty line leaves the key out, and the game then
  // plays 1 ticket a draw.
  std::ofstream(path) << "name = \"ninety\"\ncurrency = \"\u00A5\"\nsmallest_unit = 1\nprice = 100\n"
                         "draws_per_week = 2\n"
                      << tickets_line
                      << "\n[main]\nnumbers = 90\ndrawn = 5\n\n[[prize]]\nmatch = \"5\"\njackpot = true\n";
  return path;
}

// What a ticket may hold depends on the game, and --game may come after --ticket, so a ticket can
// be judged only once the whole command line is read. The case of "6,5, 4 3  2 1" before
// --game=uk-lotto fails if tickets are read as they come.
TEST(RunsOptionsTest, ReadsTheGameItsTicketsAndTheRateOnceTheGameIsKnown) {
  const std::string ninety = NinetyGameFile("");
  const struct {
    std::vector<std::string> args;
    std::string game;
    // The count after all rules are applied: --tickets if given, else the game's own, raised to
    // the number of typed tickets when that is larger. One typed ticket leaves kelbo at 5; two
    // typed for euromillions make 2.
    std::uint64_t tickets;
    std::vector<std::string> typed;  // as TicketText writes them
    // The rate in millionths of a percent, which keeps six decimals exact in an integer: 3.5
    // becomes 3'500'000 and the limit of 100 becomes 100'000'000. An interest of 0 is a rate that
    // was given and differs from none.
    std::optional<std::uint64_t> interest_millionths = std::nullopt;
    std::optional<std::uint64_t> jackpot = std::nullopt;
  } cases[] = {
      {{"runs", "1"}, "kelbo", 5, {}},
      {{"runs", "1", "--game", "powerball"}, "powerball", 1, {}},
      {{"runs", "1", "--game", ninety}, "ninety", 1, {}},
      // The ticket before the game that reads it; any order, blanks or commas.
      {{"runs", "1", "--ticket", "6,5, 4 3  2 1", "--tickets=3", "--game=uk-lotto"}, "uk-lotto", 3, {"1 2 3 4 5 6"}},
      {{"runs", "1", "--game", ninety, "--ticket", "90 64 65 1 2"}, "ninety", 1, {"1 2 64 65 90"}},
      // Typed tickets past the game's own are the draw's; equal ones are both held.
      {{"runs", "1", "--game", "euromillions", "--ticket", "50 1 2 3 4 + 12 1", "--ticket", "1 2 3 4 50+1,12"},
       "euromillions", 2, {"1 2 3 4 50 + 1 12", "1 2 3 4 50 + 1 12"}},
      {{"runs", "1", "--game", "powerball", "--tickets", "1000", "--ticket", "1 2 3 4 5 + 26"}, "powerball", 1000,
       {"1 2 3 4 5 + 26"}},
      {{"runs", "1", "--ticket", "1 2 3 4 5 6", "--years", "50", "--interest", "3.5"}, "kelbo", 5,
       {"1 2 3 4 5 6"}, 3'500'000},
      {{"runs", "1", "--game", "powerball", "--tickets", "2", "--years", "50", "--interest", "0"}, "powerball", 2, {}, 0},
      {{"runs", "1", "--years", "1", "--interest", "100"}, "kelbo", 5, {}, 100'000'000},
      {{"runs", "1", "--game", "uk-lotto", "--jackpot", "1000000000000000"}, "uk-lotto", 1, {}, std::nullopt,
       1'000'000'000'000'000},
  };
  for (const auto& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    ASSERT_TRUE(p.options) << ::testing::PrintToString(c.args) << ": " << p.problem;
    const RunsOptions& o = *p.options;
    EXPECT_EQ(o.game.name, c.game) << ::testing::PrintToString(c.args);
    EXPECT_EQ(o.tickets.count, c.tickets) << ::testing::PrintToString(c.args);
    // Turned back into text so that a failure prints readable numbers. Sorting shows here too: "50
    // 1 2 3 4 + 12 1" must come out as "1 2 3 4 50 + 1 12", and equal tickets must both remain.
    std::vector<std::string> typed;
    for (const GameTicket& t : o.tickets.typed) typed.push_back(TicketText(t));
    EXPECT_EQ(typed, c.typed) << ::testing::PrintToString(c.args);
    // Presence is compared first and the value only when both sides have one, so a missing rate is
    // reported as a failure instead of an empty optional being read.
    EXPECT_EQ(o.interest.has_value(), c.interest_millionths.has_value()) << ::testing::PrintToString(c.args);
    if (o.interest && c.interest_millionths) {
      EXPECT_EQ(o.interest->millionths, *c.interest_millionths);
    }
    EXPECT_EQ(o.jackpot, c.jackpot) << ::testing::PrintToString(c.args);
  }
  // The game read from its file is the file's, drums past 64 numbers and all.
  EXPECT_EQ(ParseRunsCommandLine({"runs", "1", "--game", ninety}).options->game.drums.main_numbers, 90u);
}

// The years in the --interest messages follow the odds: 6 from 49 has 13,983,816 combinations, so
// 5 tickets need about 2.8 million draws, some 54,000 years at one a week. A hundred times the
// tickets takes powerball from 1.9 million years to 19,000. As for growth, 100 % doubles a sum
// yearly and passes 10^15 within 50 years, while even 0.00001 % over 10^9 years multiplies it by
// about e^100.
TEST(RunsOptionsTest, ATicketOrRateTheGameCannotTakeGetsOneLine) {
  const std::string ninety = NinetyGameFile("");
  // Its own 5,000 tickets exceed the 1000 a run holds, so the game is refused as long as --tickets
  // does not set fewer. The longer line also gives it a path apart from that of `ninety`.
  const std::string crowded = NinetyGameFile("tickets = 5000");
  const std::string broken = ::testing::TempDir() + "/broken-game.toml";
  // Valid TOML but not a whole game: no currency, no price, no drawn count and no prize. Its
  // message must start with the file's path, so that the user knows which file is at fault.
  std::ofstream(broken) << "name = \"broken\"\n[main]\nnumbers = 3\n";
  const struct {
    std::vector<std::string> args;
    std::string problem;  // the whole line, or its start when it ends in "..."
  } cases[] = {
      {{"runs", "1", "--game", "nope"}, "no game nope is built in..."},
      {{"runs", "1", "--game", broken}, broken + ":..."},
      {{"runs", "1", "--game="}, "--game needs a game's name or a game file"},
      {{"runs", "1", "--tickets", "0"}, "--tickets needs a whole number of tickets a draw from 1 to 1000, not \"0\""},
      {{"runs", "1", "--tickets", "1001"},
       "--tickets needs a whole number of tickets a draw from 1 to 1000, not \"1001\""},
      {{"runs", "1", "--tickets", "five"},
       "--tickets needs a whole number of tickets a draw from 1 to 1000, not \"five\""},
      {{"runs", "1", "--game", crowded},
       "ninety's own 5,000 tickets a draw are more than a run holds, 1000: --tickets T sets fewer"},
      // Each way a ticket does not fit, as the line names it.
      {{"runs", "1", "--ticket", "1 2 3 4 5 50"}, "--ticket \"1 2 3 4 5 50\": 50 is not on the main drum, 1 to 49"},
      {{"runs", "1", "--ticket", "0 1 2 3 4 5"}, "--ticket \"0 1 2 3 4 5\": 0 is not on the main drum, 1 to 49"},
      {{"runs", "1", "--game", "powerball", "--ticket", "1 2 3 4 5 + 27"},
       "--ticket \"1 2 3 4 5 + 27\": 27 is not on the bonus drum, 1 to 26"},
      {{"runs", "1", "--ticket", "1 2 3 4 5 1"}, "--ticket \"1 2 3 4 5 1\": 1 is there twice"},
      {{"runs", "1", "--game", "euromillions", "--ticket", "1 2 3 4 5 + 7 7"},
       "--ticket \"1 2 3 4 5 + 7 7\": 7 is there twice"},
      {{"runs", "1", "--ticket", "1 2 3 4 5"},
       "--ticket \"1 2 3 4 5\": 6 main numbers are needed (from 1 to 49), not 5"},
      {{"runs", "1", "--game", ninety, "--ticket", "1 2 3 4 5 6"},
       "--ticket \"1 2 3 4 5 6\": 5 main numbers are needed (from 1 to 90), not 6"},
      {{"runs", "1", "--game", "powerball", "--ticket", "1 2 3 4 5"},
       "--ticket \"1 2 3 4 5\": 1 bonus number after + is needed (from 1 to 26), not 0"},
      {{"runs", "1", "--game", "euromillions", "--ticket", "1 2 3 4 5 + 1 2 3"},
       "--ticket \"1 2 3 4 5 + 1 2 3\": 2 bonus numbers after + are needed (from 1 to 12), not 3"},
      {{"runs", "1", "--ticket", "1 2 3 4 5 + 6"}, "--ticket \"1 2 3 4 5 + 6\": no + part: kelbo has no bonus drum"},
      {{"runs", "1", "--game", "uk-lotto", "--ticket", "1 2 3 4 5 6 + 7"},
       "--ticket \"1 2 3 4 5 6 + 7\": no + part: uk-lotto's bonus ball is drawn from the main drum"},
      {{"runs", "1", "--game", "powerball", "--ticket", "1 2 3 4 5 + 6 + 7"},
       "--ticket \"1 2 3 4 5 + 6 + 7\": one + only, before the bonus numbers"},
      {{"runs", "1", "--ticket", "1 2 3 4 5 six"}, "--ticket \"1 2 3 4 5 six\": \"six\" is not a number"},
      {{"runs", "1", "--ticket", ""}, "--ticket \"\": 6 main numbers are needed (from 1 to 49), not 0"},
      {{"runs", "1", "--game", "powerball", "--tickets", "1", "--ticket", "1 2 3 4 5 + 6", "--ticket",
        "1 2 3 4 5 + 7"},
       "--ticket is given 2 times, more than the 1 ticket a draw of --tickets"},
      {{"runs", "1", "--tickets", "2", "--ticket", "1 2 3 4 5 6", "--ticket", "1 2 3 4 5 6", "--ticket",
        "1 2 3 4 5 6"},
       "--ticket is given 3 times, more than the 2 tickets a draw of --tickets"},
      // The money in the game's currency, named.
      {{"runs", "1", "--jackpot", "1000000000000001"}, "--jackpot needs a whole number of dollars up to 10^15, not \"1000000000000001\""},
      {{"runs", "1", "--game", "uk-lotto", "--jackpot", "1.5"}, "--jackpot needs a whole number of pounds up to 10^15, not \"1.5\""},
      {{"runs", "1", "--game", "euromillions", "--jackpot", "x"}, "--jackpot needs a whole number of euros up to 10^15, not \"x\""},
      {{"runs", "1", "--game", ninety, "--jackpot", "-1"}, "--jackpot needs a whole number of units of \u00A5 up to 10^15, not \"-1\""},
      // A rate that is none, past the limit, or with no end to save up to.
      {{"runs", "1", "--years", "1", "--interest", "100.000001"},
       "--interest needs a percentage a year from 0 to 100, with at most six decimals, not \"100.000001\""},
      {{"runs", "1", "--years", "1", "--interest", "-1"}, "--interest needs a percentage a year from 0 to 100..."},
      {{"runs", "1", "--years", "1", "--interest", "3%"}, "--interest needs a percentage a year from 0 to 100..."},
      {{"runs", "1", "--years", "1", "--interest", ""}, "--interest needs a percentage a year from 0 to 100..."},
      {{"runs", "1", "--years", "1", "--interest", ".5"}, "--interest needs a percentage a year from 0 to 100..."},
      {{"runs", "1", "--interest", "3"},
       "--interest needs --years: without it each run plays to its jackpot, some 54,000 years away with 5 tickets a "
       "draw"},
      {{"runs", "1", "--game", "powerball", "--interest", "3"},
       "--interest needs --years: without it each run plays to its jackpot, some 1.9 million years away with 1 ticket "
       "a draw"},
      {{"runs", "1", "--game", "powerball", "--tickets", "100", "--interest", "3"},
       "--interest needs --years: without it each run plays to its jackpot, some 19,000 years away with 100 tickets "
       "a draw"},
      {{"runs", "1", "--years", "1000", "--interest", "100"},
       "--interest 100 over --years 1000 grows the ticket money past 10^15, the most a sum may be: a lower rate or "
       "fewer years"},
      {{"runs", "1", "--years", "1000000000", "--interest", "0.00001"}, "--interest 0.00001 over --years..."},
  };
  for (const auto& c : cases) {
    const ParsedRuns p = ParseRunsCommandLine(c.args);
    EXPECT_FALSE(p.options) << ::testing::PrintToString(c.args);
    // The three dots are cut off and the rest must open the message. This serves the cases whose
    // ending is left free, such as the detail after a broken file's path; the other cases must
    // match to the last letter.
    if (c.problem.ends_with("..."))
      EXPECT_TRUE(p.problem.starts_with(c.problem.substr(0, c.problem.size() - 3))) << p.problem;
    else
      EXPECT_EQ(p.problem, c.problem);
    EXPECT_EQ(p.problem.find('\n'), std::string::npos) << "one line: " << p.problem;
  }
}

// An unknown option before --help must not hide the usage, the same rule as the trial table's,
// checked here through the entry point for runs.
TEST(RunsOptionsTest, HelpAnywhereAsksForTheUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"runs", "--help"}, {"runs", "-h"}, {"runs", "5", "--years", "1", "--help"}, {"runs", "--bogus", "--help"}}) {
    const ParsedRuns p = ParseRunsCommandLine(args);
    EXPECT_TRUE(p.help) << ::testing::PrintToString(args);
    EXPECT_FALSE(p.options);
  }
  // The counterpart: a good command line leaves `help` false.
  EXPECT_FALSE(ParseRunsCommandLine({"runs", "5"}).help);
}

// ---- kelbo report ----

TEST(ReportOptionsTest, TakesFilesAndThePictureInEitherForm) {
  // Operands keep the order in which they were typed, with options allowed between them. After
  // "--" even "--svg" and "-x" are files, so `svg` stays unset in that case.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::optional<std::string> svg;
    // 0 stands for no --verify at all, which is unambiguous because the parse refuses "--verify
    // 0". The word all becomes UINT64_MAX, the top of the range that a typed number may have.
    std::uint64_t verify = 0;
  } cases[] = {
      {{"report", "a.csv"}, {"a.csv"}, std::nullopt},
      {{"REPORT", "a.csv", "--svg", "w.svg", "-", "b.csv"}, {"a.csv", "-", "b.csv"}, "w.svg"},
      {{"report", "--svg=w.svg", "a.csv"}, {"a.csv"}, "w.svg"},
      {{"report", "a.csv", "--", "--svg", "-x"}, {"a.csv", "--svg", "-x"}, std::nullopt},
      {{"report", "a.csv", "--verify", "12"}, {"a.csv"}, std::nullopt, 12},
      {{"report", "--verify=all", "a.csv"}, {"a.csv"}, std::nullopt, UINT64_MAX},
  };
  for (const auto& c : cases) {
    const ParsedReport p = ParseReportCommandLine(c.args);
    ASSERT_TRUE(p.options) << p.problem;
    EXPECT_EQ(p.options->files, c.files);
    EXPECT_EQ(p.options->svg, c.svg);
    EXPECT_EQ(p.options->verify, c.verify);
  }
}

// Here the messages are compared whole. Standard input may be named once, since a stream read to
// its end has nothing left for a second reading. The value all must be in small letters, although
// the subcommand's word may be typed as REPORT.
TEST(ReportOptionsTest, EachBadCommandLineNamesItsProblem) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"report"}, "no CSV file given"},
      {{"report", "--svg", "w.svg"}, "no CSV file given"},
      {{"report", "-", "a.csv", "-"}, "standard input (-) is given twice"},
      {{"report", "--bogus", "a.csv"}, "unknown option --bogus"},
      {{"report", "a.csv", "--svg"}, "--svg needs a value"},
      {{"report", "a.csv", "--svg="}, "--svg needs a file name"},
      {{"report", "a.csv", "--svg", "-"}, "--svg needs a file name"},
      {{"report", "a.csv", "--svg", "x", "--svg=y"}, "--svg is given twice"},
      {{"report", "a.csv", "--verify", "0"},
       "--verify needs a whole number of rows from 1 to 18446744073709551615, or all, not \"0\""},
      {{"report", "a.csv", "--verify", "All"}, "--verify needs a whole number of rows from 1 to 18446744073709551615, or all, not \"All\""},
      {{"report", "a.csv", "--verify"}, "--verify needs a value"},
  };
  for (const auto& c : cases) {
    const ParsedReport p = ParseReportCommandLine(c.args);
    EXPECT_FALSE(p.options) << c.problem;
    EXPECT_EQ(p.problem, c.problem);
  }
  // Help wins over the unknown option before it, as it does for runs.
  EXPECT_TRUE(ParseReportCommandLine({"report", "--bogus", "--help"}).help);
}

// ---- The texts that list the options ----

std::string ReadText(const std::string& relative) {
  // KELBO_SOURCE_DIR must be defined by the build as a string literal, the root of the sources, so
  // the tests find the file from whatever directory they run in. A file that cannot be opened
  // gives an empty string and no error, so a caller has to check for that.
  std::ifstream in(std::string(KELBO_SOURCE_DIR) + "/" + relative);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// What lies from the first `from` to the next `to` after it, or "".
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  // The result includes `from` and leaves out `to`.
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return {};
  // The search starts past `from`, since `to` may occur within it: for ".SH SYNOPSIS" up to ".SH "
  // it would otherwise match at once and give an empty piece.
  const std::size_t end = text.find(to, at + from.size());
  // With no further `to` the piece runs to the end of the text, which is what the last section of
  // a manual needs.
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The manual's roff for a name: each '-' as "\-".
std::string Roff(std::string_view name) {
  std::string out;
  // "--csv" becomes "\-\-csv", since roff may set a bare '-' as a hyphen. Both branches are made
  // std::string because the two sides of ?: need a common type.
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Each of `wanted` found in `text`, in order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& wanted, const std::string& where) {
  // Moves past each match, so a later string has to start after the one before it ends. For A then
  // B in the text "B A", A is found and B is reported as missing.
  std::size_t from = 0;
  for (const std::string& w : wanted) {
    const std::size_t at = text.find(w, from);
    EXPECT_NE(at, std::string::npos) << where << " lacks, or has out of order: " << w << "\nin:\n" << text;
    // A miss leaves the position where it was, so the remaining strings are still looked for and
    // one gap does not make all the rest fail.
    if (at != std::string::npos) from = at + w.size();
  }
}

// Every row of a subcommand's table, in the table's order, in its usage, in
// `kelbo --help`, in the manual's synopsis and in the manual's list under
// `section`; --help closes that list.
template <class Options>
void ExpectEveryRowListed(const Subcommand<Options>& command, const std::string& usage, const std::string& section) {
  const std::string manual = ReadText("docs/kelbo.1");
  // Without this an unread manual would show up as a long run of missing rows. The ASSERT returns
  // from this function alone, so the calling test still goes on to its next subcommand.
  ASSERT_FALSE(manual.empty()) << "docs/kelbo.1 unread";
  const std::string word(command.word);
  // The inner call cuts out the synopsis section, the outer one the part of a single subcommand,
  // up to the next ".br" or the section's end. The newline after the word keeps it from matching a
  // longer word that starts the same way.
  const std::string synopsis = Between(Between(manual, ".SH SYNOPSIS", ".SH "), ".B kelbo " + word + "\n", ".br");
  const std::string list = Between(manual, ".SH " + section, ".SH ");
  std::vector<std::string> in_usage, in_synopsis, in_list;
  for (const OptionRow<Options>& row : command.options) {
    const std::string name(row.name), value(row.value);
    // The closing bracket is left out on purpose: a row may have another nested after its value,
    // as in "[--first K [--of TOTAL]]", where K is followed by a space. For --csv the string is
    // "[--csv FILE".
    in_usage.push_back("[" + name + (value.empty() ? "" : " " + value));
    // For --csv this is ".RB [ \-\-csv", a newline and ".IR FILE". As in the usage, what follows
    // the value is left open, and a row without a value ends at its name.
    in_synopsis.push_back(".RB [ " + Roff(name) + (value.empty() ? "" : "\n.IR " + value));
    // The entry's heading: .B for a bare option, .BI with the value in quotes for the others, so
    // that the space before the value is kept. The final newline makes the match end with the
    // line, so a longer placeholder does not pass.
    in_list.push_back(".TP\n" +
                      (value.empty() ? ".B " + Roff(name) + "\n" : ".BI " + Roff(name) + " \" " + value + "\"\n"));
  }
  // No table has a row for --help, as the parse deals with it itself, so it is added by hand.
  // Being last in the list, it must come after all the rows in the manual as well.
  in_list.push_back(".TP\n.B \\-\\-help\n");
  ExpectInOrder(usage, in_usage, word + " --help");
  // The same strings serve for the usage and for the list of all subcommands, so both have to
  // write a row in the same way, with its name and value on one line.
  ExpectInOrder(SubcommandsText(), in_usage, "kelbo --help");
  ExpectInOrder(synopsis, in_synopsis, "the manual's synopsis of " + word);
  ExpectInOrder(list, in_list, "the manual's " + section);
}

// The section titles must match the manual's .SH lines exactly. Under a changed title the list
// comes back empty, and all of its rows are reported as missing.
TEST(OptionTextsTest, EveryRowIsInTheUsageAndTheManualInTheTablesOrder) {
  ExpectEveryRowListed(RunsCommand(), RunsUsage(), "MANY RUNS AT ONCE");
  ExpectEveryRowListed(ReportCommand(), ReportUsage(), "A REPORT FROM MANY MACHINES");
}

}  // namespace
}  // namespace kelbo
