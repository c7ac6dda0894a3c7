/*
 * Answers `kelbo odds`: prints the exact odds of a lottery's outcomes with expected return,
 * jackpot wait and break-even jackpot, or else the list of built-in games. AsksForOdds tells
 * whether a command line is meant for it, and OddsMain then parses it, finds the game, checks the
 * figures that depend on that game and has OddsTable or GameList build the whole text as one
 * string. WriteTable sends that string to stdout and turns the outcome into the exit status. Bad
 * input ends with status 2 before any table is built.
 */
#include "runs/odds_main.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "gamefile/game_file.h"
#include "runs/options.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

// Wrapped and GameList measure against this; the rows of the odds table take the width their cells
// need.
constexpr std::size_t kTableColumns = 80;

// Display columns of UTF-8 text: the bytes that start a character.
std::size_t TextColumns(std::string_view s) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: "€", three bytes, adds 1.
  // A character counts as one column, whatever its width on screen.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Pads by columns, not bytes, so that a currency sign of several bytes does not shift its column.
// Text already wider than `width` comes back whole; without that test the unsigned difference
// would wrap to a huge fill.
std::string PadTo(const std::string& s, std::size_t width, bool right) {
  const std::size_t cols = TextColumns(s);
  const std::string fill(width > cols ? width - cols : 0, ' ');
  return right ? fill + s : s + fill;
}

// Words broken into lines of 80 columns, each further line indented by two.
std::string Wrapped(const std::string& text) {
  std::string out, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    from = to + 1;
    // A line of just the indent counts as empty, so a word too long for any line is put there
    // whole instead of leaving a blank line before it.
    if (!line.empty() && line != "  " && TextColumns(line) + 1 + TextColumns(word) > kTableColumns) {
      out += line + "\n";
      line = "  ";
    }
    line += (line.empty() || line == "  " ? "" : " ") + word;
  }
  return out + line + "\n";
}

std::string Times(std::uint64_t n, std::string_view one, std::string_view many) { return Plural(n, one, many); }

std::string Estimated(bool estimate, const std::string& s) { return estimate ? "~" + s : s; }

std::string PrizeText(const Lottery& game, const OutcomeOdds& o) {
  switch (o.prize.kind) {
    case PrizeKind::kAmount: return Estimated(o.prize.estimate, AmountText(game, o.prize.amount));
    case PrizeKind::kFreeTicket: return "free ticket";
    // Its value, when one is given, is the return line's to say.
    case PrizeKind::kJackpot: return "jackpot";
    case PrizeKind::kNothing: break;
  }
  return "-";
}

}  // namespace

// The one-line description shared by the table's heading and the game list. A bonus ball from the
// main drum is stated by what remains there: 6 drawn of 49 gives "a bonus ball of 43 left".
std::string GameSummary(const Lottery& game) {
  const Drums& d = game.drums;
  std::string s = std::to_string(d.main_drawn) + " of " + std::to_string(d.main_numbers);
  if (d.bonus == BonusKind::kDrum) s += " and " + std::to_string(d.bonus_drawn) + " of " + std::to_string(d.bonus_numbers);
  if (d.bonus == BonusKind::kFromMain)
    s += " and a bonus ball of " + std::to_string(d.main_numbers - d.main_drawn) + " left";
  s += "; " + AmountText(game, game.price) + " a ticket, " + Times(game.draws_per_week, "draw", "draws") + " a week";
  if (game.tickets != 1) s += ", " + GroupedNumber(game.tickets) + " tickets";
  return s;
}

// `tickets` changes only the jackpot wait, not the rows or the return. Without `jackpot` the
// jackpot keeps its row, but adds "-" and counts as nothing in the return.
std::string OddsTable(const Lottery& game, std::uint64_t tickets, std::optional<std::int64_t> jackpot) {
  const LotteryOdds odds = ExactOdds(game, jackpot);
  std::string out = Wrapped(game.name + ": " + GameSummary(game) + ".");
  out += GroupedNumber(odds.drawings) + " different drawings, each as likely as any other.\n\n";

  struct Row {
    std::string match, ways, odds, prize, adds;
  };
  std::vector<Row> rows;
  rows.push_back({"Match", "Ways", "Odds, 1 in", "Prize", "Adds to a ticket"});
  for (const OutcomeOdds& o : odds.outcomes) {
    Row r;
    r.match = OutcomeText(game.drums, o.outcome);
    r.ways = GroupedNumber(o.ways);
    // Drawings over ways is the "1 in" figure: 8 ways among 1,000 drawings are 1 in 125.
    r.odds = FractionText({odds.drawings, o.ways}, 2);
    r.prize = PrizeText(game, o);
    const bool counted = o.prize.kind != PrizeKind::kNothing && (o.prize.kind != PrizeKind::kJackpot || jackpot);
    r.adds = counted ? Estimated(o.prize.estimate, AmountText(game, o.adds, 4)) : "-";
    rows.push_back(r);
  }
  // A game without a winning outcome has prize_ways 0, which must not become a denominator.
  rows.push_back({"Any prize", GroupedNumber(odds.prize_ways),
                  odds.prize_ways ? FractionText({odds.drawings, odds.prize_ways}, 2) : "-", "", ""});
  // Widths are taken once all rows exist, the heading and "Any prize" included, since any of them
  // may be the widest.
  std::size_t w[5] = {};
  for (const Row& r : rows) {
    w[0] = std::max(w[0], TextColumns(r.match));
    w[1] = std::max(w[1], TextColumns(r.ways));
    w[2] = std::max(w[2], TextColumns(r.odds));
    w[3] = std::max(w[3], TextColumns(r.prize));
    w[4] = std::max(w[4], TextColumns(r.adds));
  }
  for (const Row& r : rows) {
    // The text column is set left and the figures right. The "Any prize" row has two empty cells,
    // whose padding is stripped from the line's end.
    std::string line = PadTo(r.match, w[0], false) + "  " + PadTo(r.ways, w[1], true) + "  " +
                       PadTo(r.odds, w[2], true) + "  " + PadTo(r.prize, w[3], true) + "  " + PadTo(r.adds, w[4], true);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  if (odds.estimated) out += Wrapped("~ an estimate: " + game.estimates + ".");
  out += "\n";

  const std::string one = AmountText(game, game.units);
  const std::string mark = odds.estimated ? "~" : "";
  std::string back = "Expected return of " + one + " spent: " + mark +
                     game.currency + FractionText(odds.return_per_unit, 4) + ", the jackpot counted as ";
  back += jackpot ? AmountText(game, *jackpot) : "nothing (--jackpot AMOUNT gives it a value)";
  if (odds.estimated) back += "; ~ built on the estimates";
  out += Wrapped(back + ".");

  const Fraction draws = JackpotWaitDraws(game, tickets);
  // Dividing by draws a year is done on the denominator, which keeps the fraction exact until it
  // is printed. A year is 52 weeks: 1,040 draws at 2 a week are 1,040 / 104 = 10 years.
  const Fraction years{draws.num, draws.den * game.draws_per_week * 52};
  out += Wrapped("Expected wait for the jackpot with " + Times(tickets, "ticket", "different tickets") +
                 " a draw: " + FractionText(draws, 2) + " draws, " + FractionText(years, 2) + " years at " +
                 Times(game.draws_per_week, "draw", "draws") + " a week.");
  if (odds.break_even) {
    const WideSum units = RoundedDiv(odds.break_even->num, odds.break_even->den);
    out += Wrapped("Break-even jackpot: " + mark + AmountText(game, units) +
                   ", the jackpot at which a ticket's expected return reaches its price.");
  } else {
    out += Wrapped("Break-even jackpot: none; the other prizes alone return more than a ticket's price.");
  }
  return out;
}

std::string GameList() {
  std::string out = "The games built in (kelbo odds --game NAME):\n";
  std::size_t width = 0;
  for (const Lottery& g : BuiltinLotteries()) width = std::max(width, TextColumns(g.name));
  for (const Lottery& g : BuiltinLotteries()) {
    std::string line = "  " + PadTo(g.name, width, false) + "  " + GameSummary(g);
    // A game whose name and summary pass 80 columns together gets two lines, the summary indented
    // below the name.
    out += TextColumns(line) <= kTableColumns ? line + "\n" : "  " + g.name + "\n    " + GameSummary(g) + "\n";
  }
  return out;
}

// Looks at the first argument alone, in any mix of ASCII case, so "Odds" counts too.
bool AsksForOdds(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  std::string word = args[0];
  for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return word == "odds";
}

namespace {

// `usage` is false where the line was well formed but its game could not be had; the usage text
// would then only bury the problem.
int BadOddsLine(const std::string& problem, bool usage = true) {
  std::fprintf(stderr, "kelbo odds: %s\n%s", problem.c_str(), usage ? OddsUsage().c_str() : "");
  return 2;
}

int WriteTable(const std::string& text) {
  // A reader that went away ends the program as it would `kelbo runs`.
  std::signal(SIGPIPE, SIG_IGN);
  // Cleared so that an error left by an earlier call is not taken for this write's. The flush
  // belongs to the test because buffered text may fail only there.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  if (errno == EPIPE) return 128 + SIGPIPE;
  std::fprintf(stderr, "kelbo odds: cannot write the table: %s\n", std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace

// The order matters: the game comes before --tickets and --jackpot, because the ticket limit
// follows from its drums and the amount's decimals from its currency. Both options therefore
// arrive from the parser as text.
int OddsMain(const std::vector<std::string>& args) {
  const ParsedOdds parsed = ParseOddsCommandLine(args);
  if (parsed.help) {
    std::fputs(OddsUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.options) return BadOddsLine(parsed.problem);
  const OddsOptions& o = *parsed.options;
  if (o.list) return WriteTable(GameList());
  const std::optional<std::string>& tickets_text = o.tickets;
  const std::optional<std::string>& jackpot_text = o.jackpot;
  const GameRead read = FindGame(o.game.value_or("kelbo"));
  if (!read.game) return BadOddsLine(read.problem, false);
  const Lottery& game = *read.game;
  std::uint64_t tickets = game.tickets;
  // Tickets are counted as different ones, so there can be no more than the drums allow.
  const std::uint64_t most = Tickets(game.drums);
  if (tickets_text) {
    const std::optional<std::uint64_t> t = WholeNumber(*tickets_text);
    if (!t || *t < 1 || *t > most)
      return BadOddsLine("--tickets needs a whole number of different tickets from 1 to " + DecimalNumber(most) +
                         ", not " + QuotedText(*tickets_text));
    tickets = *t;
  }
  std::optional<std::int64_t> jackpot;
  if (jackpot_text) {
    jackpot = ParseAmount(game, *jackpot_text);
    if (!jackpot)
      return BadOddsLine("--jackpot needs an amount up to 10^15 (with at most the decimals of " +
                         AmountText(game, std::int64_t{1}) + "), not " + QuotedText(*jackpot_text));
  }
  return WriteTable(OddsTable(game, tickets, jackpot));
}

}  // namespace kelbo
