// The vector forms of the default game's lanes held to the lanes stepped
// plainly: every field of every lane and the steps returned, on long calls
// across the carry of the packed tallies, idle lanes, sixes made to come at a
// known step, tallies that start high and words thrown away.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/week_cut.h"
#include "game/weeks.h"
#include "runs/batch.h"
#include "runs/week_lanes.h"

namespace kelbo {
namespace {

#if defined(KELBO_SANITIZED)
constexpr std::uint64_t kScale = 4;
#else
constexpr std::uint64_t kScale = 1;
#endif

// A set of `size` numbers from 1 to 49.
NumberMask SomeSet(Xoshiro256& pick, unsigned size) {
  NumberMask set = 0;
  while (std::popcount(set) < static_cast<int>(size)) set |= NumberMask{1} << (1 + pick.Below(49));
  return set;
}

// `width` runs of the seed, each its own generator and five sets of six.
std::vector<LaneRun> SomeLanes(std::uint64_t seed, unsigned width) {
  std::vector<LaneRun> lanes(width);
  Xoshiro256 pick;
  pick.Seed(seed);
  for (unsigned l = 0; l < width; ++l) {
    lanes[l].gen.Seed(RunSeed(seed, l));
    for (NumberMask& set : lanes[l].sets) set = SomeSet(pick, 6);
  }
  return lanes;
}

void ExpectSameLanes(const std::vector<LaneRun>& got, const std::vector<LaneRun>& plain) {
  for (std::size_t l = 0; l < got.size(); ++l) {
    SCOPED_TRACE("lane " + std::to_string(l));
    EXPECT_EQ(got[l].gen.GetState(), plain[l].gen.GetState());
    EXPECT_EQ(got[l].sets, plain[l].sets);
    EXPECT_EQ(got[l].weeks, plain[l].weeks);
    EXPECT_EQ(got[l].three, plain[l].three);
    EXPECT_EQ(got[l].four, plain[l].four);
    EXPECT_EQ(got[l].five, plain[l].five);
    EXPECT_EQ(got[l].six, plain[l].six);
    EXPECT_EQ(got[l].drawn, plain[l].drawn);
  }
}

// The width of a vector form, skipped where this processor does not run it.
class WeekLanesTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    bool here = false;
    for (const WeekWay* way : WeekWaysHere()) here |= way->lanes == Width();
    if (!here) GTEST_SKIP() << "this processor runs no way of " << Width() << " lanes";
    play_ = PlayLanesOf(Width());
    ASSERT_NE(play_, nullptr);
  }
  unsigned Width() const { return GetParam(); }
  // `steps` steps on the form, and plainly from the same lanes: the same
  // steps returned and the same lanes after; the steps.
  std::uint64_t PlayBoth(std::vector<LaneRun>& lanes, std::uint64_t steps) {
    std::vector<LaneRun> plain = lanes;
    const std::uint64_t got = play_(lanes.data(), steps);
    const std::uint64_t want = PlayLanesPlainly(plain.data(), Width(), steps);
    EXPECT_EQ(got, want) << "of " << steps << " steps";
    ExpectSameLanes(lanes, plain);
    return want;
  }

  PlayLanesFn play_ = nullptr;
};

std::uint64_t Weeks(const std::vector<LaneRun>& lanes) {
  std::uint64_t weeks = 0;
  for (const LaneRun& lane : lanes) weeks += lane.weeks;
  return weeks;
}

TEST_P(WeekLanesTest, ManyRunsForManyStepsAcrossTheCarry) {
  // Calls longer than the packed tallies hold (13,107 steps), one on the
  // carry's edge and short ones between.
  const std::uint64_t calls[] = {40'000, 1, 13'107, 13'108, 3, 30'000 / kScale, 2};
  std::uint64_t steps_of_lanes = 0, weeks = 0;
  for (std::uint64_t seed = 1; seed <= 8 / kScale; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<LaneRun> lanes = SomeLanes(seed, Width());
    for (const std::uint64_t steps : calls) {
      const std::uint64_t before = Weeks(lanes);
      steps_of_lanes += PlayBoth(lanes, steps) * Width();
      weeks += Weeks(lanes) - before;
    }
  }
  // Words were thrown away (about one in 47,000) and matched.
  EXPECT_LT(weeks, steps_of_lanes);
}

TEST_P(WeekLanesTest, IdleLanesStepAndMatchNothing) {
  const std::vector<unsigned> idle_patterns = {0b1111'1111, 0b1010'1010, 0b0111'1110, 0b0000'0001};
  for (const unsigned idle : idle_patterns) {
    SCOPED_TRACE("idle lanes " + std::to_string(idle));
    std::vector<LaneRun> lanes = SomeLanes(idle, Width());
    for (unsigned l = 0; l < Width(); ++l)
      if ((idle >> l & 1) != 0) lanes[l].sets = {};
    PlayBoth(lanes, 20'000);
    PlayBoth(lanes, 7);
  }
}

// The step of a lane's week-th week from now, and that week's drawing.
struct Week {
  std::uint64_t step = 0;
  NumberMask drawn = 0;
};
Week WeekOf(const LaneRun& lane, std::uint64_t week) {
  LaneRun copy = lane;
  copy.sets = {};
  const std::uint64_t weeks = copy.weeks + week;
  Week at;
  while (copy.weeks < weeks) at.step += PlayLanesPlainly(&copy, 1, 1);
  at.drawn = copy.drawn;
  return at;
}

TEST_P(WeekLanesTest, ASetMadeToMatchSixEndsTheCallAtItsStep) {
  struct Case {
    const char* what;
    unsigned lane;
    std::uint64_t week;
    bool twice;           // the set held by two of the lane's sets
    unsigned other_lane;  // a lane made to match six in the same step, or kNone
  };
  constexpr unsigned kNone = 99;
  const Case cases[] = {
      {"the first week", 0, 1, false, kNone},
      {"the last step the packed tallies hold", 1, 13'107, false, kNone},
      {"the first step after the carry", 2, 13'108, false, kNone},
      {"after the carry, two lanes in one step", 3, 20'000, false, 0},
      {"a set held twice", 3, 500, true, kNone},
      {"the last lane, held twice, with another lane", 99, 9'000, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LaneRun> lanes = SomeLanes(c.week, Width());
    const unsigned lane = c.lane < Width() ? c.lane : Width() - 1;
    const Week at = WeekOf(lanes[lane], c.week);
    lanes[lane].sets[1] = at.drawn;
    if (c.twice) lanes[lane].sets[4] = at.drawn;
    if (c.other_lane != kNone) {
      // The other lane's drawing in the same step (its word taken there).
      LaneRun copy = lanes[c.other_lane];
      copy.sets = {};
      PlayLanesPlainly(&copy, 1, at.step - 1);
      const std::uint64_t before = copy.weeks;
      PlayLanesPlainly(&copy, 1, 1);
      ASSERT_EQ(copy.weeks, before + 1);
      lanes[c.other_lane].sets[2] = copy.drawn;
    }
    EXPECT_EQ(PlayBoth(lanes, at.step + 5'000), at.step);
    EXPECT_EQ(lanes[lane].six, c.twice ? 2u : 1u);
    EXPECT_EQ(lanes[lane].drawn, at.drawn);
    if (c.other_lane != kNone) {
      EXPECT_EQ(lanes[c.other_lane].six, 1u);
    }
    // And on from there, the six held.
    PlayBoth(lanes, 3'000);
  }
}

TEST_P(WeekLanesTest, TalliesAndWeeksGoOnFromWhereTheyStand) {
  struct Case {
    const char* what;
    std::uint64_t weeks, three, four, five, six, steps;
  };
  const Case cases[] = {
      {"a run under way", 2'000'000, 35'000, 1'900, 40, 0, 20'000},
      {"a six held from before", 123, 7, 1, 0, 2, 15'000},
      // Counters past any run's: they wrap as the plain ones do.
      {"counters about to wrap", UINT64_MAX - 3, UINT64_MAX - 1, UINT64_MAX, UINT64_MAX - 1, 0, 15'000},
      {"no step at all", 5, 4, 3, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LaneRun> lanes = SomeLanes(c.weeks ^ c.three, Width());
    for (LaneRun& lane : lanes) {
      lane.weeks = c.weeks;
      lane.three = c.three;
      lane.four = c.four;
      lane.five = c.five;
      lane.six = c.six;
      lane.drawn = 0b1111110;
    }
    PlayBoth(lanes, c.steps);
  }
}

// A generator whose next word has a half in its zone, found by stepping one.
template <typename Cut>
Xoshiro256 BeforeAWordInTheZone(bool high, std::uint64_t seed) {
  Xoshiro256 gen;
  gen.Seed(seed);
  typename Cut::Indices indices{};
  for (;;) {
    const Xoshiro256 before = gen;
    const std::uint64_t word = gen.Next64();
    if (!Cut::Cut(high ? word >> 32 : word & 0xFFFFFFFFu, indices)) return before;
  }
}

TEST_P(WeekLanesTest, AWordInAZoneIsThrownAwayAsAloneItIs) {
  struct Case {
    const char* what;
    Xoshiro256 gen;
    unsigned lane;
  };
  const Case cases[] = {
      {"the low half in its zone, the first lane", BeforeAWordInTheZone<LowHalfCut>(false, 1), 0},
      {"the low half in its zone, the last lane", BeforeAWordInTheZone<LowHalfCut>(false, 2), 99},
      {"the high half in its zone", BeforeAWordInTheZone<HighHalfCut>(true, 3), 1},
      {"the high half in its zone, the last lane", BeforeAWordInTheZone<HighHalfCut>(true, 4), 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LaneRun> lanes = SomeLanes(5, Width());
    const unsigned lane = c.lane < Width() ? c.lane : Width() - 1;
    lanes[lane].gen = c.gen;
    lanes[lane].drawn = 0b1111110;
    PlayBoth(lanes, 1);
    EXPECT_EQ(lanes[lane].weeks, 0u);
    EXPECT_EQ(lanes[lane].drawn, 0b1111110u);
    for (unsigned l = 0; l < Width(); ++l)
      if (l != lane) {
        EXPECT_EQ(lanes[l].weeks, 1u) << "lane " << l;
      }
    PlayBoth(lanes, 100);
  }
}

// A lane whose five sets are one set of seven: a six comes once in two
// million steps, three matches seven times in fifty, five at a time; the
// other lanes idle. A long call takes its three matches past what 16 bits
// hold.
TEST_P(WeekLanesTest, ALongCallCarriesThePackedTalliesBeforeTheyFill) {
  std::vector<LaneRun> lanes = SomeLanes(17, Width());
  for (LaneRun& lane : lanes) lane.sets = {};
  Xoshiro256 pick;
  pick.Seed(17);
  lanes[0].sets.fill(SomeSet(pick, 7));
  const std::uint64_t steps = 500'000;
  ASSERT_EQ(PlayBoth(lanes, steps), steps) << "a six came: another seed";
  EXPECT_GT(lanes[0].three, 0xFFFFu);
}

std::string WidthName(const ::testing::TestParamInfo<unsigned>& info) {
  return std::to_string(info.param) + "lanes";
}

INSTANTIATE_TEST_SUITE_P(Widths, WeekLanesTest, ::testing::Values(8u, 4u), WidthName);

}  // namespace
}  // namespace kelbo
