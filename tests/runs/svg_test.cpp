// The picture of a batch's waits: the document, its title and its marks.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kelbo
