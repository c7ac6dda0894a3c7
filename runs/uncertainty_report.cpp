/*
 * Builds the block in two parts: rows of intervals for the percentiles, the mean and the money
 * back, then a verdict against the exact odds. Without intervals the text is empty, even if the
 * record has a test; without a test it ends after the rows. BoundText and Tenths turn figures into
 * text, Row lines them up in columns.
 */
#include "runs/uncertainty_report.h"

#include <cmath>

#include "runs/game_fingerprint.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

std::string BoundText(const WaitBound& b, std::uint64_t cap) {
  switch (b.kind) {
    case WaitBound::kWeeks:
      return GroupedNumber(b.weeks);
    case WaitBound::kNotWon:
      return "over " + GroupedNumber(cap);
    case WaitBound::kNone:
      break;
  }
  return "-";
}

// With 0.0 as the first argument of max, a NaN becomes 0 just as a negative value does. 12.34 is
// rounded to 123 tenths.
std::string Tenths(double v) { return TenthsText(static_cast<WideSum>(std::llround(std::max(0.0, v) * 10))).str(); }

std::string Row(const char* label, const std::string& lo, const std::string& hi) {
  return "  " + PadRight(label, 17) + PadLeft(lo, 13) + " to " + hi + "\n";
}

}  // namespace

// The limit is half the last decimal shown: 0.00004 would round to 0.0000, while 0.00006 still
// gives 0.0001.
std::string PValueText(double p) { return p < 0.00005 ? "p < 0.0001" : "p = " + FixedText(p, 4); }

std::string UncertaintyText(const BatchStatistics& s) {
  if (!s.has_intervals) return {};
  std::string out = "How sure: 95 % intervals (percentiles from the order statistics)\n";
  const char* const labels[3] = {"10th percentile", "median", "90th percentile"};
  for (int i = 0; i < 3; ++i) {
    const QuantileInterval& q = s.quantile_intervals[i];
    // When even the lower bound was not won, a range would have no number at either end, so the
    // row is put in words.
    if (q.lo.kind == WaitBound::kNotWon)
      out += "  " + PadRight(labels[i], 17) + "  no jackpot in " + Plural(s.shape.years, "year", "years") + "\n";
    else if (q.lo.kind == WaitBound::kNone && q.hi.kind == WaitBound::kNone)
      out += "  " + PadRight(labels[i], 17) + "  too few runs for a bound either side\n";
    else
      out += Row(labels[i], BoundText(q.lo, s.cap_weeks), BoundText(q.hi, s.cap_weeks));
    if (i == 1)
      out += Row(s.censored ? "mean played" : "mean", Tenths(s.mean_interval.lo), Tenths(s.mean_interval.hi));
  }
  const GameShape* g = s.shape.game ? &*s.shape.game : nullptr;
  if (s.spent != 0) {
    const std::string sign = g ? g->game.currency : "$";
    const std::string label = g ? "back per " + AmountText(g->game, g->game.units) : "dollar back";
    out += Row(label.c_str(), sign + GroupedFixedText(std::max(0.0, s.back_interval.lo), 4),
               sign + GroupedFixedText(s.back_interval.hi, 4));
  }
  if (!s.has_test) return out;
  // Ends as the smaller of the two p-values, so either test alone can bring up the warning at the
  // end.
  double least = s.ks_p;
  if (s.won_p) {
    out += "Against the exact odds: " + GroupedNumber(s.won) + " of " + Plural(s.played, "run", "runs") +
           " won, binomial " + PValueText(*s.won_p) + (s.tested > 0 ? ";\n  their waits" : ".\n");
    least = std::min(least, *s.won_p);
  } else {
    out += "Against the exact odds: " + Plural(s.tested, "wait", "waits") + ";\n  their spread";
  }
  if (s.tested > 0)
    out += ", Kolmogorov-Smirnov D = " + FixedText(s.ks_distance, 4) + ", " + PValueText(s.ks_p) + "\n";
  if (s.tested > 0)
    out += std::string("  (on whole ") + (g && !HasDefaultRules(g->game) ? "draws" : "weeks") +
           " the test is conservative: its p-values err high).\n";
  if (least < 0.001) out += "  ** p below 0.001: this spread disagrees with the exact odds **\n";
  return out;
}

}  // namespace kelbo
