/*
 * Builds the text report of a batch of lottery runs: the waits for the jackpot, the money, the
 * break-even jackpot and a histogram, with the figures of the exact odds beside those of the
 * batch. RunsReport describes the batch through ShapeOf, gets its figures from StatisticsOf and
 * hands them with a time line to FormatReport, which lays them out. Whether the shape holds a game
 * steers the wording: without one the text speaks of dollars and five random sets, with one of
 * that game's tickets, currency and prize table.
 */
#include "runs/report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "game/ticket_text.h"
#include "runs/csv.h"
#include "runs/uncertainty_report.h"

namespace kelbo {

namespace {

std::string Dollars(WideSum magnitude, bool negative = false) { return DollarText(magnitude, negative).str(); }
std::string Dollars(SignedAmount a) { return Dollars(a.magnitude, a.negative); }

// A mean to one decimal, grouped: 2,796,763.2.
std::string Decimal1(double v) {
  const double tenths = std::round(v * 10);
  // Written as a negated comparison so that NaN gives the dash too; the bound keeps huge and
  // infinite values out of the integer cast below.
  if (!(tenths < 1e30)) return "-";
  return TenthsText(static_cast<WideSum>(tenths)).str();
}

// "12.34 %"; a share that is not nothing never shows as nothing, nor one
// short of all as all.
std::string Percent(double p) {
  // The tests look at the rounded text, not at p: 0.004 rounds to 0.00 and shows as < 0.01 %,
  // 99.996 rounds to 100.00 and shows as > 99.99 %.
  const std::string text = FixedText(p, 2);
  if (p > 0 && text == "0.00") return "< 0.01 %";
  if (p < 100 && text == "100.00") return "> 99.99 %";
  return text + " %";
}

// Despite its name, weeks may count draws; per_year then has to be the draws in a year. 1,234
// weeks / 52 = 23.7, shown as 24.
std::string Years(double weeks, double per_year = 52) {
  return GroupedNumber(static_cast<WideSum>(std::round(weeks / per_year)));
}

// "1,234 (24 yrs)" in a column of its own.
std::string WeeksAndYears(std::uint64_t w, double per_year = 52) {
  // The widths add up to 26 columns (11 + 1 + 14), which FormatReport relies on when it pads the
  // text that stands in for a missing figure.
  return PadLeft(GroupedNumber(w), 11) + " " + PadRight("(" + Years(static_cast<double>(w), per_year) + " yrs)", 14);
}

// A text in lines of at most 80 columns, each after `indent`, broken at
// blanks (a word longer than a line stands alone on its own).
std::string Wrapped(const std::string& text, const std::string& indent) {
  std::string out, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    from = to + 1;
    // Blanks in a row give empty words, which are skipped, so the output has single blanks only.
    if (word.empty()) continue;
    // The 1 is the blank that would go before the word. The test for an empty line lets a word
    // that is too long be placed instead of being pushed on for ever.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 80) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

// A fraction of smallest units to the nearest, half up.
WideSum RoundedUnits(const Fraction& f) { return (f.num * 2 + f.den) / (f.den * 2); }

std::string Amount(const Lottery& game, SignedAmount a) {
  return (a.negative ? "-" : "") + AmountText(game, a.magnitude);
}

// "2 random tickets a draw", "1 typed ticket a draw", "3 tickets a draw (1
// typed, 2 random)".
std::string TicketsText(const GameShape& g) {
  if (g.typed == 0) return Plural(g.tickets, "random ticket", "random tickets") + " a draw";
  if (g.typed == g.tickets) return Plural(g.tickets, "typed ticket", "typed tickets") + " a draw";
  return Plural(g.tickets, "ticket", "tickets") + " a draw (" + GroupedNumber(g.typed) + " typed, " +
         GroupedNumber(g.tickets - g.typed) + " random)";
}

// Each prize row's tally over the batch beside the count the exact odds
// expect over its draws and tickets.
std::string TierTable(const BatchStatistics& s) {
  // Reads the game without a check, so it may be called only for a batch whose shape has one.
  const GameShape& g = *s.shape.game;
  std::string out = "Prizes won, every ticket of every draw, beside the count the exact odds expect\n";
  out += "  " + PadRight("match", 10) + PadLeft("won", 18) + PadLeft("expected", 20) + "   prize\n";
  // The tallies and the expected counts are matched to the prize rows by position: s.tiers and
  // s.tier_expected need an entry for each row.
  for (std::size_t i = 0; i < g.game.prizes.size(); ++i) {
    const PrizeRow& row = g.game.prizes[i];
    std::string prize;
    switch (row.prize.kind) {
      case PrizeKind::kAmount:
        prize = AmountText(g.game, row.prize.amount) + (row.prize.estimate ? " (estimate)" : "");
        break;
      case PrizeKind::kFreeTicket: prize = "a free ticket"; break;
      case PrizeKind::kJackpot: prize = "the jackpot"; break;
      case PrizeKind::kNothing: prize = "nothing"; break;
    }
    out += "  " + PadRight(OutcomeText(g.game.drums, row.outcome), 10) + PadLeft(GroupedNumber(s.tiers[i]), 18) +
           PadLeft(Decimal1(s.tier_expected[i]), 20) + "   " + prize + "\n";
  }
  return out;
}

// 1M, 1.04M, 200k, 2,500: the edge of a bar.
std::string Edge(std::uint64_t w) {
  if (w >= 1'000'000 && w % 1'000'000 == 0) return GroupedNumber(w / 1'000'000) + "M";
  if (w >= 1'000'000 && w % 10'000 == 0) {
    // For 1,040,000 this is 104 % 100 = 4, padded to 04 and shown as 1.04M; 1,500,000 gives 50,
    // cut to 5 and shown as 1.5M. It is never 00 here, as whole millions have returned above.
    std::string hundredths = std::to_string(w / 10'000 % 100);
    if (hundredths.size() < 2) hundredths.insert(0, "0");
    if (hundredths.back() == '0') hundredths.pop_back();
    return GroupedNumber(w / 1'000'000) + "." + hundredths + "M";
  }
  if (w >= 10'000 && w % 1'000 == 0) return GroupedNumber(w / 1'000) + "k";
  return GroupedNumber(w);
}

}  // namespace

// Draws one line for each bin: its label, a bar for the runs counted, a tick where the exact odds
// would put the bar's end, then both numbers. Bars and ticks share one scale, so they can be
// compared within a line and between lines.
std::string WaitHistogram(const std::vector<std::uint64_t>& sorted, const ExactWaits& exact,
                          std::uint64_t cap, bool utf8, const std::string& unit) {
  // Bars up to where 99 % of runs are expected to have won (or the cap),
  // about fourteen of them; beyond that one open bar.
  const WaitBins bins = BinWaits(sorted, exact, cap, 14, 0.99);
  const double most = bins.tallest;
  std::vector<std::string> labels;
  // An upper edge of UINT64_MAX marks the open bin at the end, which is labelled by its lower edge
  // alone.
  for (const WaitBin& b : bins.bins)
    labels.push_back(b.hi != UINT64_MAX ? Edge(b.lo) + " - " + Edge(b.hi) : "over " + Edge(b.lo));

  constexpr int kCells = 40;
  const char* full = utf8 ? "\u2588" : "#";
  const char* tick = utf8 ? "\u2502" : "|";
  static const char* const kEighths[] = {"", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"};
  std::size_t label_width = 0;
  for (const std::string& label : labels) label_width = std::max(label_width, label.size());

  std::string out = Capitalised(unit) + " to the jackpot, ";
  out += utf8 ? "\u2588" : "#";
  out += " runs, ";
  out += tick;
  out += " the count the exact odds expect:\n";
  // The 2 stands for the blanks between label and bar. The two headings are 8 and 10 columns wide,
  // as are the numbers padded under them.
  out += PadLeft(unit, label_width) + std::string(kCells + 2, ' ') + "    runs  expected\n";
  for (std::size_t i = 0; i < bins.bins.size(); ++i) {
    const WaitBin& b = bins.bins[i];
    // The bar in eighths of a cell (whole cells without UTF-8); a bar with
    // any run in it shows.
    // The longest bar leaves a cell for its tick.
    const double scale = (kCells - 1) / most;
    // With a tallest value of 780 the scale is 39 / 780 = 0.05 cells a run, so 130 runs make 130 *
    // 0.05 * 8 = 52 eighths: six full cells and a half one.
    const int units = utf8 ? 8 : 1;
    auto length = static_cast<int>(std::lround(static_cast<double>(b.count) * scale * units));
    if (b.count > 0 && length == 0) length = 1;
    // The tick takes the cell its value falls in, rounded down and held to the last column; -1
    // means no tick, as no column matches it.
    int tick_at = b.expected > 0 ? std::min(kCells - 1, static_cast<int>(b.expected * scale)) : -1;
    // The tick never hides the bar's last part-cell, nor the one cell of a
    // bar that has no more: it moves just past it.
    const bool part_cell = length % units != 0 && tick_at == length / units;
    // Covers a bar that fills at most its first cell, such as a length of 1 without UTF-8: a tick
    // in column 0 would replace the whole bar, so it goes to column 1.
    const bool one_cell = length > 0 && length <= units && tick_at == 0;
    if (tick_at >= 0 && (part_cell || one_cell)) tick_at = std::min(kCells - 1, tick_at + 1);
    std::string cells;
    int col = 0;
    // Among the full cells the tick replaces a block, so the bar keeps its length.
    for (; col < length / units; ++col) cells += col == tick_at ? tick : full;
    if (length % units != 0) {
      cells += kEighths[length % units];
      ++col;
    }
    // Blanks fill the line up to kCells, which keeps the numbers in their columns; a tick beyond
    // the bar's end is drawn here.
    for (; col < kCells; ++col) cells += col == tick_at ? tick : " ";
    out += PadLeft(labels[i], label_width) + "  " + cells + PadLeft(GroupedNumber(b.count), 8) +
           PadLeft(Decimal1(b.expected), 10) + "\n";
  }
  return out;
}

// Leaves shape.game unset for a default batch, and the report takes its default wording from that.
BatchShape ShapeOf(const RunsOptions& o, std::uint64_t batch_seed) {
  BatchShape shape;
  shape.batch_seed = batch_seed;
  shape.first = o.first;
  shape.runs = o.runs;
  shape.years = o.years;
  shape.jackpot = o.jackpot;
  shape.total = o.of;
  // Tickets not yet set are the game's own.
  TicketPlan tickets = o.tickets;
  // Filled in on a copy before the comparison, so that a count left at 0 is compared as the game's
  // own number of tickets.
  if (tickets.count == 0) tickets.count = static_cast<unsigned>(o.game.tickets);
  if (!IsDefaultBatch(o.game, tickets, o.interest)) shape.game = GameShapeOf(o);
  return shape;
}

// Records the tickets as they are really played: a count of 0 becomes the game's own number, and
// the typed tickets are joined into one text with semicolons between them.
GameShape GameShapeOf(const RunsOptions& o) {
  GameShape g;
  g.game = o.game;
  g.tickets = o.tickets.count != 0 ? o.tickets.count : o.game.tickets;
  g.typed = o.tickets.typed.size();
  for (const GameTicket& t : o.tickets.typed) g.typed_text += (g.typed_text.empty() ? "" : ";") + TicketText(t);
  g.interest = o.interest;
  return g;
}

std::string TimeLine(WideSum weeks, double seconds, unsigned jobs, const std::string& unit) {
  // A batch that took no measurable time shows a rate of 0 instead of dividing by zero.
  const double per_second = seconds > 0 ? static_cast<double>(weeks) / seconds : 0;
  return "Time: " + FixedText(seconds, 2) + " s, " + GroupedNumber(static_cast<WideSum>(per_second)) + " " + unit +
         " a second, " + Plural(jobs, "job", "jobs") + ".\n";
}

// A shape may hold a game with the default rules, for instance when only the tickets or the
// interest differ; its waits are still called weeks.
std::string WaitUnit(const BatchShape& shape) {
  return shape.game && !HasDefaultRules(shape.game->game) ? "draws" : "weeks";
}

std::string Capitalised(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char may hold.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string RunsReport(const ReportInput& in) {
  const BatchStatistics s = StatisticsOf(ShapeOf(in.options, in.batch_seed), *in.results);
  return FormatReport(s, TimeLine(s.weeks, in.seconds, in.jobs, WaitUnit(s.shape)), in.partial, in.utf8);
}

// Builds the text from top to bottom: heading, batch and time lines, table of waits, prize table
// for a game, money, break-even jackpot, uncertainty and histogram. The time line comes in as
// finished text, so the layout measures nothing itself.
std::string FormatReport(const BatchStatistics& s, const std::string& time_line, bool partial, bool utf8) {
  const BatchShape& o = s.shape;
  const std::uint64_t cap = s.cap_weeks;
  // A game's batch: its waits in draws (weeks for the default rules), its
  // money in its currency.
  const GameShape* g = o.game ? &*o.game : nullptr;
  const std::string unit = WaitUnit(o);
  // Turns waits into years whatever their unit: a game with two draws a week has 104 a year, so
  // 1,040 draws show as 10 years.
  const double per_year = g ? 52.0 * g->game.draws_per_week : 52.0;
  auto money = [&](SignedAmount a) { return g ? Amount(g->game, a) : Dollars(a); };

  std::string out;
  out += partial ? "KELBO runs (partial: stopped before the end)\n" : "KELBO runs\n";
  {
    // A cap of 0 means that the runs have no limit of years, and the sentence then names the
    // jackpot alone.
    const std::string each = std::string("each ") + (cap != 0 ? "to its first jackpot or " + Plural(o.years, "year", "years")
                                                              : std::string("to its first jackpot")) + ".\n";
    if (!g) {
      out += Plural(s.played, "run", "runs") + " of five random sets, " + each;
    } else {
      const std::string what = Plural(s.played, "run", "runs") + " of " + g->game.name + ", " + TicketsText(*g) + ",";
      // The limit is 81 and not 80 because each ends in a newline, which takes no column.
      out += what + (what.size() + 1 + each.size() <= 81 ? " " : "\n  ") + each;
    }
  }
  if (partial) {
    // s.played includes the runs stopped under way. Of 1,000 runs with 700 played and 8 stopped,
    // 692 ended, 8 were stopped and 300 were not begun.
    const std::string ended = Plural(s.played - s.stopped, "run", "runs") + " ended, " + GroupedNumber(s.stopped) +
                              " stopped under way (counted as not won by their " +
                              (unit == "weeks" ? "week" : "draw") + "),";
    const std::string rest = GroupedNumber(o.runs - s.played) + " not begun.\n";
    // A game's line breaks before 80 columns; the default game's keeps its bytes.
    out += ended + (!g || ended.size() + rest.size() <= 80 ? " " : "\n  ") + rest;
  }
  // Both indexes are inclusive: a first run of 200 and 100 runs give 200 to 299.
  out += "Batch seed " + std::to_string(o.batch_seed) + ", runs " + std::to_string(o.first) + " to " +
         std::to_string(o.first + o.runs - 1) + ".\n";
  if (!o.total)
    out += "A shard of a batch of unstated size (--of states it).\n";
  else if (o.first != 0 || o.runs != *o.total)
    out += "A shard of the batch of runs 0 to " + std::to_string(*o.total - 1) + ".\n";
  out += Capitalised(unit) + " simulated: " + GroupedNumber(s.weeks) + " (" +
         Years(static_cast<double>(s.weeks), per_year) + " years).\n";
  out += time_line + "\n";

  // With no run played there are no waits or averages to show, so the report ends after its
  // heading lines.
  if (s.played == 0) return out;
  // The years are named only if no run was stopped: a stopped run did not last to the cap, so
  // nothing can be said about the whole span.
  const std::string none = cap != 0 && s.stopped == 0 ? "no jackpot in " + Plural(o.years, "year", "years")
                                                      : std::string("no jackpot yet");
  out += Capitalised(unit) + " to jackpot" + PadLeft("this batch", 14) + PadLeft("exact odds", 28) + "\n";
  // Prints one percentile, the batch's beside the exact one; either may be missing, and the text
  // in none then takes its place. The blanks that padding leaves at the line's end are cut off.
  auto quantile_line = [&](const WaitQuantile& q, const char* label) {
    std::string line = "  " + PadRight(label, 17);
    line += q.batch ? WeeksAndYears(*q.batch, per_year) : PadRight("  " + none, 26);
    line += "  ";
    line += q.exact ? WeeksAndYears(*q.exact, per_year) : "  " + none;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  out += quantile_line(s.quantiles[0], "10th percentile");
  out += quantile_line(s.quantiles[1], "median");
  {
    // Means are padded to 13 columns and whole waits to 11, so the decimals stick out and the
    // units line up; the two blanks after the dash put it under the units as well.
    const std::string e = s.exact_mean ? Decimal1(*s.exact_mean) : std::string("-  ");
    out += "  " + PadRight(s.censored ? "mean played" : "mean", 17) +
           PadRight(PadLeft(Decimal1(s.mean_played), 13), 28) + PadLeft(e, 13) + "\n";
  }
  out += quantile_line(s.quantiles[2], "90th percentile");
  // Without a win there is no shortest or longest jackpot. Each line gives the run's index and the
  // seed that RunSeed derives from it and the batch seed.
  if (s.won > 0) {
    // Where some runs did not win, these are over the runs that did.
    const char* const shortest = s.censored ? "shortest jackpot" : "shortest";
    const char* const longest = s.censored ? "longest jackpot" : "longest";
    out += "  " + PadRight(shortest, 17) + PadLeft(GroupedNumber(s.shortest), 11) + "   run " +
           std::to_string(s.shortest_run) + ", seed " + std::to_string(RunSeed(o.batch_seed, s.shortest_run)) +
           "\n";
    out += "  " + PadRight(longest, 17) + PadLeft(GroupedNumber(s.longest), 11) + "   run " +
           std::to_string(s.longest_run) + ", seed " + std::to_string(RunSeed(o.batch_seed, s.longest_run)) +
           "\n";
  }
  if (s.censored) {
    out += "Jackpots: " + GroupedNumber(s.won) + " of " + Plural(s.played, "run", "runs");
    out += s.expected_won ? " (the exact odds expect " + Decimal1(*s.expected_won) + ").\n" : ".\n";
  }
  // A game played with a single ticket has no two tickets that could coincide, so the line is left
  // out there.
  if (!g || g->tickets > 1)
    out += std::string(g ? "Runs whose tickets coincide: " : "Runs whose sets coincide: ") + GroupedNumber(s.coinciding) +
           (s.coinciding != 0 ? " (counted above under their own odds).\n" : ".\n");
  if (g) out += "\n" + TierTable(s);

  out += "\nMoney per run\n";
  out += "  spent " + PadLeft(money(s.spent_per_run), 28) + "\n";
  out += "  won   " + PadLeft(money(s.won_per_run), 28) + "\n";
  out += "  net   " + PadLeft(money(s.net_per_run), 28) + "   median " + money(s.median_net) + "\n";
  if (g && g->interest)
    out += "  saved " + PadLeft(AmountText(g->game, s.saved_per_run), 28) + "   median " +
           AmountText(g->game, s.saved_median) + "\n  (the ticket money saved at " + InterestRateText(*g->interest) +
           " % a year instead, put in each draw)\n";
  // Without a game the jackpot is printed as dollars as it stands. A game's is multiplied by its
  // smallest units per currency unit, widened to WideSum before the product: 5,000,000 at 100
  // units becomes 500,000,000.
  if (!g)
    out += o.jackpot ? "  (a jackpot counted as " + Dollars(*o.jackpot) + ")\n"
                     : "  (a jackpot counted as nothing: --jackpot gives it a value)\n";
  else
    out += o.jackpot ? "  (a jackpot counted as " + AmountText(g->game, WideSum{*o.jackpot} * static_cast<WideSum>(g->game.units)) + ")\n"
                     : "  (a jackpot counted as nothing: --jackpot gives it a value)\n";
  // The bracket closes at once when the game has no note on its estimates; otherwise it is added
  // to the note before wrapping, so that it stays with the last word.
  if (g && s.odds.estimated)
    out += "  (prizes marked estimate are counted at their published averages" +
           (g->game.estimates.empty() ? std::string(")\n") : ":\n" + Wrapped(g->game.estimates + ")", "   "));
  {
    // Short runs at a jackpot of 10^15 bring back billions a dollar: then
    // the exact odds go on a line of their own.
    const std::string sign = g ? g->game.currency : "$";
    // A game's units are the smallest units in one whole unit of its currency, so this names one
    // such unit, as Each dollar does for the default game.
    const std::string each = g ? "Each " + AmountText(g->game, g->game.units) : std::string("Each dollar");
    const std::string back = each + " brought back " + sign + GroupedFixedText(s.back_per_dollar, 4);
    const std::string exact = "(the exact odds: " + sign + GroupedFixedText(s.exact_back_per_dollar, 4) + ").";
    out += back + (back.size() + 1 + exact.size() <= 80 ? " " : "\n  ") + exact + "\n";
  }
  out += "Runs that ended ahead: " + GroupedNumber(s.ahead) + " of " + GroupedNumber(s.played) + " (" +
         Percent(s.ahead_percent) + ").\n";
  if (!g) {
    // Worked back from the result so that the line can show its own subtraction: kDrawings less
    // the other prizes gives the break-even jackpot.
    const std::uint64_t prizes = kDrawings - BreakEvenJackpot();
    out += "Break-even jackpot for a dollar ticket: " + Dollars(BreakEvenJackpot()) + " (" +
           GroupedNumber(kDrawings) + " - " + GroupedNumber(prizes) + "),\n" +
           "  the prize at which the expected return of a dollar reaches a dollar.\n\n";
  } else if (s.odds.break_even) {
    // The exact break-even value may be a fraction of the smallest unit; it is rounded half up, so
    // 7/2 gives (14 + 2) / 4 = 4.
    out += "Break-even jackpot for a " + AmountText(g->game, g->game.price) + " ticket: " +
           AmountText(g->game, RoundedUnits(*s.odds.break_even)) + ",\n" +
           "  the prize at which the expected return of a ticket reaches its price.\n\n";
  } else {
    out += "No break-even jackpot: the other prizes already return a ticket's price.\n\n";
  }
  // An empty text leaves out the section together with its blank line.
  if (const std::string sure = UncertaintyText(s); !sure.empty()) out += sure + "\n";
  out += WaitHistogram(s.waits, s.exact, cap, utf8, unit);
  // Reuses the words of the table with a capital first letter. The count is all runs played
  // without a win, those stopped under way included.
  if (s.censored)
    out += std::string(1, static_cast<char>(std::toupper(none[0]))) + none.substr(1) + ": " +
           Plural(s.played - s.won, "run", "runs") +
           (s.expected_not_won ? " (expected " + Decimal1(*s.expected_not_won) + ")"
                           : std::string()) +
           ".\n";
  return out;
}

}  // namespace kelbo
