// Every way of playing the weeks that this machine runs, against the
// portable drawing kept in the record week by week (PlayWeek on the game
// record, the road of the interactive program's passes): the same drawings,
// counts and tallies, the generator left in the same place, the same
// jackpot week.
#include "game/weeks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/drawing.h"
#include "game/game_state.h"

namespace kelbo {
namespace {

// The figures of a record that the weeks change.
struct Figures {
  NumberMask drawn;
  std::array<std::uint64_t, 50> counts;
  std::vector<std::int64_t> tallies;
  bool operator==(const Figures&) const = default;
};

Figures FiguresOf(const GameState& g) {
  return {g.DrawnMask,
          g.DrawCounts,
          {g.ThreeMatches, g.FourMatches, g.FiveMatches, g.SixMatches, g.GamesPlayed, g.Weeks, g.Years,
           g.BucksSpent, g.BucksWon}};
}

std::string Describe(const Figures& f) {
  std::string s = "drawn " + std::to_string(f.drawn) + ", tallies";
  for (const std::int64_t t : f.tallies) s += " " + std::to_string(t);
  return s;
}

GameState RecordWithRandomSets(std::uint64_t seed) {
  GameState game{};
  Xoshiro256 gen;
  gen.Seed(seed);
  RandomPickSets(game, gen);
  return game;
}

// Weeks in stretches of the given lengths (cycled), on a way or on the
// record's own road, to the jackpot or the weeks given; the stretch lengths
// returned, and the figures after each stretch.
struct Played {
  std::vector<std::uint64_t> stretches;
  std::vector<Figures> after;
  std::uint64_t next = 0;  // the generator's next output
};

Played Play(const WeekWay* way, GameState game, std::uint64_t seed, std::uint64_t weeks,
            const std::vector<std::uint64_t>& lengths) {
  Played p;
  Xoshiro256 gen;
  gen.Seed(seed);
  std::uint64_t done = 0;
  for (std::size_t i = 0; done < weeks; ++i) {
    const std::uint64_t n = std::min(lengths[i % lengths.size()], weeks - done);
    const std::uint64_t k = way != nullptr ? way->play(game, gen, n) : PlayWeeksOn(game, gen, n);
    p.stretches.push_back(k);
    p.after.push_back(FiguresOf(game));
    done += k;
    if (game.SixMatches != 0) break;
  }
  p.next = gen.Next();
  return p;
}

void ExpectSameAsTheRecordsRoad(const GameState& start, std::uint64_t seed, std::uint64_t weeks,
                                const std::vector<std::uint64_t>& lengths) {
  const Played want = Play(nullptr, start, seed, weeks, lengths);
  for (const WeekWay* way : WeekWaysHere()) {
    SCOPED_TRACE(way->name);
    const Played got = Play(way, start, seed, weeks, lengths);
    ASSERT_EQ(got.stretches, want.stretches);
    for (std::size_t i = 0; i < want.after.size(); ++i)
      ASSERT_TRUE(got.after[i] == want.after[i])
          << "after stretch " << i << ": " << Describe(got.after[i]) << " against " << Describe(want.after[i]);
    EXPECT_EQ(got.next, want.next) << "the generator stands where the record's road leaves it";
  }
}

TEST(WeekWaysTest, ThePortableWayRunsEverywhereAndOneIsChosen) {
  ASSERT_FALSE(WeekWays().empty());
  EXPECT_STREQ(WeekWays()[0].name, "portable");
  EXPECT_TRUE(WeekWays()[0].runs_on(ThisProcessor()));
  EXPECT_EQ(&ChosenWeekWay(), &WeekWayFor(ThisProcessor()));
  EXPECT_TRUE(ChosenWeekWay().runs_on(ThisProcessor()));
}

// Week by week: every drawing the same.
TEST(WeekWaysTest, EveryWayDrawsTheSameWeekByWeek) {
  for (const std::uint64_t seed : {1u, 424242u, 77u})
    ExpectSameAsTheRecordsRoad(RecordWithRandomSets(seed), seed, 20'000, {1});
}

// Long stretches of odd lengths, across the keepings' 255 weeks: the same
// records after each, and the same jackpot week.
TEST(WeekWaysTest, EveryWayKeepsTheSameRecordOverLongStretchesToTheJackpot) {
  // Seed 1's sets win after 255,403 weeks.
  ExpectSameAsTheRecordsRoad(RecordWithRandomSets(1), 1, 2'000'000, {65'536, 254, 255, 256, 1, 100'003});
  for (const std::uint64_t seed : {424242u, 2026u})
    ExpectSameAsTheRecordsRoad(RecordWithRandomSets(seed), seed, 1'000'000, {100'000, 7, 1'023});
}

// A record whose set 1 holds the drawing of the given week of the seed's
// weeks, the other sets random; set 2 holds a number twice when asked (the
// sets then score by the counts).
GameState RecordWinningInWeek(std::uint64_t seed, std::uint64_t week, bool by_mask) {
  GameState game = RecordWithRandomSets(seed + 100);
  Xoshiro256 gen;
  gen.Seed(seed);
  for (std::uint64_t i = 1; i < week; ++i) drawing::DrawSix<drawing::PortablePlace>(gen);
  const drawing::Six six = drawing::DrawSix<drawing::PortablePlace>(gen);
  for (std::size_t j = 0; j < 6; ++j) game.PickSets[1].Numbers[j + 1] = NumberText(static_cast<int>(six.numbers[j]));
  if (!by_mask) game.PickSets[2].Numbers[2] = game.PickSets[2].Numbers[1];
  CountPickSets(game);
  EXPECT_EQ(game.SetsByMask, by_mask);
  return game;
}

// A jackpot where a keeping's block of 255 weeks, its lanes or a stretch
// begins or ends: in the first week of all, the first week of a later
// stretch, the last and the first week of a block, the last week of a
// stretch, the first week after the lanes went into the record. A keeping
// that saw a six only beside other tallies missed one that came first.
TEST(WeekWaysTest, EveryWayEndsOnAJackpotAtTheEdgesOfItsBlocksAndStretches) {
  struct Case {
    const char* where;
    std::uint64_t week;
    std::vector<std::uint64_t> lengths;
  };
  const Case cases[] = {
      {"the first week", 1, {1'000}},
      {"the first week of a stretch of one", 1, {1}},
      {"the first week of the second stretch", 101, {100, 1'000}},
      {"the last week of the first block", 255, {1'000}},
      {"the first week of the second block", 256, {1'000}},
      {"the last week of a stretch", 300, {300}},
      {"the last week of a stretch that ends a block", 510, {510, 7}},
      {"the last week of a stretch of 255", 255, {255}},
      {"the first week after the lanes went into the record", 65'536, {100'000}},
  };
  for (const Case& c : cases) {
    for (const bool by_mask : {true, false}) {
      for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(std::string(c.where) + (by_mask ? ", sets by mask" : ", a set with a number twice") +
                     ", seed " + std::to_string(seed));
        const GameState start = RecordWinningInWeek(seed, c.week, by_mask);
        const Played road = Play(nullptr, start, seed, c.week + 1'000, c.lengths);
        std::uint64_t weeks = 0;
        for (const std::uint64_t k : road.stretches) weeks += k;
        ASSERT_EQ(weeks, c.week) << "the record's road wins in the week given";
        ASSERT_EQ(road.after.back().tallies[3], 1);
        ExpectSameAsTheRecordsRoad(start, seed, c.week + 1'000, c.lengths);
      }
    }
  }
}

// Sets that hold a number twice score by the counts (an AVX-512 way falls
// back to them), entries that are no number score nothing, and figures set by
// hand (a count of weeks no week leaves) go on as CountWeek takes them.
TEST(WeekWaysTest, EveryWayScoresOddSetsAndFiguresAsTheRecordDoes) {
  GameState game = RecordWithRandomSets(5);
  game.PickSets[2].Numbers[2] = game.PickSets[2].Numbers[1];  // set 2 holds a number twice
  game.PickSets[3].Numbers[4] = "x1";
  game.PickSets[4].Numbers[6] = "5";
  game.PickSets[5].Numbers[1] = "";
  CountPickSets(game);
  ASSERT_FALSE(game.SetsByMask);
  ExpectSameAsTheRecordsRoad(game, 5, 300'000, {1'000, 1, 4'096});

  GameState by_hand = RecordWithRandomSets(6);
  by_hand.ThreeMatches = 1'999;
  by_hand.GamesPlayed = 99'990;
  by_hand.BucksSpent = 99'960;
  by_hand.Years = 9;
  by_hand.Weeks = 40;
  ExpectSameAsTheRecordsRoad(by_hand, 6, 50'000, {300});
  by_hand.Weeks = 60;  // no week leaves this: CountWeek goes on from it
  ExpectSameAsTheRecordsRoad(by_hand, 6, 2'000, {300});
}

// A record that already holds a jackpot plays one week, as the record's road does.
TEST(WeekWaysTest, AJackpotAlreadyHeldEndsTheStretchAfterOneWeek) {
  GameState game = RecordWithRandomSets(8);
  game.SixMatches = 1;
  for (const WeekWay* way : WeekWaysHere()) {
    GameState g = game;
    Xoshiro256 gen;
    gen.Seed(8);
    EXPECT_EQ(way->play(g, gen, 1'000), 1u) << way->name;
    EXPECT_EQ(g.GamesPlayed, 1) << way->name;
  }
}

TEST(WeekWaysTest, UseWeekWayPlaysEveryStretchOnTheWayGiven) {
  for (const WeekWay* way : WeekWaysHere()) {
    UseWeekWay(way);
    GameState a = RecordWithRandomSets(3), b = a;
    Xoshiro256 ga, gb;
    ga.Seed(3);
    gb.Seed(3);
    EXPECT_EQ(PlayWeeks(a, ga, 10'000), way->play(b, gb, 10'000));
    EXPECT_TRUE(FiguresOf(a) == FiguresOf(b)) << way->name;
  }
  UseWeekWay(nullptr);
}

}  // namespace
}  // namespace kelbo
