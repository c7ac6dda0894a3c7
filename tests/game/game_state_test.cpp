#include "game/game_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/seeded_source.h"

#include "tests/support/fakes.h"

namespace kelbo {
namespace {

using testing::FakePlatform;

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    SetRandomSource(&fp.random);
  }
  // Gives set s exactly these numbers.
  void SetPicks(int s, std::initializer_list<int> numbers) {
    Game.PickFlags.fill(0);
    for (int n : numbers) Game.PickFlags[n] = static_cast<std::uint8_t>(n);
    BuildSetText(static_cast<std::int16_t>(s));
  }
  FakePlatform fp;
};

TEST_F(GameStateTest, NumberTextIsTwoCharacters) {
  EXPECT_EQ(NumberText(7), " 7");
  EXPECT_EQ(NumberText(23), "23");
  EXPECT_EQ(NumberText(49), "49");
}

// The six come from one word; the scripted source passes over a number
// queued twice, as drawing one number at a time drew again.
TEST_F(GameStateTest, DrawingSortsItsNumbersAndCountsEachOnce) {
  fp.random.QueueNumbers({40, 3, 3, 49, 7, 12, 40, 25});
  DrawWeek();
  EXPECT_EQ(Game.DrawnText, " 3   7  12  25  40  49");
  const char* want[] = {"", " 3", " 7", "12", "25", "40", "49"};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Game.DrawnNumbers[k], want[k]) << k;
  EXPECT_EQ(Game.DrawCounts[3], 1u);
  EXPECT_EQ(Game.DrawCounts[40], 1u);
  EXPECT_EQ(Game.DrawCounts[1], 0u);
  EXPECT_TRUE(fp.random.script.empty());
}

TEST_F(GameStateTest, EveryDrawingHasSixDistinctNumbers) {
  for (int week = 0; week < 2000; ++week) {
    DrawWeek();
    int marked = 0;
    for (int n = 1; n <= 49; ++n)
      if (Game.DrawnFlags[n] != 0) {
        ASSERT_EQ(Game.DrawnFlags[n], n);
        ++marked;
      }
    ASSERT_EQ(marked, 6);
    ASSERT_EQ(Game.DrawnText.size(), 22u);
    const auto& texts = Game.DrawnNumbers;
    for (int k = 2; k <= 6; ++k) ASSERT_LT(texts[k - 1].view(), texts[k].view());
  }
}

TEST_F(GameStateTest, DrawCountsDoNotWrapAt256) {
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
    EXPECT_EQ(Game.PickSets[s].SetText.size(), 17u);
  }
}

TEST_F(GameStateTest, ScoringCountsEachSetOnItsOwn) {
  SetPicks(1, {1, 2, 3, 4, 5, 6});     // six
  SetPicks(2, {1, 2, 3, 4, 5, 6});     // six again: both count
  SetPicks(3, {1, 2, 3, 40, 41, 42});  // three
  SetPicks(4, {1, 2, 3, 4, 41, 42});   // four
  SetPicks(5, {1, 2, 3, 4, 5, 42});    // five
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
  const char* entries[] = {" 5", "05", "5", "5 ", "50", "49", " 0", "  ", "", "12", "x1", "+7", " 7"};
  std::uint64_t r = 7;
  for (int round = 0; round < 500; ++round) {
    for (int s = 1; s <= 5; ++s)
      for (int j = 1; j <= 6; ++j) {
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        Game.PickSets[s].Numbers[j] = entries[(r >> 33) % std::size(entries)];
      }
    CountPickSets();
    fp.random.QueueNumbers({5, 49, 12, 7, 1 + round % 40, 45});
    DrawWeek();
    std::int64_t want[7] = {};
    for (int s = 1; s <= 5; ++s) {
      int m = 0;
      for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 6; ++j)
          if (Game.DrawnNumbers[k].view() == Game.PickSets[s].Numbers[j].view()) ++m;
      ++want[m];
    }
    ResetTallies();
    ScoreWeek();
    ASSERT_EQ(Game.ThreeMatches, want[3]);
    ASSERT_EQ(Game.FourMatches, want[4]);
    ASSERT_EQ(Game.FiveMatches, want[5]);
    ASSERT_EQ(Game.SixMatches, want[6]);
  }
}

// Scoring reads the drawing's mask, also when it is set after the drawing.
TEST_F(GameStateTest, ScoringReadsTheDrawingsMask) {
  SetPicks(1, {1, 2, 3, 40, 41, 42});
  for (int s = 2; s <= 5; ++s) SetPicks(s, {});
  fp.random.QueueNumbers({1, 2, 3, 4, 5, 6});
  DrawWeek();
  const auto bit = [](int n) { return NumberMask{1} << n; };
  Game.DrawnMask = (Game.DrawnMask & ~bit(4)) | bit(40);
  ScoreWeek();
  EXPECT_EQ(Game.FourMatches, 1);
  Game.DrawnMask = (Game.DrawnMask & ~(bit(5) | bit(6))) | bit(41);  // five numbers only
  ScoreWeek();
  EXPECT_EQ(Game.FiveMatches, 1);
  Game.DrawnMask = 0;  // no drawing at all scores nothing
  ScoreWeek();
  EXPECT_EQ(Game.ThreeMatches + Game.FourMatches + Game.FiveMatches + Game.SixMatches, 2);
}

using testing::SeededSource;

// The record of a game as the weekly rules leave it.
struct Record {
  std::vector<std::int64_t> figures;
  std::array<std::uint64_t, 50> counts;
  std::array<std::uint8_t, 50> drawn, picks;
  std::vector<std::string> texts;
  bool operator==(const Record&) const = default;
};

Record RecordOf(const GameState& g) {
  Record r{{g.ThreeMatches, g.FourMatches, g.FiveMatches, g.SixMatches, g.Weeks, g.Years, g.GamesPlayed,
            g.BucksWon, g.BucksSpent, static_cast<std::int64_t>(g.DrawnMask)},
           g.DrawCounts,
           g.DrawnFlags,
           g.PickFlags,
           {g.DrawnText.str()}};
  for (int k = 1; k <= 6; ++k) r.texts.push_back(g.DrawnNumbers[k].str());
  return r;
}

// The week function against its operations one by one: DrawWeek, ScoreWeek,
// CountWeek, ComputeBucksWon and ChargeWeek on Game through the program's
// source, and PlayWeek on a record of its own and the bare generator, whose
// drawing SpellOutDrawing then spells out. The same record every week, and
// the generator left in the same place.
TEST_F(GameStateTest, PlayWeekIsTheWeeklyOperationsInTurn) {
  SeededSource source(5, false);
  SetRandomSource(&source);
  Xoshiro256 gen;
  gen.Seed(5);
  RandomPickSets();
  ResetTallies();
  Game.PickFlags[9] = 9;  // a pick mark left over: the drawing clears it
  GameState own;
  RandomPickSets(own, gen);
  own.PickFlags[9] = 9;
  for (int s = 1; s <= 5; ++s) ASSERT_EQ(own.PickSets[s].SetText, Game.PickSets[s].SetText);
  for (int week = 0; week < 20'000; ++week) {
    DrawWeek();
    ScoreWeek();
    CountWeek();
    ComputeBucksWon();
    ChargeWeek();
    PlayWeek(own, gen);
    SpellOutDrawing(own);
    ASSERT_TRUE(RecordOf(Game) == RecordOf(own)) << "week " << week;
  }
  EXPECT_GT(own.ThreeMatches, 0) << "no week matched three";
  EXPECT_EQ(source.Below(1'000'000), gen.Below(1'000'000));
  SetRandomSource(&fp.random);
}

// DrawWeek is DrawSixNumbers and then BuildDrawnText: the same record after every week.
TEST_F(GameStateTest, DrawWeekIsDrawSixNumbersThenBuildDrawnText) {
  std::vector<Record> by_parts, whole;
  for (std::vector<Record>* out : {&by_parts, &whole}) {
    SeededSource source(99, false);
    ResetGameState();
    SetRandomSource(&source);
    Game.PickFlags[9] = 9;  // a pick mark left over: the drawing clears it
    for (int i = 0; i < 2000; ++i) {
      if (out == &whole) {
        DrawWeek();
      } else {
        DrawSixNumbers();
        BuildDrawnText();
      }
      out->push_back(RecordOf(Game));
    }
  }
  SetRandomSource(&fp.random);
  EXPECT_TRUE(by_parts == whole);
}

// The operations on their own, on a drawing set by hand: the mask holds it.
TEST_F(GameStateTest, DrawOneNumberAndBuildDrawnTextReadTheMask) {
  Game.DrawnMask = NumberMask{1} << 5;
  fp.random.QueueNumbers({5, 7});
  DrawOneNumber();
  EXPECT_EQ(Game.DrawnFlags[7], 7);
  EXPECT_EQ(Game.DrawnMask, (NumberMask{1} << 5) | (NumberMask{1} << 7));
  EXPECT_EQ(Game.DrawCounts[5], 0u) << "a taken number is drawn again, not counted";
  EXPECT_EQ(Game.DrawCounts[7], 1u);

  Game.DrawnNumbers[3] = "xx";
  BuildDrawnText();
  EXPECT_EQ(Game.DrawnText, " 5   7");
  EXPECT_EQ(Game.DrawnNumbers[1], " 5");
  EXPECT_EQ(Game.DrawnNumbers[2], " 7");
  EXPECT_EQ(Game.DrawnNumbers[3], "") << "no text is left of an earlier drawing";

  for (int n : {1, 10, 20, 30, 40, 48, 49}) Game.DrawnMask |= NumberMask{1} << n;
  BuildDrawnText();
  EXPECT_EQ(Game.DrawnText, " 1   5   7  10  20  30  40  48  49");
  EXPECT_EQ(Game.DrawnNumbers[6], "30");
  SpellOutDrawing(Game);
  EXPECT_EQ(Game.DrawnFlags[48], 48);
  EXPECT_EQ(Game.DrawnFlags[2], 0);
  Game.DrawnMask = 0;
  BuildDrawnText();
  EXPECT_EQ(Game.DrawnText, "");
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
  for (int s = 1; s <= 5; ++s) SetPicks(s, {1, 2, 3, 4, 40, 41});
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{0, 5, 0, 0}));
  SetPicks(2, {1, 2, 3, 30, 31, 32});  // one set rebuilt
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{1, 4, 0, 0}));
  ClearPickSets();
  EXPECT_EQ(score({1, 2, 3, 4, 5, 6}), (std::vector<std::int64_t>{0, 0, 0, 0}));
  for (int s = 1; s <= 5; ++s) SetPicks(s, {1, 2, 3, 4, 5, 6});
  ResetGameState();  // a fresh record holds empty sets
  SetRandomSource(&fp.random);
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
  EXPECT_EQ(Game.BucksWon, 160);
  // Far past 32 bits: no wrap, no negative dollars.
  Game.ThreeMatches = 1'000'000'000'000;
  Game.FiveMatches = 3'000'000'000;
  ComputeBucksWon();
  EXPECT_EQ(Game.BucksWon, 5'000'000'000'000 + 150 + 3'000'000'000'000);
  Game.BucksSpent = 2'147'483'645;
  ChargeWeek();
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
  EXPECT_EQ(total, 6u);
  EXPECT_EQ(Game.GamesPlayed, 0);
  EXPECT_EQ(Game.BucksSpent, 0);
  EXPECT_FALSE(Game.Running);
  EXPECT_TRUE(Game.SpeedFalling);
  EXPECT_FALSE(Game.SpeedRising);
  EXPECT_EQ(Game.SpeedDelay, 4000);
}

}  // namespace
}  // namespace kelbo
