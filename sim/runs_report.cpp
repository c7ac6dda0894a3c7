/*
 * Boils a batch's results down to the text of the report and sets the exact odds beside the
 * sample. RunsReport makes one pass over the results, gathering sums, the waits of the runs that
 * won and, in an ExactWaits, how many runs have which number of jackpot drawings. The waits are
 * then sorted, an order SampleQuantile and WaitHistogram depend on. A run without a jackpot is
 * censored: its wait is known only to be longer than what it played, and the labels, means and
 * expected counts change when there are such runs.
 */
#include "sim/runs_report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace kelbo {

namespace {

constexpr double kDrawingsF = static_cast<double>(kDrawings);

__extension__ typedef __int128 SignedSum;

std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string Dollars(SignedSum n) {
  return n < 0 ? "-$" + GroupedNumber(static_cast<WaysSum>(-n)) : "$" + GroupedNumber(static_cast<WaysSum>(n));
}

// A mean to one decimal, grouped: 2,796,763.2.
std::string Decimal1(double v) {
  const double tenths = std::round(v * 10);
  // Written as a negation so that NaN fails too, not only values too large for the conversion
  // below.
  if (!(tenths < 1e30)) return "-";
  const auto t = static_cast<WaysSum>(tenths);
  return GroupedNumber(t / 10) + "." + std::to_string(static_cast<int>(t % 10));
}

std::string Years(double weeks) { return GroupedNumber(static_cast<WaysSum>(std::round(weeks / 52))); }

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return GroupedNumber(n) + " " + std::string(n == 1 ? one : many);
}

std::string PadLeft(std::string_view s, std::size_t width) {
  std::string out;
  out.reserve(std::max(width, s.size()));
  if (s.size() < width) out.append(width - s.size(), ' ');
  out.append(s);
  return out;
}

std::string PadRight(std::string_view s, std::size_t width) {
  std::string out;
  out.reserve(std::max(width, s.size()));
  out.append(s);
  if (s.size() < width) out.append(width - s.size(), ' ');
  return out;
}

// "1,234 (24 yrs)" in a column of its own.
std::string WeeksAndYears(std::uint64_t w) {
  return PadLeft(GroupedNumber(w), 11) + " " + PadRight("(" + Years(static_cast<double>(w)) + " yrs)", 14);
}

// A round bin width near `span`: 1, 2 or 5 times a power of ten.
std::uint64_t RoundWidth(std::uint64_t span) {
  // The result is the smallest such number not below span: 38 gives 50, 920,000 gives 1,000,000,
  // and 0 gives 1.
  std::uint64_t unit = 1;
  for (;;) {
    for (std::uint64_t m : {1u, 2u, 5u})
      if (unit * m >= span) return unit * m;
    unit *= 10;
  }
}

// 1M, 1.04M, 200k, 2,500: the edge of a bar.
std::string Edge(std::uint64_t w) {
  if (w >= 1'000'000 && w % 1'000'000 == 0) return GroupedNumber(w / 1'000'000) + "M";
  // 1,040,000 gives 104 % 100 = 4, padded to 04; 1,200,000 gives 20, cut to 2 for 1.2M. Whole
  // millions have returned above, so the digits cannot be 00 here.
  if (w >= 1'000'000 && w % 10'000 == 0) {
    std::string hundredths = std::to_string(w / 10'000 % 100);
    if (hundredths.size() < 2) hundredths.insert(0, "0");
    if (hundredths.back() == '0') hundredths.pop_back();
    return GroupedNumber(w / 1'000'000) + "." + hundredths + "M";
  }
  if (w >= 10'000 && w % 1'000 == 0) return GroupedNumber(w / 1'000) + "k";
  return GroupedNumber(w);
}

// Sample quantile: the k-th smallest wait for k = ceil(q n), q = tenths / 10
// (at least the first); none when fewer than k runs had their jackpot.
std::optional<std::uint64_t> SampleQuantile(const std::vector<std::uint64_t>& sorted, std::uint64_t n,
                                            unsigned tenths) {
  // n counts the runs without a jackpot too, though sorted lacks them: they rank behind the
  // winners. With 10 runs of which 8 won, the median is the 5th wait, but the 90th percentile
  // needs a 9th and there is none. Adding 9 before dividing rounds up: for the median of 15 runs,
  // (75 + 9) / 10 = 8.
  const auto k = std::max<std::uint64_t>(1, static_cast<std::uint64_t>((WaysSum{n} * tenths + 9) / 10));
  if (k > sorted.size()) return std::nullopt;
  return sorted[k - 1];
}

}  // namespace

std::string GroupedNumber(WaysSum n) { return GroupedText(n).str(); }

void ExactWaits::Add(unsigned jackpot_drawings, std::uint64_t runs) {
  // Runs are filed by their number of winning drawings, since that number sets their weekly odds.
  by_drawings_[std::min(jackpot_drawings, 5u)] += runs;
  total_ += runs;
}

// The chance that a run from this mix has won by week w, with each group weighted by its runs. For
// p = d / kDrawings it is 1 - (1 - p)^w. p is below one in a million, so log1p and expm1 keep
// digits that the plain subtractions would lose. For d = 5 and w = 52 the result is about
// 0.0000186.
double ExactWaits::Cdf(std::uint64_t w) const {
  if (total_ == 0) return 0;
  double won = 0;
  for (unsigned d = 1; d <= 5; ++d)
    if (by_drawings_[d] != 0)
      won += static_cast<double>(by_drawings_[d]) *
             -std::expm1(static_cast<double>(w) * std::log1p(-static_cast<double>(d) / kDrawingsF));
  return won / static_cast<double>(total_);
}

// Bisects for the smallest w with Cdf(w) >= q, which works because Cdf does not fall as w grows.
// hi is held where q is reached and lo where it is not, so hi is the answer once they are
// neighbours. With no runs added Cdf stays 0, and a q above 0 gives back 2^40.
std::uint64_t ExactWaits::Quantile(double q) const {
  std::uint64_t lo = 0, hi = std::uint64_t{1} << 40;
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (Cdf(mid) >= q ? hi : lo) = mid;
  }
  return hi;
}

// A wait with the weekly chance d / kDrawings averages kDrawings / d weeks. One run with 5
// drawings and one with 4 give (2,796,763.2 + 3,495,954) / 2 = 3,146,358.6.
double ExactWaits::Mean() const {
  if (total_ == 0) return 0;
  double sum = 0;
  for (unsigned d = 1; d <= 5; ++d) sum += static_cast<double>(by_drawings_[d]) * (kDrawingsF / d);
  return sum / static_cast<double>(total_);
}

// The mean of min(wait, cap), which is what runs held to cap weeks play on average. A cap of 0
// gives 0 and not the uncapped mean, so callers turn to Mean for that. Ten years, a cap of 520,
// with 5 drawings give about 519.95.
double ExactWaits::MeanCapped(std::uint64_t cap) const {
  if (total_ == 0) return 0;
  double sum = 0;
  // The sum over k < cap of P(wait > k) = (1 - (1 - p)^cap) / p.
  for (unsigned d = 1; d <= 5; ++d) {
    const double p = d / kDrawingsF;
    sum += static_cast<double>(by_drawings_[d]) *
           (-std::expm1(static_cast<double>(cap) * std::log1p(-p)) / p);
  }
  return sum / static_cast<double>(total_);
}

// Counts the drawings that give a ticket three, four or five matches, times their prizes, plus the
// one that pays the jackpot. The fixed prizes come to 1,234,100 + 2,031,750 + 258,000 = 3,523,850,
// so with a jackpot of 0 a dollar returns about $0.2520. The prizes must agree with those in
// RunsReport and CsvRow.
double ExpectedReturnPerDollar(std::uint64_t jackpot) {
  const double prizes = 5.0 * static_cast<double>(Choose(6, 3) * Choose(43, 3)) +
                        150.0 * static_cast<double>(Choose(6, 4) * Choose(43, 2)) +
                        1000.0 * static_cast<double>(Choose(6, 5) * Choose(43, 1)) +
                        static_cast<double>(jackpot);
  return prizes / kDrawingsF;
}

std::string WaitHistogram(const std::vector<std::uint64_t>& sorted, const ExactWaits& exact,
                          std::uint64_t cap, bool utf8) {
  // Bars up to where 99 % of runs are expected to have won (or the cap),
  // about fourteen of them; beyond that one open bar.
  std::uint64_t upper = exact.Quantile(0.99);
  if (cap != 0) upper = std::min(upper, cap);
  const std::uint64_t width = RoundWidth((upper + 13) / 14);
  // Without a cap and with five different sets the 99 % point is near 12.88 million, which gives a
  // width of 1,000,000 and 13 bars, followed by the open one, over 13M.
  std::uint64_t bars = (upper + width - 1) / width;
  // With a cap of 520 the width is 50 and 11 bars reach 550, so no further bar is needed and the
  // last one is cut to 500 - 520.
  const bool open_end = cap == 0 || bars * width < cap;
  struct Bar {
    std::uint64_t lo, hi;  // waits lo < w <= hi
    std::uint64_t count = 0;
    double expected = 0;
    std::string label;
  };
  std::vector<Bar> bar;
  for (std::uint64_t b = 0; b < bars; ++b) {
    const std::uint64_t lo = b * width, hi = cap != 0 ? std::min(cap, lo + width) : lo + width;
    bar.push_back({lo, hi, 0, 0, Edge(lo) + " - " + Edge(hi)});
  }
  if (open_end) {
    const std::uint64_t lo = bars * width, hi = cap != 0 ? cap : UINT64_MAX;
    bar.push_back({lo, hi, 0, 0, cap != 0 ? Edge(lo) + " - " + Edge(cap) : "over " + Edge(lo)});
  }
  const double runs = static_cast<double>(exact.runs());
  for (Bar& b : bar) {
    // upper_bound at both ends counts lo < w <= hi, so a wait of exactly 50 falls into the bar
    // that ends at 50, as Cdf(hi) - Cdf(lo) has it.
    const auto from = std::upper_bound(sorted.begin(), sorted.end(), b.lo);
    const auto to = std::upper_bound(sorted.begin(), sorted.end(), b.hi);
    b.count = static_cast<std::uint64_t>(to - from);
    const double upto = b.hi == UINT64_MAX ? 1.0 : exact.Cdf(b.hi);
    b.expected = runs * (upto - exact.Cdf(b.lo));
  }
  double most = 1;
  for (const Bar& b : bar) most = std::max({most, static_cast<double>(b.count), b.expected});

  constexpr int kCells = 40;
  const char* full = utf8 ? "\u2588" : "#";
  const char* tick = utf8 ? "\u2502" : "|";
  static const char* const kEighths[] = {"", "\u258F", "\u258E", "\u258D", "\u258C", "\u258B", "\u258A", "\u2589"};
  std::size_t label_width = 0;
  for (const Bar& b : bar) label_width = std::max(label_width, b.label.size());

  std::string out = "Weeks to the jackpot, ";
  out += utf8 ? "\u2588" : "#";
  out += " runs, ";
  out += tick;
  out += " the count the exact odds expect:\n";
  out += PadLeft("weeks", label_width) + std::string(kCells + 2, ' ') + "    runs  expected\n";
  for (const Bar& b : bar) {
    // The bar in eighths of a cell (whole cells without UTF-8); a bar with
    // any run in it shows.
    // The longest bar leaves a cell for its tick.
    const double scale = (kCells - 1) / most;
    const int units = utf8 ? 8 : 1;
    // With most = 100 the scale is 0.39, so 50 runs make 19.5 cells or 156 eighths: 19 full cells
    // and a half one.
    auto length = static_cast<int>(std::lround(static_cast<double>(b.count) * scale * units));
    if (b.count > 0 && length == 0) length = 1;
    int tick_at = b.expected > 0 ? std::min(kCells - 1, static_cast<int>(b.expected * scale)) : -1;
    // The tick never hides the bar's last part-cell: it moves just past it.
    if (tick_at >= 0 && length % units != 0 && tick_at == length / units)
      tick_at = std::min(kCells - 1, tick_at + 1);
    std::string cells;
    // Columns are counted by hand because a block character takes three bytes in UTF-8, so the
    // string's length would not give its width.
    int col = 0;
    for (; col < length / units; ++col) cells += col == tick_at ? tick : full;
    if (length % units != 0) {
      cells += kEighths[length % units];
      ++col;
    }
    for (; col < kCells; ++col) cells += col == tick_at ? tick : " ";
    out += PadLeft(b.label, label_width) + "  " + cells + PadLeft(GroupedNumber(b.count), 8) +
           PadLeft(Decimal1(b.expected), 10) + "\n";
  }
  return out;
}

std::string RunsReport(const ReportInput& in) {
  const std::vector<RunResult>& results = *in.results;
  const RunsOptions& o = in.options;
  const std::uint64_t cap = o.years * 52;
  const std::uint64_t jackpot = o.jackpot.value_or(0);

  ExactWaits exact;
  std::vector<std::uint64_t> waits;
  std::uint64_t played = 0, won = 0, stopped = 0, coinciding = 0, ahead = 0;
  WaysSum weeks = 0, spent = 0, gained = 0;
  std::uint64_t shortest = UINT64_MAX, longest = 0, shortest_run = 0, longest_run = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const RunResult& r = results[i];
    if (r.end == RunEnd::kNone) continue;
    ++played;
    // Stopped and capped runs are added as well, so the exact figures describe the same mix of
    // sets as the batch.
    exact.Add(r.jackpot_drawings);
    if (r.jackpot_drawings < 5) ++coinciding;
    weeks += r.weeks;
    const WaysSum s = WaysSum{r.weeks} * 5;
    const WaysSum g = WaysSum{r.three} * 5 + WaysSum{r.four} * 150 + WaysSum{r.five} * 1000 +
                      WaysSum{r.six} * jackpot;
    spent += s;
    gained += g;
    if (g > s) ++ahead;
    if (r.end == RunEnd::kStopped) ++stopped;
    if (r.end != RunEnd::kJackpot) continue;
    ++won;
    waits.push_back(r.weeks);
    // The strict comparisons keep the lowest-numbered run on a tie. The index is within the batch;
    // o.first is added when it is printed.
    if (r.weeks < shortest) shortest = r.weeks, shortest_run = i;
    if (r.weeks > longest) longest = r.weeks, longest_run = i;
  }
  std::sort(waits.begin(), waits.end());

  std::string out;
  out += in.partial ? "KELBO runs (partial: stopped before the end)\n" : "KELBO runs\n";
  out += Plural(played, "run", "runs") + " of five random sets, each " +
         (cap != 0 ? "to its first jackpot or " + Plural(o.years, "year", "years")
                   : std::string("to its first jackpot")) +
         ".\n";
  if (in.partial)
    out += Plural(played - stopped, "run", "runs") + " ended, " + GroupedNumber(stopped) +
           " stopped under way (counted as not won by their week), " +
           GroupedNumber(o.runs - played) + " not begun.\n";
  out += "Batch seed " + std::to_string(in.batch_seed) + ", runs " + std::to_string(o.first) +
         " to " + std::to_string(o.first + o.runs - 1) + ".\n";
  out += "Weeks simulated: " + GroupedNumber(weeks) + " (" + Years(static_cast<double>(weeks)) +
         " years).\n";
  const double per_second = in.seconds > 0 ? static_cast<double>(weeks) / in.seconds : 0;
  out += "Time: " + Format("%.2f", in.seconds) + " s, " +
         GroupedNumber(static_cast<WaysSum>(per_second)) + " weeks a second, " +
         Plural(in.jobs, "job", "jobs") + ".\n\n";

  // The averages below divide by played.
  if (played == 0) return out;
  const bool censored = won < played;
  const std::string none = cap != 0 && stopped == 0 ? "no jackpot in " + Plural(o.years, "year", "years")
                                                    : std::string("no jackpot yet");
  out += "Weeks to jackpot" + PadLeft("this batch", 14) + PadLeft("exact odds", 28) + "\n";
  static constexpr struct {
    unsigned tenths;
    const char* label;
  } kQuantiles[] = {{1, "10th percentile"}, {5, "median"}, {9, "90th percentile"}};
  auto quantile_line = [&](unsigned tenths, const char* label) {
    std::string line = "  " + PadRight(label, 17);
    const std::optional<std::uint64_t> w = SampleQuantile(waits, played, tenths);
    line += w ? WeeksAndYears(*w) : PadRight("  " + none, 26);
    line += "  ";
    const std::uint64_t e = exact.Quantile(tenths / 10.0);
    // An exact quantile beyond the cap cannot show up in the batch, so it gets the same words as a
    // sample quantile that was not reached.
    line += cap != 0 && e > cap ? "  " + none : WeeksAndYears(e);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
  };
  out += quantile_line(kQuantiles[0].tenths, kQuantiles[0].label);
  out += quantile_line(kQuantiles[1].tenths, kQuantiles[1].label);
  {
    // Past a cap or a stop the mean of the waits is not known: the mean of
    // the weeks played stands beside the mean of min(wait, cap).
    const double mean = static_cast<double>(weeks) / static_cast<double>(played);
    // A stopped run was cut at a week that no cap fixed, so there is no exact mean to set beside
    // it and a dash is shown.
    const std::string e = !censored ? Decimal1(exact.Mean())
                          : stopped == 0 ? Decimal1(exact.MeanCapped(cap))
                                         : std::string("-  ");
    out += "  " + PadRight(censored ? "mean played" : "mean", 17) + PadRight(PadLeft(Decimal1(mean), 13), 28) +
           PadLeft(e, 13) + "\n";
  }
  out += quantile_line(kQuantiles[2].tenths, kQuantiles[2].label);
  if (won > 0) {
    // The same RunSeed call as in Batch::Job, so the printed seed is the one this run was played
    // with.
    out += "  " + PadRight("shortest", 17) + PadLeft(GroupedNumber(shortest), 11) + "   run " +
           std::to_string(o.first + shortest_run) + ", seed " +
           std::to_string(RunSeed(in.batch_seed, o.first + shortest_run)) + "\n";
    out += "  " + PadRight("longest", 17) + PadLeft(GroupedNumber(longest), 11) + "   run " +
           std::to_string(o.first + longest_run) + ", seed " +
           std::to_string(RunSeed(in.batch_seed, o.first + longest_run)) + "\n";
  }
  if (censored) {
    double expected_won = 0;
    if (cap != 0 && stopped == 0) expected_won = exact.Cdf(cap) * static_cast<double>(played);
    out += "Jackpots: " + GroupedNumber(won) + " of " + Plural(played, "run", "runs");
    out += cap != 0 && stopped == 0 ? " (the exact odds expect " + Decimal1(expected_won) + ").\n"
                                    : ".\n";
  }
  out += "Runs whose sets coincide: " + GroupedNumber(coinciding) +
         (coinciding != 0 ? " (counted above under their own odds).\n" : ".\n");

  // Money.
  const auto n = static_cast<SignedSum>(played);
  // Integer division drops the fraction, so half of n is first added away from zero: -10 over 4
  // runs gives (-10 - 2) / 4 = -3.
  auto per_run = [&](SignedSum total) { return (total + (total >= 0 ? n / 2 : -n / 2)) / n; };
  // Both are cast before the subtraction, since spent may exceed gained and the difference must be
  // able to go negative.
  const SignedSum net = static_cast<SignedSum>(gained) - static_cast<SignedSum>(spent);
  out += "\nMoney per run\n";
  out += "  spent " + PadLeft(Dollars(per_run(static_cast<SignedSum>(spent))), 28) + "\n";
  out += "  won   " + PadLeft(Dollars(per_run(static_cast<SignedSum>(gained))), 28) + "\n";
  out += "  net   " + PadLeft(Dollars(per_run(net)), 28) + "\n";
  out += o.jackpot ? "  (a jackpot counted as " + Dollars(jackpot) + ")\n"
                   : "  (a jackpot counted as nothing: --jackpot gives it a value)\n";
  const double back = spent != 0 ? static_cast<double>(gained) / static_cast<double>(spent) : 0;
  out += "Each dollar brought back " + Format("$%.4f", back) + " (the exact odds: " +
         Format("$%.4f", ExpectedReturnPerDollar(jackpot)) + ").\n";
  out += "Runs that ended ahead: " + GroupedNumber(ahead) + " of " + GroupedNumber(played) + " (" +
         Format("%.2f", 100.0 * static_cast<double>(ahead) / static_cast<double>(played)) + " %).\n";
  const std::uint64_t prizes = kDrawings - BreakEvenJackpot();
  out += "Break-even jackpot for a dollar ticket: " + Dollars(BreakEvenJackpot()) + " (" +
         GroupedNumber(kDrawings) + " - " + GroupedNumber(prizes) + "),\n" +
         "  the prize at which the expected return of a dollar reaches a dollar.\n\n";
  out += WaitHistogram(waits, exact, cap, in.utf8);
  // The counterpart of the Jackpots line: with a cap and no stopped run, the share expected to
  // miss is 1 - Cdf(cap). After a stop the runs were not followed to a common week, so no expected
  // count is given.
  if (censored)
    out += std::string(1, static_cast<char>(std::toupper(none[0]))) + none.substr(1) + ": " + Plural(played - won, "run", "runs") +
           (cap != 0 && stopped == 0
                ? " (expected " + Decimal1((1 - exact.Cdf(cap)) * static_cast<double>(played)) + ")"
                : std::string()) +
           ".\n";
  return out;
}

}  // namespace kelbo
