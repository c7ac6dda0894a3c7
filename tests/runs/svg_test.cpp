// The picture of a batch's waits: the document and its marks, the bars
// where their bins are (a wait on an edge in the bin below it, as in the
// report's text), and a count axis whose top is above the tallest bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runs/statistics.h"
#include "runs/svg.h"
#include "tests/runs/sample_batch.h"

namespace kelbo {
namespace {

using namespace testing;

TEST(WaitsSvgTest, APictureOfTheBatchWithItsTitleAndAPartialMark) {
  const BatchStatistics s = StatisticsOf(Shape(), Results());
  const std::string svg = WaitsSvg(s, false);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find("KELBO runs: 200 runs, batch seed 5, each to its first jackpot or 3 years"), std::string::npos);
  EXPECT_NE(svg.find("<polyline"), std::string::npos) << "the exact odds' counts";
  EXPECT_NE(svg.find("yrs</text>"), std::string::npos) << "years under the weeks";
  EXPECT_EQ(svg.find("partial"), std::string::npos);
  EXPECT_NE(WaitsSvg(s, true).find("partial: stopped before the end"), std::string::npos);
}

// The plot's frame: the bars stand on y = 400 and the title and legend sit
// above y = 90, where the top of the count axis is drawn.
constexpr double kPlotLeft = 80, kPlotTop = 90, kPlotBottom = 400;

double Attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return NAN;
  return std::strtod(element.c_str() + at + name.size() + 3, nullptr);
}

// A grouped whole number, "1,200", read up to the first character past it.
std::uint64_t Grouped(const char* text) {
  std::uint64_t n = 0;
  for (; (*text >= '0' && *text <= '9') || *text == ','; ++text)
    if (*text != ',') n = n * 10 + static_cast<std::uint64_t>(*text - '0');
  return n;
}

struct Drawn {
  struct Bar {
    double x, width, y, height;
    bool longer;  // the lighter bar of the longer waits
  };
  std::vector<Bar> bars;
  std::vector<double> marks;  // the heights (y) of the exact odds' marks
  std::uint64_t axis_top = 0;  // the highest count on the axis
  double axis_top_y = NAN;     // and its height
  std::uint64_t width = 0;     // weeks to a bin, from the caption
};

// The plot as drawn: what comes after the first grid line (the legend's
// box and mark come before it).
Drawn Read(const std::string& svg) {
  Drawn d;
  std::size_t at = svg.find("stroke=\"#dddddd\"");
  EXPECT_NE(at, std::string::npos) << svg;
  for (at = svg.rfind('<', at); at < svg.size();) {
    const std::size_t end = svg.find('>', at);
    const std::string element = svg.substr(at, end - at + 1);
    at = svg.find('<', end);
    if (element.rfind("<rect ", 0) == 0) {
      d.bars.push_back({Attribute(element, "x"), Attribute(element, "width"), Attribute(element, "y"),
                        Attribute(element, "height"), element.find("#9ab8d8") != std::string::npos});
    } else if (element.rfind("<circle ", 0) == 0) {
      d.marks.push_back(Attribute(element, "cy"));
    } else if (element.find("text-anchor=\"end\"") != std::string::npos) {
      // The count axis, from the bottom up: the last is its top.
      d.axis_top_y = Attribute(element, "y") - 4;
      d.axis_top = Grouped(svg.c_str() + end + 1);
    }
  }
  const std::size_t caption = svg.find("bars of ");
  EXPECT_NE(caption, std::string::npos) << svg;
  if (caption != std::string::npos) d.width = Grouped(svg.c_str() + caption + 8);
  return d;
}

BatchStatistics OfWaits(const std::vector<std::uint64_t>& waits, std::uint64_t years) {
  BatchShape shape;
  shape.runs = shape.total.emplace(waits.size());
  shape.years = years;
  std::vector<RunResult> results;
  for (std::uint64_t w : waits) results.push_back(Won(w));
  return StatisticsOf(shape, results);
}

// Each bar's bin (by its place across) and its count (by its height on the
// count axis); bars of one bin each, and the bin of the longer waits marked.
struct DrawnBin {
  std::uint64_t bin, count;
  bool longer;
  bool operator==(const DrawnBin&) const = default;
};
void PrintTo(const DrawnBin& b, std::ostream* os) {
  *os << "bin " << b.bin << ": " << b.count << (b.longer ? " (longer)" : "");
}

std::vector<DrawnBin> BinsOf(const Drawn& d) {
  double pitch = 0;  // a whole bin across: its bar and the gap of 2 around it
  for (const Drawn::Bar& b : d.bars) pitch = std::max(pitch, b.width + 2);
  std::vector<DrawnBin> bins;
  const double per_count = (kPlotBottom - kPlotTop) / static_cast<double>(d.axis_top);
  for (const Drawn::Bar& b : d.bars)
    bins.push_back({static_cast<std::uint64_t>(std::lround((b.x - 1 - kPlotLeft) / pitch)),
                    static_cast<std::uint64_t>(std::lround(b.height / per_count)), b.longer});
  return bins;
}

// Bins of lo < w <= hi: a wait on an edge is drawn in the bin below it,
// the bin the report's text counts it in, under a cap (the last bin cut
// there) and without one (the longer waits in a lighter bar of their own).
TEST(WaitsSvgTest, AWaitOnABinsEdgeIsDrawnInTheBinBelowIt) {
  // Ten years: bins of 20 weeks up to 520.
  {
    const Drawn d = Read(WaitsSvg(OfWaits({1, 20, 20, 21, 40, 41, 500, 501, 520}, 10), false));
    ASSERT_EQ(d.width, 20u);
    const std::vector<DrawnBin> want = {{0, 3, false}, {1, 2, false}, {2, 1, false}, {24, 1, false}, {25, 2, false}};
    EXPECT_EQ(BinsOf(d), want);
  }
  // Three years: bins of 5 weeks, the last of one week, 155 to 156.
  {
    const Drawn d = Read(WaitsSvg(OfWaits({5, 5, 6, 150, 155, 156}, 3), false));
    ASSERT_EQ(d.width, 5u);
    const std::vector<DrawnBin> want = {{0, 2, false}, {1, 1, false}, {29, 1, false}, {30, 1, false}, {31, 1, false}};
    EXPECT_EQ(BinsOf(d), want);
  }
  // To the jackpot: the bins' width is the exact odds', read off the picture.
  {
    const std::uint64_t w = Read(WaitsSvg(OfWaits({1}, 0), false)).width;
    ASSERT_GT(w, 1000u);
    const Drawn d = Read(WaitsSvg(OfWaits({w, w, w + 1, 2 * w, 2 * w + 1, 3 * w, 1'000'000'000'000}, 0), false));
    const std::vector<DrawnBin> want = {{0, 2, false}, {1, 2, false}, {2, 2, false}};
    std::vector<DrawnBin> got = BinsOf(d);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got.back().longer);
    EXPECT_EQ(got.back().count, 1u);
    got.pop_back();
    EXPECT_EQ(got, want);
  }
}

// The count axis reaches above the tallest bar and the tallest mark of the
// exact odds, so that neither runs into the title, and no higher than twice
// them, so that the picture is not mostly empty. Tallest counts on a step
// of the axis and between steps; and an exact odds' count above the bars.
TEST(WaitsSvgTest, TheCountAxisEndsAboveTheTallestBarAndBelowTheTitle) {
  const struct {
    const char* what;
    std::vector<std::uint64_t> waits;
    std::uint64_t years;
  } cases[] = {
      {"one run", {7}, 10},
      {"six in a bin, on a step", std::vector<std::uint64_t>(6, 7), 10},
      {"seven in a bin", std::vector<std::uint64_t>(7, 7), 10},
      {"37 in a bin", std::vector<std::uint64_t>(37, 300), 10},
      {"60 in a bin, on a step", std::vector<std::uint64_t>(60, 300), 10},
      {"1,000 in a bin", std::vector<std::uint64_t>(1000, 1), 0},
      // 400 runs, ten at each of forty waits 370,000 weeks apart: at most 20
      // in a bin of 500,000, where the exact odds expect 65 in the first.
      {"the exact odds above the bars",
       [] {
         std::vector<std::uint64_t> waits;
         for (std::uint64_t i = 0; i < 400; ++i) waits.push_back(1 + (i % 40) * 370'000);
         return waits;
       }(),
       0},
  };
  for (const auto& c : cases) {
    const BatchStatistics s = OfWaits(c.waits, c.years);
    const Drawn d = Read(WaitsSvg(s, false));
    ASSERT_FALSE(d.bars.empty()) << c.what;
    EXPECT_NEAR(d.axis_top_y, kPlotTop, 0.05) << c.what;
    double top = kPlotBottom;
    for (const Drawn::Bar& b : d.bars) top = std::min(top, b.y);
    for (double y : d.marks) top = std::min(top, y);
    EXPECT_GT(top, kPlotTop) << c.what << ": the tallest reaches the title";
    EXPECT_LE(top, (kPlotTop + kPlotBottom) / 2) << c.what << ": the tallest is under half the plot";
  }
}

}  // namespace
}  // namespace kelbo
