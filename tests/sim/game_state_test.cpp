/*
 * Plays the lottery's weekly rules on the global record Game and checks what each step leaves
 * there. Marks become pick sets through BuildSetText, DrawWeek draws six numbers from the current
 * random source, ScoreWeek adds each set's result to the tallies, and CountWeek, ComputeBucksWon
 * and ChargeWeek bring time and money up to date. Where a test needs a known drawing it queues the
 * numbers on the fake source; where it compares two ways of playing the same weeks, it gives both
 * a source with the same seed.
 */
#include "sim/game_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/program_state.h"
#include "tests/sim/seeded_source.h"

#include "tests/support/fakes.h"

namespace kelbo {
namespace {

using testing::FakePlatform;

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(fp.platform()); }
  // Gives set s exactly these numbers.
  void SetPicks(int s, std::initializer_list<int> numbers) {
    // Marks left from an earlier set would be built into this one, so they go first. A mark holds
    // its own number, not just 1.
    Game.Drawing().PickFlags.fill(0);
    for (int n : numbers) Game.Drawing().PickFlags[n] = static_cast<std::uint8_t>(n);
    BuildSetText(static_cast<std::int16_t>(s));
  }
  FakePlatform fp;
};

TEST_F(GameStateTest, NumberTextIsTwoCharacters) {
  EXPECT_EQ(NumberText(7), " 7");
  EXPECT_EQ(NumberText(23), "23");
  EXPECT_EQ(NumberText(49), "49");
}

TEST_F(GameStateTest, DrawingRetriesTakenNumbersAndSortsThem) {
  // Eight numbers for six places: the second 3 and the second 40 are refused, which leaves 40, 3,
  // 49, 7, 12 and 25 to be sorted.
  fp.random.QueueNumbers({40, 3, 3, 49, 7, 12, 40, 25});
  DrawWeek();
  EXPECT_EQ(Game.Drawing().DrawnText, " 3   7  12  25  40  49");
  const char* want[] = {"", " 3", " 7", "12", "25", "40", "49"};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Game.Drawing().DrawnNumbers[k], want[k]) << k;
  // A retried number is counted once.
  EXPECT_EQ(Game.DrawCounts[3], 1u);
  EXPECT_EQ(Game.DrawCounts[40], 1u);
  EXPECT_EQ(Game.DrawCounts[1], 0u);
}

TEST_F(GameStateTest, EveryDrawingHasSixDistinctNumbers) {
  for (int week = 0; week < 2000; ++week) {
    DrawWeek();
    int marked = 0;
    for (int n = 1; n <= 49; ++n)
      if (Game.Drawing().DrawnFlags[n] != 0) {
        ASSERT_EQ(Game.Drawing().DrawnFlags[n], n);
        ++marked;
      }
    ASSERT_EQ(marked, 6);
    // Six numbers of two characters and five gaps of two: 12 + 10 = 22.
    ASSERT_EQ(Game.Drawing().DrawnText.size(), 22u);
    const auto& texts = Game.Drawing().DrawnNumbers;
    // A leading space sorts before any digit, so text order is number order here; the strict
    // comparison also rules out repeats.
    for (int k = 2; k <= 6; ++k) ASSERT_LT(texts[k - 1].view(), texts[k].view());
  }
}

TEST_F(GameStateTest, DrawCountsDoNotWrapAt256) {
  // 300 is past what a byte can hold: an 8-bit count would end at 300 - 256 = 44.
  for (int i = 0; i < 300; ++i) {
    fp.random.QueueNumbers({1, 2, 3, 4, 5, 6});
    DrawWeek();
  }
  EXPECT_EQ(Game.DrawCounts[1], 300u);
  EXPECT_EQ(Game.DrawCounts[7], 0u);
}

TEST_F(GameStateTest, BuildSetTextFromMarks) {
  SetPicks(1, {49, 3, 25, 7, 40, 12});
  EXPECT_EQ(Game.PickSets[1].SetText, " 3  7 12 25 40 49");
  EXPECT_FALSE(Game.PickSets[1].SetEmpty);

  SetPicks(2, {12, 5});
  EXPECT_EQ(Game.PickSets[2].SetText, " 5 12");
  EXPECT_EQ(Game.PickSets[2].Numbers[1], " 5");
  EXPECT_EQ(Game.PickSets[2].Numbers[2], "12");
  for (int j = 3; j <= 6; ++j) EXPECT_TRUE(Game.PickSets[2].Numbers[j].empty());

  SetPicks(3, {});
  EXPECT_TRUE(Game.PickSets[3].SetEmpty);
  EXPECT_TRUE(Game.PickSets[3].SetText.empty());
  for (int j = 1; j <= 6; ++j) EXPECT_TRUE(Game.PickSets[3].Numbers[j].empty());
}

TEST_F(GameStateTest, RandomPickSetsGivesFiveFullSets) {
  RandomPickSets();
  for (int s = 1; s <= 5; ++s) {
    std::set<std::string> seen;
    for (int j = 1; j <= 6; ++j) seen.insert(Game.PickSets[s].Numbers[j].str());
    EXPECT_EQ(seen.size(), 6u) << "set " << s;
    // A set's text has gaps of one space, unlike the drawing's two: 12 + 5 = 17.
    EXPECT_EQ(Game.PickSets[s].SetText.size(), 17u);
  }
}

TEST_F(GameStateTest, ScoringCountsEachSetOnItsOwn) {
  SetPicks(1, {1, 2, 3, 4, 5, 6});     // six
  SetPicks(2, {1, 2, 3, 4, 5, 6});     // six again: both count
  SetPicks(3, {1, 2, 3, 40, 41, 42});  // three
  SetPicks(4, {1, 2, 3, 4, 41, 42});   // four
  SetPicks(5, {1, 2, 3, 4, 5, 42});    // five
  // Queued in falling order, as the order of drawing must not matter to the score.
  fp.random.QueueNumbers({6, 5, 4, 3, 2, 1});
  DrawWeek();
  ScoreWeek();
  EXPECT_EQ(Game.SixMatches, 2);
  EXPECT_EQ(Game.ThreeMatches, 1);
  EXPECT_EQ(Game.FourMatches, 1);
  EXPECT_EQ(Game.FiveMatches, 1);
}

// Scoring compares texts; odd entries (as the entry form's fields hold while
// they are edited) must count exactly as a text-by-text comparison would,
// once CountPickSets has read them.
TEST_F(GameStateTest, ScoringMatchesTextComparisonForOddEntries) {
  // Only " 5", "49", "12" and " 7" can equal a drawn number's text. "05", "5" and "5 " have the
  // same value as " 5" but must not match, and "50" lies past the last number.
  const char* entries[] = {" 5", "05", "5", "5 ", "50", "49", " 0", "  ", "", "12", "x1", "+7", " 7"};
  std::uint64_t r = 7;
  for (int round = 0; round < 500; ++round) {
    for (int s = 1; s <= 5; ++s)
      for (int j = 1; j <= 6; ++j) {
        // The multiplication wraps at 64 bits, which is well defined for unsigned values. The
        // fixed start gives the same entries on every run, and the shift below skips the low bits,
        // which repeat soonest.
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        Game.PickSets[s].Numbers[j] = entries[(r >> 33) % std::size(entries)];
      }
    // The entries were written straight into Numbers, without BuildSetText, so scoring has to be
    // told to read them again.
    CountPickSets();
    // When 1 + round % 40 comes to 5, 7 or 12 it is refused as taken; 45 is then only the fifth
    // number, and the drawing asks the source for one more than was queued.
    fp.random.QueueNumbers({5, 49, 12, 7, 1 + round % 40, 45});
    DrawWeek();
    std::int64_t want[7] = {};
    for (int s = 1; s <= 5; ++s) {
      int m = 0;
      for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 6; ++j)
          if (Game.Drawing().DrawnNumbers[k].view() == Game.PickSets[s].Numbers[j].view()) ++m;
      // The drawn texts differ from one another, so an entry matches at most one of them and m
      // never passes 6, the last index of want. Repeated entries each count: six times " 5" scores
      // six.
      ++want[m];
    }
    // Tallies add up from week to week, while want covers this round alone.
    ResetTallies();
    ScoreWeek();
    ASSERT_EQ(Game.ThreeMatches, want[3]);
    ASSERT_EQ(Game.FourMatches, want[4]);
    ASSERT_EQ(Game.FiveMatches, want[5]);
    ASSERT_EQ(Game.SixMatches, want[6]);
  }
}

// Scoring reads the drawn texts as they are, also when written after the drawing.
TEST_F(GameStateTest, ScoringSeesDrawnTextsWrittenByHand) {
  SetPicks(1, {1, 2, 3, 40, 41, 42});
  for (int s = 2; s <= 5; ++s) SetPicks(s, {});
  fp.random.QueueNumbers({1, 2, 3, 4, 5, 6});
  DrawWeek();
  // The drawing now reads 1, 2, 3, 40, 5, 6, four of them in set 1. Scoring from the marks, which
  // still hold 4 and not 40, would find three.
  Game.Drawing().DrawnNumbers[4] = "40";
  ScoreWeek();
  EXPECT_EQ(Game.FourMatches, 1);
  Game.Drawing().DrawnNumbers[5] = "4";  // no number at all
  Game.Drawing().DrawnNumbers[6] = "41";
  // The texts are now 1, 2, 3, 40, "4" and 41, so set 1 matches five.
  ScoreWeek();
  EXPECT_EQ(Game.FiveMatches, 1);
}

// A source with a generator of its own, and the same generator seen only
// through Below: the weekly drawing takes the generator's fast road with the
// first, and must draw the very same weeks.
using testing::SeededSource;

TEST_F(GameStateTest, GeneratorRoadDrawsTheSameWeeks) {
  SeededSource fast(99, true), slow(99, false);
  std::vector<std::string> drawn[2];
  SeededSource* sources[2] = {&fast, &slow};
  for (int i = 0; i < 2; ++i) {
    SetRandomSource(sources[i]);
    for (int week = 0; week < 1000; ++week) {
      DrawWeek();
      drawn[i].push_back(Game.Drawing().DrawnText.str());
    }
  }
  // The seeded sources end with this test, so the current source must not go on pointing at them.
  SetRandomSource(&fp.random);
  EXPECT_EQ(drawn[0], drawn[1]);
  // And the generator goes on from where the drawing left it.
  EXPECT_EQ(fast.Below(1000000), slow.Below(1000000));
}

// DrawWeek is DrawSixNumbers and then BuildDrawnText, on either road to the
// generator: the same record after every week.
TEST_F(GameStateTest, DrawWeekIsDrawSixNumbersThenBuildDrawnText) {
  // All that a drawing writes, in a form that one comparison can check.
  struct Week {
    std::array<std::uint8_t, 50> drawn, picks;
    std::array<std::uint64_t, 50> counts;
    std::vector<std::string> texts;
    bool operator==(const Week&) const = default;
  };
  auto week = [] {
    const DrawingMarks& d = Game.Drawing();
    Week w{d.DrawnFlags, d.PickFlags, Game.DrawCounts, {d.DrawnText.str()}};
    for (int k = 1; k <= 6; ++k) w.texts.push_back(d.DrawnNumbers[k].str());
    return w;
  };
  for (const bool expose : {true, false}) {
    std::vector<Week> by_parts, whole;
    // The pointer says both where the records go and, further down, which way the week is drawn.
    // Each run starts from a fresh record and the same seed, so nothing else can differ.
    for (std::vector<Week>* out : {&by_parts, &whole}) {
      SeededSource source(99, expose);
      ResetProgramState(fp.platform());
      SetRandomSource(&source);
      Game.Drawing().PickFlags[9] = 9;  // a pick mark left over: the drawing clears it
      for (int i = 0; i < 2000; ++i) {
        if (out == &whole) {
          DrawWeek();
        } else {
          DrawSixNumbers();
          BuildDrawnText();
        }
        out->push_back(week());
      }
    }
    SetRandomSource(&fp.random);
    EXPECT_TRUE(by_parts == whole) << (expose ? "generator inlined" : "through Below");
  }
}

// PlayWeeks is its five operations week by week, stopping after the first
// week that changes a tally, on either road to the generator: the same
// record after every call, whatever the number of weeks asked for.
TEST_F(GameStateTest, PlayWeeksIsTheWeeklyRulesUpToTheFirstNewTally) {
  struct Record {
    std::uint64_t played;
    std::vector<std::int64_t> figures;
    std::array<std::uint64_t, 50> counts;
    std::string drawn;
    bool operator==(const Record&) const = default;
  };
  const auto record = [](std::uint64_t played) {
    return Record{played,
                  {Game.ThreeMatches, Game.FourMatches, Game.FiveMatches, Game.SixMatches, Game.Weeks,
                   Game.Years, Game.GamesPlayed, Game.BucksWon, Game.BucksSpent},
                  Game.DrawCounts,
                  Game.Drawing().DrawnText.str()};
  };
  // The small limits can run out before any set scores, while 1000 weeks leave ample room for the
  // stop at a new tally. Both ways of ending a call are thus covered.
  const std::uint64_t asks[] = {1, 7, 1000, 3};
  for (const bool expose : {true, false}) {
    std::vector<Record> by_ops, played;
    for (std::vector<Record>* out : {&by_ops, &played}) {
      SeededSource source(5, expose);
      ResetProgramState(fp.platform());
      SetRandomSource(&source);
      RandomPickSets();
      ResetTallies();
      for (int call = 0; call < 400; ++call) {
        const std::uint64_t n = asks[call % std::size(asks)];
        if (out == &played) {
          // PlayWeeks runs as the argument, before record reads Game, so the entry shows the state
          // after the call.
          out->push_back(record(PlayWeeks(n)));
          continue;
        }
        std::uint64_t weeks = 0;
        while (weeks < n) {
          // Tallies only grow while weeks are played, so an unchanged sum means that none of the
          // four changed.
          const std::int64_t tallies =
              Game.ThreeMatches + Game.FourMatches + Game.FiveMatches + Game.SixMatches;
          DrawWeek();
          ScoreWeek();
          CountWeek();
          // Has to follow ScoreWeek, since the winnings are worked out from the tallies.
          ComputeBucksWon();
          ChargeWeek();
          ++weeks;
          // Checked after the whole week is done: the week that scores is still counted, paid and
          // charged.
          if (Game.ThreeMatches + Game.FourMatches + Game.FiveMatches + Game.SixMatches != tallies) break;
        }
        out->push_back(record(weeks));
      }
      // The generator's next number stands in for the weeks played: it agrees only if both ways
      // left the generator in the same place.
      out->push_back(record(source.Below(1'000'000)));
      SetRandomSource(&fp.random);
    }
    ASSERT_EQ(by_ops.size(), played.size());
    for (std::size_t i = 0; i < by_ops.size(); ++i)
      ASSERT_TRUE(by_ops[i] == played[i]) << (expose ? "generator inlined" : "through Below") << ", call "
                                          << i;
    // The last entry is the generator's, so the one before it belongs to the final call. Without a
    // single match of three, the stop at a new tally would have gone untested.
    EXPECT_GT(played[played.size() - 2].figures[0], 0) << "no week matched three";
  }
}

// The operations on their own, on marks set by hand.
TEST_F(GameStateTest, DrawOneNumberAndBuildDrawnTextReadTheFlags) {
  Game.Drawing().DrawnFlags[5] = 5;
  fp.random.QueueNumbers({5, 7});
  DrawOneNumber();
  EXPECT_EQ(Game.Drawing().DrawnFlags[7], 7);
  EXPECT_EQ(Game.DrawCounts[5], 0u) << "a taken number is drawn again, not counted";
  EXPECT_EQ(Game.DrawCounts[7], 1u);

  Game.Drawing().DrawnNumbers[3] = "xx";
  BuildDrawnText();
  EXPECT_EQ(Game.Drawing().DrawnText, " 5   7");
  EXPECT_EQ(Game.Drawing().DrawnNumbers[1], " 5");
  EXPECT_EQ(Game.Drawing().DrawnNumbers[2], " 7");
  EXPECT_EQ(Game.Drawing().DrawnNumbers[3], "xx") << "slots after the last number keep their texts";

  // With 5 and 7 still marked this makes nine numbers. The text lists them all, but the slots take
  // only the first six: 1, 5, 7, 10, 20, 30.
  for (int n : {1, 10, 20, 30, 40, 48, 49}) Game.Drawing().DrawnFlags[n] = static_cast<std::uint8_t>(n);
  BuildDrawnText();
  EXPECT_EQ(Game.Drawing().DrawnText, " 1   5   7  10  20  30  40  48  49");
  EXPECT_EQ(Game.Drawing().DrawnNumbers[6], "30");
  Game.Drawing().DrawnFlags.fill(0);
  BuildDrawnText();
  EXPECT_EQ(Game.Drawing().DrawnText, "");
}

// Scoring keeps its own count of the sets: every way the sets change must
// reach it, or a week scores the sets as they were.
TEST_F(GameStateTest, ScoringFollowsEveryChangeOfTheSets) {
  auto score = [&](std::initializer_list<int> drawing) {
    ResetTallies();
    fp.random.QueueNumbers(drawing);
    DrawWeek();
    ScoreWeek();
    return std::vector<std::int64_t>{Game.ThreeMatches, Game.FourMatches, Game.FiveMatches, Game.SixMatches};
  };
  // Each set shares 1, 2, 3 and 4 with the drawing, hence five fours. Set 2, rebuilt below, keeps
  // only 1, 2 and 3 and moves to the threes.
  for (int s = 1; s <= 5; ++s) SetPicks(s, {1, 2, 3, 4, 40, 41});
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{0, 5, 0, 0}));
  SetPicks(2, {1, 2, 3, 30, 31, 32});  // one set rebuilt
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{1, 4, 0, 0}));
  ClearPickSets();
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{0, 0, 0, 0}));
  // Sets that would all score six, so that a count surviving the reset shows up as five jackpots.
  for (int s = 1; s <= 5; ++s) SetPicks(s, {1, 2, 3, 4, 5, 6});
  ResetProgramState(fp.platform());  // a fresh record holds empty sets
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{0, 0, 0, 0}));
}

TEST_F(GameStateTest, ShortSetScoresOnlyItsNumbers) {
  SetPicks(1, {1, 2, 3});
  for (int s = 2; s <= 5; ++s) SetPicks(s, {});
  fp.random.QueueNumbers({1, 2, 3, 4, 5, 6});
  DrawWeek();
  ScoreWeek();
  EXPECT_EQ(Game.ThreeMatches, 1);
  EXPECT_EQ(Game.SixMatches, 0);
}

TEST_F(GameStateTest, WeekCountRollsOverAfter52) {
  ResetTallies();
  for (int i = 0; i < 51; ++i) CountWeek();
  EXPECT_EQ(Game.Weeks, 51);
  EXPECT_EQ(Game.Years, 0);
  CountWeek();
  EXPECT_EQ(Game.Weeks, 0);
  EXPECT_EQ(Game.Years, 1);
  EXPECT_EQ(Game.GamesPlayed, 52);
}

TEST_F(GameStateTest, MoneyRules) {
  ResetTallies();
  Game.ThreeMatches = 2;
  Game.FourMatches = 1;
  ComputeBucksWon();
  // A three pays 5 and a four 150: 2 * 5 + 150 = 160.
  EXPECT_EQ(Game.BucksWon, 160);
  // Far past 32 bits: no wrap, no negative dollars.
  Game.ThreeMatches = 1'000'000'000'000;
  Game.FiveMatches = 3'000'000'000;
  ComputeBucksWon();
  // Worked out afresh from the tallies, not added to the 160 from before. The 150 is the one four
  // still standing, and a five pays 1,000.
  EXPECT_EQ(Game.BucksWon, 5'000'000'000'000 + 150 + 3'000'000'000'000);
  Game.BucksSpent = 2'147'483'645;
  ChargeWeek();
  // A week costs 5, which carries the sum past 2,147,483,647, the largest signed 32-bit value.
  EXPECT_EQ(Game.BucksSpent, 2'147'483'650);
}

TEST_F(GameStateTest, ResetTalliesKeepsCountsAndPicks) {
  RandomPickSets();
  Text set1 = Game.PickSets[1].SetText;
  DrawWeek();
  ScoreWeek();
  CountWeek();
  ChargeWeek();
  Game.Running = true;
  Game.SpeedDelay = 4000;
  ResetTallies();
  EXPECT_EQ(Game.PickSets[1].SetText, set1);
  std::uint64_t total = 0;
  for (int n = 1; n <= 49; ++n) total += Game.DrawCounts[n];
  // Six, not 36: the thirty numbers picked by RandomPickSets are not counted as drawn, and the
  // reset keeps the counts of the one drawing.
  EXPECT_EQ(total, 6u);
  EXPECT_EQ(Game.GamesPlayed, 0);
  EXPECT_EQ(Game.BucksSpent, 0);
  EXPECT_FALSE(Game.Running);
  EXPECT_TRUE(Game.SpeedFalling);
  EXPECT_FALSE(Game.SpeedRising);
  // The reset stops the run but leaves the chosen speed alone.
  EXPECT_EQ(Game.SpeedDelay, 4000);
}

}  // namespace
}  // namespace kelbo
