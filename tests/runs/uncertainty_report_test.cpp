// The block of the report that says how sure the batch is: its intervals
// around the exact odds' figures, and the test of the spread that flags a
// batch far from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runs/report.h"
#include "runs/statistics.h"
#include "runs/uncertainty_report.h"
#include "tests/runs/sample_batch.h"

namespace kelbo {
namespace {

using namespace testing;

// Waits at the exact odds' own quantiles: a spread as close to the law as a
// sample gets; the same waits doubled lie far from it.
std::vector<RunResult> AtQuantiles(std::uint64_t n, double stretch) {
  ExactWaits five;
  five.Add(5);
  std::vector<RunResult> results;
  for (std::uint64_t i = 0; i < n; ++i)
    results.push_back(Won(static_cast<std::uint64_t>(
        stretch * static_cast<double>(five.Quantile((static_cast<double>(i) + 0.5) / static_cast<double>(n))))));
  return results;
}

TEST(UncertaintyReportTest, TheReportShowsIntervalsAndFlagsASpreadThatDisagrees) {
  BatchShape shape;
  shape.runs = 2000;
  shape.total = 2000;
  const BatchStatistics good = StatisticsOf(shape, AtQuantiles(2000, 1));
  ASSERT_TRUE(good.has_intervals && good.has_test);
  EXPECT_GT(good.ks_p, 0.5);
  // The exact median lies within the batch's interval, the mean likewise.
  const QuantileInterval& median = good.quantile_intervals[1];
  ASSERT_EQ(median.lo.kind, WaitBound::kWeeks);
  EXPECT_LE(median.lo.weeks, *good.quantiles[1].exact);
  EXPECT_GE(median.hi.weeks, *good.quantiles[1].exact);
  EXPECT_LT(good.mean_interval.lo, *good.exact_mean);
  EXPECT_GT(good.mean_interval.hi, *good.exact_mean);
  const std::string text = UncertaintyText(good);
  EXPECT_EQ(text.find("p below 0.001"), std::string::npos) << text;
  EXPECT_NE(text.find("Against the exact odds: 2,000 waits;\n  their spread, Kolmogorov-Smirnov D = "),
            std::string::npos)
      << text;

  const BatchStatistics bad = StatisticsOf(shape, AtQuantiles(2000, 2));
  EXPECT_LT(bad.ks_p, 0.001);
  EXPECT_NE(UncertaintyText(bad).find("p below 0.001: this spread disagrees with the exact odds"),
            std::string::npos);
  for (const std::string& report : {FormatReport(bad, "T\n", false, true), FormatReport(good, "T\n", false, false)}) {
    std::size_t from = 0;
    while (from < report.size()) {
      const std::size_t nl = report.find('\n', from);
      std::size_t columns = 0;
      for (std::size_t i = from; i < nl; ++i) columns += (static_cast<unsigned char>(report[i]) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << report.substr(from, nl - from);
      from = nl + 1;
    }
  }
}

TEST(UncertaintyReportTest, UnderACapTheWinsAreTestedBesideTheWaitsOfThoseThatWon) {
  const BatchStatistics s = StatisticsOf(Shape(), Results());
  ASSERT_TRUE(s.won_p);
  EXPECT_LT(*s.won_p, 0.001) << "50 of 200 runs won in 3 years, where the exact odds expect 0.4";
  EXPECT_EQ(s.tested, s.won);
  const std::string text = UncertaintyText(s);
  EXPECT_NE(text.find("Against the exact odds: 51 of 200 runs won, binomial p < 0.0001;\n  their waits, "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  median             no jackpot in 3 years\n"), std::string::npos) << text;
  // A net median beside the mean.
  EXPECT_NE(FormatReport(s, "T\n", false, true).find("   median -$"), std::string::npos);
}

}  // namespace
}  // namespace kelbo
