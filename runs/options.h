// The command lines of the subcommands that need no terminal, `kelbo runs`
// and `kelbo report`: each is a table of its options, from which both its
// parse and its usage lines come, so that an option is one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/lottery.h"
#include "game/ticket_text.h"
#include "runs/savings.h"

namespace kelbo {

// One option: its name, its value's name as the usage shows it, and what it sets.
template <class Options>
struct OptionRow {
  std::string_view name;   // "--years"
  std::string_view value;  // "Y"; empty for an option that takes no value
  // Sets it from its value (empty for an option without one): "" once set,
  // else what the value lacks, said after the name ("needs a file name").
  std::string (*set)(Options& options, std::string_view value);
  // The usage shows it within the row before, which it goes with:
  // [--first K [--of TOTAL]].
  bool within_previous = false;
  // Given any number of times, each value set in turn: [--ticket NUMBERS]...
  bool repeatable = false;
};

// A subcommand's command line.
template <class Options>
struct Subcommand {
  std::string_view word;      // "runs"
  std::string_view operands;  // "N", "FILE...": what the usage shows before the options
  std::span<const OptionRow<Options>> options;
  // Takes an argument that is no option: "" once taken, else the whole problem.
  std::string (*operand)(Options& options, std::string_view text);
  std::string_view about;    // the lines under the usage's first ones
  std::string_view summary;  // what it does, in a line of `kelbo --help`
};

template <class Options>
struct ParsedOptions {
  std::optional<Options> options;
  std::string problem;  // one line, when options is empty and help is not asked
  bool help = false;    // --help or -h: the usage on standard output, exit 0
  std::vector<std::string_view> given;  // the options given, by their names in the table

  bool Given(std::string_view name) const {
    for (std::string_view g : given)
      if (g == name) return true;
    return false;
  }
};

// The parts of the one parse that do not depend on the options' type.
namespace command_line {
// Where the options end: the first "--", or the end.
std::size_t OptionsEnd(const std::vector<std::string>& args);
// --help or -h among args[1, end).
bool AsksForHelp(const std::vector<std::string>& args, std::size_t end);
// An argument that names an option: a dash and more, but not a negative
// number, which is left to the operands to refuse.
bool IsOption(std::string_view arg);
struct Shown {
  std::string_view name, value;
  bool within_previous;
  bool repeatable;
};
// "LEAD OPERANDS [--name VALUE]...", broken at 80 columns under the first
// option.
std::string Synopsis(std::string_view lead, std::string_view operands, const std::vector<Shown>& options);
}  // namespace command_line

// The one parse of a subcommand's arguments, args[0] its word: --name value
// or --name=value, each option at most once (a repeatable one any number of
// times), in any order among the
// operands; "--" ends the options. --help or -h anywhere before it asks for
// the usage whatever else is wrong.
template <class Options>
ParsedOptions<Options> ParseOptions(const Subcommand<Options>& command, const std::vector<std::string>& args) {
  ParsedOptions<Options> out;
  if (command_line::AsksForHelp(args, command_line::OptionsEnd(args))) {
    out.help = true;
    return out;
  }
  Options options{};
  bool ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!ended && arg == "--") {
      ended = true;
      continue;
    }
    std::string problem;
    if (!ended && command_line::IsOption(arg)) {
      const std::size_t eq = arg.find('=');
      const std::string_view name = arg.substr(0, eq);
      std::size_t r = 0;
      while (r < command.options.size() && command.options[r].name != name) ++r;
      if (r == command.options.size()) {
        problem = "unknown option " + std::string(name);
      } else if (command.options[r].value.empty() && eq != std::string_view::npos) {
        problem = std::string(name) + " takes no value";
      } else if (!command.options[r].value.empty() && eq == std::string_view::npos && i + 1 >= args.size()) {
        problem = std::string(name) + " needs a value";
      } else {
        std::string_view value;
        if (!command.options[r].value.empty()) value = eq != std::string_view::npos ? arg.substr(eq + 1) : args[++i];
        if (out.Given(name) && !command.options[r].repeatable) {
          problem = std::string(name) + " is given twice";
        } else {
          out.given.push_back(command.options[r].name);
          const std::string lacks = command.options[r].set(options, value);
          if (!lacks.empty()) problem = std::string(name) + " " + lacks;
        }
      }
    } else {
      problem = command.operand(options, arg);
    }
    if (!problem.empty()) {
      out.problem = std::move(problem);
      return out;
    }
  }
  out.options = std::move(options);
  return out;
}

template <class Options>
std::string SynopsisOf(const Subcommand<Options>& command, std::string_view lead) {
  std::vector<command_line::Shown> shown;
  for (const OptionRow<Options>& row : command.options) shown.push_back({row.name, row.value, row.within_previous, row.repeatable});
  return command_line::Synopsis(std::string(lead) + std::string(command.word), command.operands, shown);
}

// "usage: kelbo WORD OPERANDS [--name VALUE]...", then the lines about it.
template <class Options>
std::string UsageOf(const Subcommand<Options>& command) {
  return SynopsisOf(command, "usage: kelbo ") + std::string(command.about);
}

// What a row of a whole number sets: a number from lo to hi into *out, ""
// once set, else "needs WHAT, not \"TEXT\"".
std::string WholeNumberOption(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::string_view what,
                              std::uint64_t* out);
template <class T>
std::string WholeNumberOption(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::string_view what,
                              std::optional<T>* out) {
  std::uint64_t v = 0;
  std::string lacks = WholeNumberOption(text, lo, hi, what, &v);
  if (lacks.empty()) *out = static_cast<T>(v);
  return lacks;
}

// ---- kelbo runs ----

struct RunsOptions {
  std::uint64_t runs = 0;
  // The game played, built in or from a file: the default game's unless --game.
  Lottery game = KelboLottery();
  // The tickets a draw (the game's own unless --tickets) and the typed ones,
  // held by every run in the order given; the rest are random, drawn per run.
  TicketPlan tickets;
  std::uint64_t years = 0;  // 0: each run goes on to its jackpot
  // What the ticket money would have become saved instead; --years only.
  std::optional<InterestRate> interest;
  std::optional<std::uint64_t> seed;
  unsigned jobs = 0;  // 0: every core the process may use
  std::optional<std::string> csv;  // "-": standard output
  std::optional<std::uint64_t> jackpot;
  std::uint64_t first = 0;
  // The size of the whole batch this one is a shard of; none when --first is
  // given without --of. A batch without --first is its own whole.
  std::optional<std::uint64_t> of;
  std::optional<std::string> svg;  // the histogram of the waits as SVG

  // The values read once the game is known, as given.
  struct Given {
    std::optional<std::string> game, tickets, jackpot, interest;
    std::vector<std::string> ticket;
  } given;
};

// The most a batch accepts, so that no sum of its money or weeks can wrap.
inline constexpr std::uint64_t kMaxRunYears = 1'000'000'000;
// In whole units of the game's currency.
inline constexpr std::uint64_t kMaxJackpot = 1'000'000'000'000'000;
inline constexpr unsigned kMaxJobs = 1024;
// The most the saved ticket money may grow to, in whole units of the
// currency, so that its sums in smallest units cannot wrap.
inline constexpr std::uint64_t kMaxSavings = 1'000'000'000'000'000;

const Subcommand<RunsOptions>& RunsCommand();

using ParsedRuns = ParsedOptions<RunsOptions>;
// args as after the program's name, "runs" first: the table's parse, then
// what the options ask of each other.
ParsedRuns ParseRunsCommandLine(const std::vector<std::string>& args);

// The usage of the batch mode, a few lines.
std::string RunsUsage();

// ---- kelbo report ----

struct ReportOptions {
  std::vector<std::string> files;  // "-": standard input
  // The game of rows whose game is not built in: a game file (or a name).
  std::optional<std::string> game;
  std::optional<std::string> svg;  // the histogram of the waits as SVG
  // The rows played again from their seeds: 0 none, UINT64_MAX every one.
  std::uint64_t verify = 0;
};

const Subcommand<ReportOptions>& ReportCommand();

using ParsedReport = ParsedOptions<ReportOptions>;
// args as after the program's name, "report" first.
ParsedReport ParseReportCommandLine(const std::vector<std::string>& args);

std::string ReportUsage();

// ---- kelbo odds ----

struct OddsOptions {
  std::optional<std::string> game;  // a built-in game's name or a game file
  // Read once the game is known: the tickets there are and the decimals of
  // its currency bound them.
  std::optional<std::string> tickets;
  std::optional<std::string> jackpot;
  bool list = false;  // the built-in games
};

const Subcommand<OddsOptions>& OddsCommand();

using ParsedOdds = ParsedOptions<OddsOptions>;
// args as after the program's name, "odds" first.
ParsedOdds ParseOddsCommandLine(const std::vector<std::string>& args);

std::string OddsUsage();

// Every subcommand, its synopsis and what it does, for `kelbo --help`.
std::string SubcommandsText();

}  // namespace kelbo
