// The stored replays of the interactive program (tests/sim/fixtures, made by
// PlayWeek on the game record, week by week) against the batch's own run
// function on the same seeds, on every way of playing the weeks this machine
// runs: the same tallies and weeks after the stored 10,000 weeks. And one run
// to its jackpot, the same on every way.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/weeks.h"
#include "runs/batch.h"

namespace kelbo {
namespace {

struct Stored {
  std::uint64_t three = 0, four = 0, five = 0, six = 0, games = 0;
};

// The tallies after the stored weeks, from the lines
// "three T four F five V six S" and "won W spent P games G weeks K years Y".
Stored ReadStored(std::uint64_t seed) {
  const std::string path =
      std::string(KELBO_SOURCE_DIR) + "/tests/sim/fixtures/seed-" + std::to_string(seed) + ".txt";
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing " << path;
  Stored s;
  std::string line, word;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    words >> word;
    if (word == "three") {
      words >> s.three >> word >> s.four >> word >> s.five >> word >> s.six;
    } else if (word == "won") {
      std::uint64_t won = 0, spent = 0;
      words >> won >> word >> spent >> word >> s.games;
    }
  }
  return s;
}

class ReplayRoad : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void TearDown() override { UseWeekWay(nullptr); }
};

TEST_P(ReplayRoad, TheBatchsRunGivesTheStoredTallies) {
  const std::uint64_t seed = GetParam();
  const Stored want = ReadStored(seed);
  ASSERT_EQ(want.games, 10'000u);
  ASSERT_EQ(want.six, 0u) << "a stored run that reached its jackpot would end the batch's run early";
  for (const WeekWay* way : WeekWaysHere()) {
    SCOPED_TRACE(way->name);
    UseWeekWay(way);
    const RunResult r = PlayRun(seed, want.games);
    EXPECT_EQ(r.end, RunEnd::kYearsUp);
    EXPECT_EQ(r.weeks, want.games);
    EXPECT_EQ(r.three, want.three);
    EXPECT_EQ(r.four, want.four);
    EXPECT_EQ(r.five, want.five);
    EXPECT_EQ(r.six, want.six);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayRoad, ::testing::Values(1u, 424242u, 18446744073709551615u),
                         [](const ::testing::TestParamInfo<std::uint64_t>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

// A run to its jackpot, on every way: the same week, drawing and tallies.
// Seed 1's, and a run (run 75 of batch seed 7) whose jackpot comes 158
// weeks before the end of a stretch, in the last weeks before the lanes of
// the counts are emptied into the record: a way that lost the six there
// played on to the stretch's end, jackpot_set 0.
class ReplayRoadJackpot : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(ReplayRoadJackpot, EveryWayReachesTheSameJackpot) {
  std::vector<RunResult> results;
  for (const WeekWay* way : WeekWaysHere()) {
    UseWeekWay(way);
    results.push_back(PlayRun(GetParam(), 0));
  }
  UseWeekWay(nullptr);
  ASSERT_FALSE(results.empty());
  const RunResult& want = results.front();
  EXPECT_EQ(want.end, RunEnd::kJackpot);
  EXPECT_NE(want.winning_set, 0);
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].weeks, want.weeks) << i;
    EXPECT_EQ(results[i].jackpot_numbers, want.jackpot_numbers) << i;
    EXPECT_EQ(results[i].winning_set, want.winning_set) << i;
    EXPECT_EQ(results[i].three, want.three) << i;
    EXPECT_EQ(results[i].four, want.four) << i;
    EXPECT_EQ(results[i].five, want.five) << i;
    EXPECT_EQ(results[i].six, 1u) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayRoadJackpot, ::testing::Values(1u, 17'344'683'474'179'107'697u));

}  // namespace
}  // namespace kelbo
