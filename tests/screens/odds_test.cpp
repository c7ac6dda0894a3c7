#include "screens/expectations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screens/odds_page.h"
#include "game/game_state.h"
#include "tests/screens/screens_start.h"
#include "tests/support/fakes.h"
#include "toolkit/screen.h"

namespace kelbo {
namespace {

using testing::CompareWithGolden;
using testing::FakePlatform;

// C(n, k) by Pascal's rule, so that the tests do not lean on the code's own.
std::uint64_t Pascal(unsigned n, unsigned k) {
  std::vector<std::vector<std::uint64_t>> t(n + 1, std::vector<std::uint64_t>(n + 1, 0));
  for (unsigned i = 0; i <= n; ++i) {
    t[i][0] = 1;
    for (unsigned j = 1; j <= i; ++j) t[i][j] = t[i - 1][j - 1] + (j <= i - 1 ? t[i - 1][j] : 0);
  }
  return k <= n ? t[n][k] : 0;
}

// A set of k different numbers matches m of a drawing in C(k, m) C(49 - k, 6 - m) ways.
std::uint64_t Hypergeometric(unsigned k, unsigned m) {
  return m <= k ? Pascal(k, m) * Pascal(49 - k, 6 - m) : 0;
}

class OddsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::StartScreensLayer(fp); }
  // Sets 1..5 as typed, each entry a NumberText (0 leaves the entry empty).
  static void Hold(const std::vector<std::vector<int>>& sets) {
    for (std::size_t s = 1; s <= 5; ++s)
      for (std::size_t j = 1; j <= 6; ++j) {
        const int n = s <= sets.size() && j <= sets[s - 1].size() ? sets[s - 1][j - 1] : 0;
        if (n == 0)
          Game.PickSets[s].Numbers[j].Clear();
        else
          Game.PickSets[s].Numbers[j] = NumberText(n);
      }
  }
  FakePlatform fp;
};

const std::vector<std::vector<int>> kFiveSets = {{1, 2, 3, 4, 5, 6},
                                                 {7, 8, 9, 10, 11, 12},
                                                 {13, 14, 15, 16, 17, 18},
                                                 {19, 20, 21, 22, 23, 24},
                                                 {25, 26, 27, 28, 29, 30}};

TEST_F(OddsTest, ExpectedTalliesOfFiveSixNumberSets) {
  EXPECT_EQ(Pascal(49, 6), kDrawings);
  struct Case {
    std::int64_t weeks;
    const char* three;
    const char* four;
    const char* five;
    const char* six;
  };
  const Case cases[] = {{0, "0.0", "0.0", "0.0", "0.0"},
                        {1, "0.1", "0.0", "0.0", "0.0"},
                        {1'000, "88.3", "4.8", "0.1", "0.0"},
                        {10'000'000, "882,520", "48,431", "922", "3.6"}};
  Hold(kFiveSets);
  for (const Case& c : cases) {
    Game.GamesPlayed = 0;
    ResetExpectations();
    Game.GamesPlayed = c.weeks;
    const ExpectedWays e = ExpectedSince();
    const char* texts[] = {c.three, c.four, c.five, c.six};
    for (unsigned m = 3; m <= 6; ++m) {
      const WideSum want = WideSum{Hypergeometric(6, m)} * 5 * static_cast<std::uint64_t>(c.weeks);
      EXPECT_TRUE(e[m] == want) << c.weeks << " weeks, " << m << " matches";
      EXPECT_EQ(ExpectedTallyText(e[m]).str(), texts[m - 3]) << c.weeks << " weeks, " << m;
    }
  }
}

// Typed sets of fewer than six numbers, repeated entries, entries that are no
// number's text: the ways of every count of matches add up to all drawings.
TEST_F(OddsTest, WaysOfTypedSets) {
  struct Case {
    std::vector<int> entries;
    MatchWays want;
  };
  const std::uint64_t k3[] = {Hypergeometric(3, 0), Hypergeometric(3, 1), Hypergeometric(3, 2),
                              Hypergeometric(3, 3)};
  const Case cases[] = {
      {{}, {kDrawings, 0, 0, 0, 0, 0, 0}},
      {{7, 12, 30}, {k3[0], k3[1], k3[2], k3[3], 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6},
       {Hypergeometric(6, 0), Hypergeometric(6, 1), Hypergeometric(6, 2), Hypergeometric(6, 3),
        Hypergeometric(6, 4), Hypergeometric(6, 5), Hypergeometric(6, 6)}},
      // {7} six times: a drawing with 7 scores six, one without scores none.
      {{7, 7, 7, 7, 7, 7}, {Pascal(48, 6), 0, 0, 0, 0, 0, Pascal(48, 5)}},
      // 5 twice and 12: 5 alone gives two, 12 alone one, both three.
      {{5, 5, 12}, {Pascal(47, 6), Pascal(47, 5), Pascal(47, 5), Pascal(47, 4), 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Hold({c.entries});
    const MatchWays got = SetMatchWays(Game.PickSets[1]);
    std::uint64_t all = 0;
    for (unsigned m = 0; m <= 6; ++m) {
      EXPECT_EQ(got[m], c.want[m]) << c.entries.size() << " entries, " << m << " matches";
      all += got[m];
    }
    EXPECT_EQ(all, kDrawings);
  }
  // " 5" is a number's text, "5" never equals a drawn number.
  Hold({});
  Game.PickSets[1].Numbers[1] = Text("5");
  EXPECT_EQ(SetMatchWays(Game.PickSets[1])[0], kDrawings);
}

TEST_F(OddsTest, JackpotDrawingsOfTheSetsHeld) {
  struct Case {
    std::vector<std::vector<int>> sets;
    std::uint64_t want;
  };
  const Case cases[] = {
      {kFiveSets, 5},
      {{{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {7, 8, 9, 10, 11, 12}}, 2},  // equal sets once
      {{{1, 2, 3, 4, 5}, {}, {8, 9}}, 0},
      {{{7, 7, 7, 7, 7, 7}, {1, 2, 3, 4, 5, 7}}, Pascal(48, 5)},  // the second lies inside the first
      {{}, 0},
  };
  for (const Case& c : cases) {
    Hold(c.sets);
    EXPECT_EQ(JackpotDrawings(Game.PickSets), c.want) << c.sets.size() << " sets";
  }
}

// New sets count from the week they came; the weeks before keep the old sets'
// expectation, and a reset forgets both.
TEST_F(OddsTest, ExpectationsFollowTheSetsOfEachWeek) {
  Hold({{1, 2, 3, 4, 5, 6}});
  Game.GamesPlayed = 0;
  ResetExpectations();
  Game.GamesPlayed = 1'000;
  Hold({{1, 2, 3}});
  NoteSetsChanged();
  Game.GamesPlayed = 3'000;
  ExpectedWays e = ExpectedSince();
  EXPECT_TRUE(e[3] == WideSum{Hypergeometric(6, 3)} * 1'000 + WideSum{Hypergeometric(3, 3)} * 2'000);
  EXPECT_TRUE(e[4] == WideSum{Hypergeometric(6, 4)} * 1'000);
  EXPECT_TRUE(e[6] == WideSum{1} * 1'000);

  Game.GamesPlayed = 0;
  ResetExpectations();
  Game.GamesPlayed = 10;
  e = ExpectedSince();
  EXPECT_TRUE(e[3] == WideSum{Hypergeometric(3, 3)} * 10);
  EXPECT_TRUE(e[4] == 0);
}

TEST(OddsTextTest, ExpectedTallies) {
  // 99.95 (just past it) rounds up to 100.0 and is written whole; 99.94 keeps its decimal.
  EXPECT_EQ(ExpectedTallyText((WideSum{kDrawings} * 9'995 + 99) / 100).str(), "100");
  EXPECT_EQ(ExpectedTallyText(WideSum{kDrawings} * 9'994 / 100).str(), "99.9");
}

// A run of 100,000 weeks under the fakes' fixed random sequence.
TEST_F(OddsTest, PageAfterAHundredThousandWeeks) {
  RandomPickSets();
  ResetExpectations();
  for (int w = 0; w < 100'000; ++w) PlayWeek(Game, *GetRandomSource());
  fp.terminal.Send("x");
  ShowOddsPage();
  EXPECT_EQ(CompareWithGolden(Screen(), "screens/golden/odds_page.txt"), "");
  // Row 25 stays blank, so that a 24-row window shows the whole page.
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(Screen().At(col, 25).ch, ' ') << col;
  const std::string odds[] = {"1 in 57 ", "1 in 1,032 ", "1 in 54,201 ", "1 in 13,983,816 "};
  for (int row = 5; row <= 8; ++row)
    EXPECT_EQ(testing::RowText(row).substr(61, odds[row - 5].size()), odds[row - 5]) << row;
  EXPECT_NE(testing::RowText(16).find("2,796,763 weeks, about 53,784 years"), std::string::npos)
      << testing::RowText(16);
  EXPECT_NE(testing::RowText(17).find("100,000 weeks"), std::string::npos);
  EXPECT_NE(testing::RowText(12).find("$0.2520"), std::string::npos) << testing::RowText(12);
}

TEST_F(OddsTest, PageSaysWhenNoSetCanWin) {
  Hold({{1, 2, 3, 4, 5}, {9}});
  ResetExpectations();
  fp.terminal.Send("x");
  ShowOddsPage();
  EXPECT_NE(testing::RowText(16).find("no set holds six different numbers"), std::string::npos)
      << testing::RowText(16);
  // No week yet: the tallies and expectations are all nought, no return yet.
  EXPECT_NE(testing::RowText(5).find("0.0"), std::string::npos);
  EXPECT_NE(testing::RowText(11).find(" -"), std::string::npos) << testing::RowText(11);
}

}  // namespace
}  // namespace kelbo
