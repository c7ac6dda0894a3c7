/*
 * Turns the words after the program's name into checked options for `runs`, `report` and `odds`,
 * and builds their usage texts from the same constant tables. ParseOptions walks the arguments and
 * hands each to a row's setter or to the subcommand's operand function, and an empty string from
 * either means the argument was taken. Values that depend on the game are first kept as text,
 * because options may come in any order. ParseRunsCommandLine then settles the game before it
 * reads tickets, jackpot and interest against it, and checks the batch's bounds last. A refused
 * command line leaves the options empty with a one-line problem, while a request for help leaves
 * both empty.
 */
#include "runs/options.h"

#include <algorithm>
#include <cmath>

#include "gamefile/game_file.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace command_line {

// The search starts after the subcommand's word, or at the beginning when args is empty, so that
// the iterator never passes the end. Without a "--" the result is args.size().
std::size_t OptionsEnd(const std::vector<std::string>& args) {
  return static_cast<std::size_t>(std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--") - args.begin());
}

// Looks at every word before `end`, even one that stands where a value belongs: `--seed --help`
// asks for the usage and does not set a seed.
bool AsksForHelp(const std::vector<std::string>& args, std::size_t end) {
  for (std::size_t i = 1; i < end; ++i)
    if (args[i] == "--help" || args[i] == "-h") return true;
  return false;
}

// A lone "-" is no option, so it can stand for standard input among the files of `report`. "-5"
// goes to the operand function, "-x" is looked up as an option. ParseOptions handles "--" before
// it asks here.
bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'); }

// Fills lines greedily, one item per option group. With the lead "usage: kelbo runs" and the
// operand "N" the first line starts with 19 characters, so later lines are indented by 20. The
// options up to [--years Y] bring it to 78 columns; [--interest R] would make it 93 and so opens
// the next line.
std::string Synopsis(std::string_view lead, std::string_view operands, const std::vector<Shown>& options) {
  constexpr std::size_t kColumns = 80;
  std::string line = std::string(lead) + (operands.empty() ? "" : " ") + std::string(operands);
  const std::string indent(line.size() + 1, ' ');
  std::string out;
  for (std::size_t i = 0; i < options.size(); ++i) {
    // A row and those within it go on one line together.
    std::string item = "[" + std::string(options[i].name);
    if (!options[i].value.empty()) item += " " + std::string(options[i].value);
    // Counts the brackets left open: one for the row itself and one more for each row nested in
    // it. --first followed by --of gives 2, hence "[--first K [--of TOTAL]]". The inner loop also
    // moves i past the nested rows, so the outer loop doesn't show them again.
    std::size_t closing = 1;
    for (; i + 1 < options.size() && options[i + 1].within_previous; ++i, ++closing) {
      item += " [" + std::string(options[i + 1].name);
      if (!options[i + 1].value.empty()) item += " " + std::string(options[i + 1].value);
    }
    item += std::string(closing, ']');
    if (options[i].repeatable) item += "...";
    // The second condition holds once the line has an option on it. It keeps the first option
    // beside the lead however long it is, instead of leaving the lead alone on a line.
    if (line.size() + 1 + item.size() > kColumns && line.size() > indent.size()) {
      out += line + "\n";
      line = indent + item;
    } else {
      line += " " + item;
    }
  }
  return out + line + "\n";
}

}  // namespace command_line

// Both bounds are inclusive. On failure *out is left alone and the text returned has no option
// name, since ParseOptions puts the name in front: "--jobs" and "needs a whole number from 1 to
// 1024, not ...".
std::string WholeNumberOption(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::string_view what,
                              std::uint64_t* out) {
  const std::optional<std::uint64_t> v = WholeNumber(text);
  if (!v || *v < lo || *v > hi) return "needs " + std::string(what) + ", not " + QuotedText(text);
  *out = *v;
  return {};
}

namespace {

// The picture's file: a name, never standard output.
template <class Options>
std::string SvgFile(Options& o, std::string_view v) {
  if (v.empty() || v == "-") return "needs a file name";
  o.svg = std::string(v);
  return {};
}

constexpr const char* kAny64 = "a whole number from 0 to 18446744073709551615";

// A value kept as it is given, for what the game makes of it.
template <std::optional<std::string> RunsOptions::Given::*field>
std::string KeptForGame(RunsOptions& o, std::string_view v) {
  // Reading waits for ParseRunsCommandLine: --jackpot may be typed before the --game whose
  // currency its message names.
  o.given.*field = std::string(v);
  return {};
}

// The order of the rows is the order in the usage. A row marked within_previous, such as --of,
// must directly follow the row it is nested in. Names are matched whole, so --ticket and --tickets
// don't collide. The limits written out in the messages are plain text and have to be changed
// together with constants such as kMaxRunYears and kMaxJobs.
constexpr OptionRow<RunsOptions> kRunsOptions[] = {
    {"--game", "G",
     [](RunsOptions& o, std::string_view v) -> std::string {
       if (v.empty()) return "needs a game's name or a game file";
       o.given.game = std::string(v);
       return {};
     }},
    {"--tickets", "T", KeptForGame<&RunsOptions::Given::tickets>},
    {"--ticket", "NUMBERS",
     [](RunsOptions& o, std::string_view v) -> std::string {
       // Appends, as the row is repeatable; the order typed is the order in which the tickets are
       // later parsed and held.
       o.given.ticket.emplace_back(v);
       return {};
     },
     false, true},
    {"--years", "Y",
     [](RunsOptions& o, std::string_view v) {
       // The range starts at 1 because a stored 0 means that no years were given and each run goes
       // on to its jackpot.
       return WholeNumberOption(v, 1, kMaxRunYears, "a whole number of years from 1 to 1000000000", &o.years);
     }},
    {"--interest", "R", KeptForGame<&RunsOptions::Given::interest>},
    {"--seed", "S",
     [](RunsOptions& o, std::string_view v) { return WholeNumberOption(v, 0, UINT64_MAX, kAny64, &o.seed); }},
    {"--jobs", "J",
     [](RunsOptions& o, std::string_view v) {
       // Read into 64 bits first, as the field is a plain unsigned; the limit of 1024 makes the
       // cast lossless.
       std::uint64_t j = 0;
       std::string lacks = WholeNumberOption(v, 1, kMaxJobs, "a whole number from 1 to 1024", &j);
       o.jobs = static_cast<unsigned>(j);
       return lacks;
     }},
    {"--csv", "FILE",
     [](RunsOptions& o, std::string_view v) -> std::string {
       if (v.empty()) return "needs a file name (or - for standard output)";
       o.csv = std::string(v);
       return {};
     }},
    {"--jackpot", "AMOUNT", KeptForGame<&RunsOptions::Given::jackpot>},
    {"--first", "K",
     [](RunsOptions& o, std::string_view v) { return WholeNumberOption(v, 0, UINT64_MAX, kAny64, &o.first); }},
    {"--of", "TOTAL",
     [](RunsOptions& o, std::string_view v) {
       return WholeNumberOption(v, 1, UINT64_MAX, "a whole number of runs from 1 to 18446744073709551615", &o.of);
     },
     true},
    {"--svg", "FILE", SvgFile<RunsOptions>},
};

// Takes N. A count of 0 doubles as "not given yet", which works only because 0 itself is refused
// here. In `runs 5 6` the 5 is stored and the 6 is then one too many.
std::string RunsOperand(RunsOptions& o, std::string_view a) {
  if (o.runs != 0) return "one number of runs only; " + QuotedText(a) + " is one too many";
  const std::optional<std::uint64_t> n = WholeNumber(a);
  if (!n || *n == 0) return "N, the number of runs, must be a positive whole number, not " + QuotedText(a);
  o.runs = *n;
  return {};
}

// The fields follow the order of Subcommand: word, operands, options, operand function, usage
// lines, summary. The ranges and defaults in the usage lines are written by hand and don't follow
// the constants.
constexpr Subcommand<RunsOptions> kRuns = {
    "runs", "N", kRunsOptions, RunsOperand,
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
    "  draws the waits as a picture.\n",
    "N runs at once, each to its first jackpot or for Y years, beside the odds"};

constexpr OptionRow<ReportOptions> kReportOptions[] = {
    {"--game", "G",
     [](ReportOptions& o, std::string_view v) -> std::string {
       if (v.empty()) return "needs a game's name or a game file";
       o.game = std::string(v);
       return {};
     }},
    {"--svg", "FILE", SvgFile<ReportOptions>},
    {"--verify", "K|all",
     [](ReportOptions& o, std::string_view v) -> std::string {
       if (v == "all") {
         // The same value as the largest number that can be typed, so later code needs no separate
         // flag for "all".
         o.verify = UINT64_MAX;
         return {};
       }
       return WholeNumberOption(v, 1, UINT64_MAX, "a whole number of rows from 1 to 18446744073709551615, or all",
                                &o.verify);
     }},
};

constexpr Subcommand<ReportOptions> kReport = {
    "report", "FILE...", kReportOptions,
    [](ReportOptions& o, std::string_view file) -> std::string {
      // Files are only collected here. One whose name begins with a dash and a character other
      // than a digit has to come after "--", or it is looked up as an option.
      o.files.emplace_back(file);
      return {};
    },
    "  the CSVs of one batch (kelbo runs N --seed S --first K --of TOTAL --csv FILE),\n"
    "  in any order, - for standard input, joined into the whole batch's report;\n"
    "  --game gives the game file of a batch of a game not built in, --svg draws\n"
    "  the waits as a picture, --verify plays K rows (chosen by the batch seed) or\n"
    "  all again on every core and refuses the batch if one differs.\n",
    "the CSVs of one batch's shards joined into the whole batch's report"};

// A value kept as it is given, for what the game makes of it.
template <std::optional<std::string> OddsOptions::*field>
std::string Kept(OddsOptions& o, std::string_view v) {
  o.*field = std::string(v);
  return {};
}

// The empty value name of --list makes ParseOptions refuse `--list=x` and call the setter with an
// empty text, without using up the next argument.
constexpr OptionRow<OddsOptions> kOddsOptions[] = {
    {"--game", "G",
     [](OddsOptions& o, std::string_view v) -> std::string {
       if (v.empty()) return "needs a game's name or a game file";
       o.game = std::string(v);
       return {};
     }},
    {"--tickets", "T", Kept<&OddsOptions::tickets>},
    {"--jackpot", "AMOUNT", Kept<&OddsOptions::jackpot>},
    {"--list", "",
     [](OddsOptions& o, std::string_view) -> std::string {
       o.list = true;
       return {};
     }},
};

constexpr Subcommand<OddsOptions> kOdds = {
    "odds", "", kOddsOptions,
    [](OddsOptions&, std::string_view a) -> std::string {
      // Every operand is refused, including a negative number and whatever follows "--". Unlike a
      // setter's text, this is the whole message, with no name put before it.
      return "no argument " + std::string(a) + " is known here; options only";
    },
    "  the exact odds of a game: G is a built-in game's name (--list lists them;\n"
    "  default kelbo) or a game file; --tickets counts T different tickets a draw\n"
    "  in the wait for the jackpot (default: the game's own), --jackpot counts the\n"
    "  jackpot as AMOUNT in the expected return.\n",
    "the exact odds of a game, built in or from a game file"};

}  // namespace

const Subcommand<OddsOptions>& OddsCommand() { return kOdds; }

// The given names are counted only if the parse succeeded. No row of this table is repeatable, so
// --list appears at most once and a count above 1 means that another option came with it: `--list
// --game G` counts 2.
ParsedOdds ParseOddsCommandLine(const std::vector<std::string>& args) {
  ParsedOdds p = ParseOptions(kOdds, args);
  if (p.options && p.options->list && p.given.size() > 1) {
    p.options.reset();
    p.problem = "--list takes no other option";
  }
  return p;
}

std::string OddsUsage() { return UsageOf(kOdds); }

// The tables are private to this file; these functions lend references to constants that last as
// long as the program.
const Subcommand<RunsOptions>& RunsCommand() { return kRuns; }
const Subcommand<ReportOptions>& ReportCommand() { return kReport; }

namespace {

// The currency as a message names it.
std::string CurrencyWords(const Lottery& game) {
  if (game.currency == "$") return "dollars";
  if (game.currency == "\u00A3") return "pounds";
  if (game.currency == "\u20AC") return "euros";
  return "units of " + game.currency;
}

// A figure told roughly, to two digits: "54,000", "1.9 million".
std::string RoughFigure(double v) {
  // Small figures keep one decimal and no scale word. The scales below are tried from the largest
  // down, so that a figure takes the biggest word that fits; below a million the word stays empty.
  if (v < 10) return FixedText(v, 1);
  std::string word;
  if (v >= 1e12) {
    v /= 1e12;
    word = " trillion";
  } else if (v >= 1e9) {
    v /= 1e9;
    word = " billion";
  } else if (v >= 1e6) {
    v /= 1e6;
    word = " million";
  }
  if (v < 10) return FixedText(v, 1) + word;
  // The step is the place value of the second digit. For 54,321 the logarithm's floor is 4, so the
  // step is 10^3; 54.321 steps round to 54, which gives 54,000. Since v is at least 10 here, the
  // step is at least 1 and no decimals are needed.
  const double step = std::pow(10.0, std::floor(std::log10(v)) - 1);
  return GroupedFixedText(std::round(v / step) * step, 0) + word;
}

}  // namespace

ParsedRuns ParseRunsCommandLine(const std::vector<std::string>& args) {
  ParsedRuns p = ParseOptions(kRuns, args);
  // Covers both help and a failed parse; p already says which.
  if (!p.options) return p;
  RunsOptions& o = *p.options;
  // The reset destroys what o and game refer to, so neither may be used after this call. Messages
  // built from them are fine, because the argument is complete before the body runs.
  auto fail = [&](std::string problem) {
    p.options.reset();
    p.problem = std::move(problem);
    return p;
  };
  // The operand function refuses 0, so a 0 here can only mean that N was not typed.
  if (o.runs == 0) return fail("the number of runs N is missing");

  // What the game makes of the rest.
  if (o.given.game) {
    // Has to come before the other kept values: the ticket count, the ticket texts, the price and
    // the currency are all taken from this game. Without --game the default set by RunsOptions
    // stays.
    GameRead read = FindGame(*o.given.game);
    if (!read.game) return fail(read.problem);
    o.game = std::move(*read.game);
  }
  const Lottery& game = o.game;
  // With --tickets the number typed decides. Without it the larger of the game's own count and the
  // typed tickets does: a game of 5 with 7 --ticket options plays 7 a draw.
  std::uint64_t count = game.tickets;
  if (o.given.tickets) {
    const std::optional<std::uint64_t> t = WholeNumber(*o.given.tickets);
    if (!t || *t < 1 || *t > kMaxTicketsPerDraw)
      return fail("--tickets needs a whole number of tickets a draw from 1 to " + std::to_string(kMaxTicketsPerDraw) +
                  ", not " + QuotedText(*o.given.tickets, 40));
    count = *t;
  } else {
    // Typed tickets beyond the game's own are the draw's tickets.
    count = std::max<std::uint64_t>(count, o.given.ticket.size());
    if (count > kMaxTicketsPerDraw)
      return fail(game.name + "'s own " + GroupedNumber(count) + " tickets a draw are more than a run holds, " +
                  std::to_string(kMaxTicketsPerDraw) + ": --tickets T sets fewer");
  }
  // Both branches above have held count to kMaxTicketsPerDraw, so the narrowing loses nothing.
  o.tickets.count = static_cast<unsigned>(count);
  for (const std::string& text : o.given.ticket) {
    TicketRead read = ParseTicket(game, text);
    if (!read.ticket) return fail("--ticket " + QuotedText(text, 60) + ": " + read.problem);
    o.tickets.typed.push_back(*read.ticket);
  }
  // Can fail only when --tickets was given, as count is otherwise at least the number of typed
  // tickets. `--tickets 1` with two --ticket options ends here.
  if (o.tickets.typed.size() > count)
    return fail("--ticket is given " + Plural(o.tickets.typed.size(), "time", "times") + ", more than the " +
                Plural(count, "ticket", "tickets") + " a draw of --tickets");
  if (o.given.jackpot) {
    const std::optional<std::uint64_t> j = WholeNumber(*o.given.jackpot);
    // Counted in whole units of the currency, not its smallest ones; 0 is accepted.
    if (!j || *j > kMaxJackpot)
      return fail("--jackpot needs a whole number of " + CurrencyWords(game) + " up to 10^15, not " +
                  QuotedText(*o.given.jackpot, 40));
    o.jackpot = *j;
  }
  if (o.given.interest) {
    o.interest = ParseInterestRate(*o.given.interest);
    if (!o.interest)
      return fail("--interest needs a percentage a year from 0 to " + std::to_string(kMaxInterestPercent) +
                  ", with at most six decimals, not " + QuotedText(*o.given.interest, 40));
    // Any valid rate is refused without --years, even 0. The message gives a rough wait, for which
    // the tickets are capped at the number of different ones the drums allow.
    if (o.years == 0) {
      // Runs that go on to their jackpots have no end to save up to.
      const std::uint64_t different = std::min<std::uint64_t>(count, Tickets(game.drums));
      // Draws divided by draws a year, with 52 weeks to the year. At 2 draws a week that is 104,
      // so a wait of 5,616,000 draws is 54,000 years.
      const double years = JackpotWaitDraws(game, different).Value() / (52.0 * game.draws_per_week);
      return fail("--interest needs --years: without it each run plays to its jackpot, some " + RoughFigure(years) +
                  " years away with " + Plural(count, "ticket", "tickets") + " a draw");
    }
    // Sums of many runs' savings stay far from wrapping.
    const std::uint64_t per_year = 52 * std::uint64_t{game.draws_per_week};
    // The limit in smallest units, to match the price: with 100 of them to the unit, 10^15 becomes
    // 10^17. Starting from WideSum keeps the product from being worked out in 64 bits.
    const WideSum most = WideSum{kMaxSavings} * static_cast<std::uint64_t>(game.units);
    const WideSum per_draw = WideSum{static_cast<std::uint64_t>(game.price)} * count;
    // The order matters: the cost of one draw is compared first, so SavedValue and the cast are
    // reached only with a cost within the limit. The number of draws is years times draws a year:
    // 10 years at 2 a week are 1,040.
    if (per_draw > most ||
        SavedValue(static_cast<std::uint64_t>(per_draw), o.years * per_year, *o.interest, per_year) > most)
      return fail("--interest " + *o.given.interest + " over --years " + std::to_string(o.years) +
                  " grows the ticket money past 10^15, the most a sum may be: a lower rate or fewer years");
  }
  // A shard of a stated batch lies within it; a batch without --first is its own whole.
  if (o.of && (o.first > *o.of || o.runs > *o.of - o.first))
    return fail("--first " + std::to_string(o.first) + " and N " + std::to_string(o.runs) +
                " reach past the batch of --of " + std::to_string(*o.of) + " runs (K + N must be at most TOTAL)");
  // Asks whether --first was typed, not whether it is 0: `--first 0` without --of leaves the
  // batch's size unstated, while a plain `runs 1000` states 1000.
  if (!o.of && !p.Given("--first")) o.of = o.runs;
  // Run numbers stay below 2^64, so that two shards never share one.
  if (o.runs - 1 > UINT64_MAX - o.first) {
    // The + 1 counts the run numbered first itself. It cannot wrap, as this branch is out of reach
    // when first is 0. With --first 18446744073709551614 the room is 2, so N = 3 is refused.
    const std::uint64_t room = UINT64_MAX - o.first + 1;
    return fail("--first " + std::to_string(o.first) + " leaves room for " + std::to_string(room) +
                (room == 1 ? " run" : " runs") + ", not " + std::to_string(o.runs) +
                ": run numbers end at 18446744073709551615");
  }
  return p;
}

std::string RunsUsage() { return UsageOf(kRuns); }

ParsedReport ParseReportCommandLine(const std::vector<std::string>& args) {
  ParsedReport p = ParseOptions(kReport, args);
  if (!p.options) return p;
  // As in the parse of `runs`, the options are gone after this call.
  auto fail = [&](std::string problem) {
    p.options.reset();
    p.problem = std::move(problem);
    return p;
  };
  if (p.options->files.empty()) return fail("no CSV file given");
  // Standard input can be read through only once, so a second "-" would have no rows left to give.
  if (std::count(p.options->files.begin(), p.options->files.end(), "-") > 1)
    return fail("standard input (-) is given twice");
  return p;
}

std::string ReportUsage() { return UsageOf(kReport); }

std::string SubcommandsText() {
  std::string out = "Subcommands (--help after one shows its usage):\n";
  // A generic lambda, because each subcommand has its own options type. A new subcommand appears
  // in `kelbo --help` only once it is passed to this below.
  const auto one = [&out](const auto& command) {
    out += SynopsisOf(command, "  kelbo ") + "      " + std::string(command.summary) + "\n";
  };
  one(kRuns);
  one(kReport);
  one(kOdds);
  return out;
}

}  // namespace kelbo
