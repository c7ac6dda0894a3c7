// The report of any game's batch, played by the engine of any game: its
// waits in draws beside their exact law, each prize row's tally beside the
// count the exact odds expect, the money in the game's currency with its
// cents, estimates named, the break-even jackpot, the money saved at
// interest; in 80 columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runs/game_run.h"
#include "runs/report.h"
#include "runs/statistics.h"
#include "runs/svg.h"
#include "tests/runs/sample_run.h"

namespace kelbo {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 5 of 20 and 1 of 3 from a bonus drum, three draws a week, €1.50 a ticket:
// a jackpot in 46,512 drawings, so that a batch of jackpots is quick.
Lottery SmallGame() {
  Lottery g;
  g.name = "small";
  g.currency = "\u20AC";
  g.units = 100;
  g.price = 150;
  g.draws_per_week = 3;
  g.drums = {20, 5, BonusKind::kDrum, 3, 1};
  g.prizes = {{{5, 1}, {PrizeKind::kJackpot}},
              {{5, 0}, {PrizeKind::kAmount, 100'000, false}},
              {{4, 1}, {PrizeKind::kAmount, 2'525, true}},
              {{4, 0}, {PrizeKind::kAmount, 1'000}},
              {{3, 1}, {PrizeKind::kFreeTicket}}};
  g.estimates = "a made-up average";
  return g;
}

struct Played {
  BatchShape shape;
  BatchStatistics stats;
  std::uint64_t spent = 0, won = 0;  // summed here from the runs
};

Played Play(std::uint64_t runs, unsigned tickets, std::uint64_t years, std::optional<std::uint64_t> jackpot,
            std::optional<InterestRate> interest) {
  GameBatchPlan plan;
  plan.game = SmallGame();
  plan.tickets.count = tickets;
  plan.seed = 7;
  plan.runs = runs;
  plan.max_draws = years * 52 * plan.game.draws_per_week;
  plan.jobs = 4;
  GameBatch batch(plan);
  batch.Join();
  Played p;
  p.shape.batch_seed = plan.seed;
  p.shape.runs = runs;
  p.shape.total = runs;
  p.shape.years = years;
  p.shape.jackpot = jackpot;
  p.shape.game = GameShape{plan.game, tickets, 0, "", interest};
  p.stats = StatisticsOf(p.shape, batch);
  for (std::uint64_t i = 0; i < runs; ++i) {
    const auto t = batch.Tallies(i);
    p.spent += batch.Result(i).draws * tickets * 150;
    p.won += t[1] * 100'000 + t[2] * 2'525 + t[3] * 1'000 + t[4] * 150 + t[0] * jackpot.value_or(0) * 100;
  }
  return p;
}

TEST(GameReportTest, WaitsInDrawsFollowTheirLawAndEveryTierItsExpectedCount) {
  const Played p = Play(2'000, 4, 0, 1'000'000, std::nullopt);
  const BatchStatistics& s = p.stats;
  ASSERT_EQ(s.won, 2'000u);
  // The exact law of 4 distinct tickets: mean 46,512 / 4 draws.
  EXPECT_NEAR(s.exact.Mean(), 46'512.0 / 4, 200) << "coinciding " << s.coinciding;
  ASSERT_TRUE(s.has_test);
  EXPECT_GT(s.ks_p, 1e-6);
  // Each tier's count within 5.5 of its standard deviations (a correct
  // program fails less than once in ten million a tier).
  ASSERT_EQ(s.tiers.size(), 5u);
  for (std::size_t i = 1; i < s.tiers.size(); ++i) {
    const double e = s.tier_expected[i], n = static_cast<double>(s.tiers[i]);
    EXPECT_GT(e, 100) << i;
    EXPECT_LT(std::fabs(n - e), 5.5 * std::sqrt(e)) << i << ": " << n << " beside " << e;
  }
  // Every run's jackpot is one tally of the top row, and the money is exact.
  EXPECT_GE(s.tiers[0], 2'000u);
  EXPECT_EQ(s.spent, WideSum{p.spent});
  EXPECT_EQ(s.gained, WideSum{p.won});
}

TEST(GameReportTest, TheReportSaysDrawsTheCurrencyTheTiersAndFitsEightyColumns) {
  const Played p = Play(300, 2, 0, 1'000'000, std::nullopt);
  for (bool utf8 : {true, false}) {
    const std::string r = FormatReport(p.stats, TimeLine(p.stats.weeks, 1.0, 4, "draws"), false, utf8);
    for (const std::string& line : Lines(r)) EXPECT_LE(sample_run::Columns(line), 80u) << line;
    for (const char* want :
         {"300 runs of small, 2 random tickets a draw, each to its first jackpot.\n", "Draws simulated: ",
          " draws a second, 4 jobs.", "Draws to jackpot", "Runs whose tickets coincide: ",
          "  5+1", "the jackpot\n", "\u20AC1,000\n", "\u20AC25.25 (estimate)\n", "a free ticket\n",
          "(a jackpot counted as \u20AC1,000,000)", "(prizes marked estimate are counted at their published averages:",
          "Each \u20AC1 brought back \u20AC", "(the exact odds: \u20AC", "Break-even jackpot for a \u20AC1.50 ticket: \u20AC",
          "back per \u20AC1", "Draws to the jackpot, ", "(on whole draws the test"})
      EXPECT_NE(r.find(want), std::string::npos) << want << "\n" << r;
    EXPECT_EQ(r.find("week"), std::string::npos) << r;
    EXPECT_EQ(r.find("dollar"), std::string::npos) << r;
  }
}

TEST(GameReportTest, UnderYearsTheMoneySavedAtInterestStandsBesideTheNet) {
  const InterestRate rate{3'000'000};
  // A hundred years: some two runs in three win, and the median is a winner's.
  const Played p = Play(400, 3, 100, std::nullopt, rate);
  const BatchStatistics& s = p.stats;
  ASSERT_GT(s.played - s.won, 0u);
  // The saved money is a sum of each run's value, whose median is the
  // median run's draws' value: recomputed here run by run.
  std::vector<WideSum> values;
  WideSum sum = 0;
  for (std::uint64_t w : s.waits) values.push_back(SavedValue(3 * 150, w, rate, 156));
  for (std::uint64_t i = s.won; i < s.played; ++i) values.push_back(SavedValue(3 * 150, 100 * 156, rate, 156));
  for (WideSum v : values) sum += v;
  std::sort(values.begin(), values.end());
  EXPECT_EQ(s.saved, sum);
  EXPECT_EQ(s.saved_per_run, (sum + 200) / 400);
  EXPECT_EQ(s.saved_median, values[199]);
  const std::string r = FormatReport(s, "Time: -\n", false, true);
  EXPECT_NE(r.find("  saved "), std::string::npos) << r;
  EXPECT_NE(r.find("(the ticket money saved at 3 % a year instead, put in each draw)"), std::string::npos) << r;
  EXPECT_NE(r.find("   median " + AmountText(SmallGame(), s.saved_median) + "\n"), std::string::npos) << r;
  EXPECT_NE(r.find("(a jackpot counted as nothing"), std::string::npos) << r;
  EXPECT_NE(r.find("each to its first jackpot or 100 years."), std::string::npos) << r;
  EXPECT_LT(s.won, 320u);
  EXPECT_GT(s.won, 210u);
}

// Every built-in game's report at its widest: the largest jackpot and
// savings, typed and random tickets, its estimates' note wrapped.
TEST(GameReportTest, EveryBuiltInGamesReportFitsEightyColumns) {
  for (const Lottery& game : BuiltinLotteries()) {
    GameBatchPlan plan;
    plan.game = game;
    plan.tickets.count = 1'000;
    plan.seed = 3;
    plan.runs = 20;
    plan.max_draws = 52 * game.draws_per_week;
    plan.jobs = 2;
    GameBatch batch(plan);
    batch.Join();
    BatchShape shape;
    shape.batch_seed = 3;
    shape.runs = 20;
    shape.first = 1'000'000'000'000;
    shape.years = 1;
    shape.jackpot = 1'000'000'000'000'000;
    shape.game = GameShape{game, 1'000, 999, "", InterestRate{100'000'000}};
    const BatchStatistics s = StatisticsOf(shape, batch);
    for (bool utf8 : {true, false})
      for (const std::string& line : Lines(FormatReport(s, TimeLine(s.weeks, 1e-9, 1024, "draws"), true, utf8)))
        EXPECT_LE(sample_run::Columns(line), 80u) << game.name << ": " << line;
  }
}

TEST(GameReportTest, ThePictureNamesTheGameInDrawsAndItsYearsOfItsDraws) {
  Played p = Play(200, 2, 0, std::nullopt, std::nullopt);
  p.stats.shape.game->game.name = "a<b & \"c\"";
  const std::string svg = WaitsSvg(p.stats, false);
  EXPECT_NE(svg.find("<title>KELBO runs: 200 runs of a&lt;b &amp; &quot;c&quot;, batch seed 7"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find(">draws to the jackpot, this batch beside the exact odds<"), std::string::npos);
  EXPECT_NE(svg.find(" draws</text>"), std::string::npos);
  EXPECT_EQ(svg.find("week"), std::string::npos);
  // The first tick's years are of three draws a week, not of weekly draws.
  const WaitBins bins = BinWaits(p.stats.waits, p.stats.exact, 0, 40, 0.995);
  const std::uint64_t every = std::max<std::uint64_t>(1, (bins.steps + 7) / 8);
  const std::uint64_t tick = every * bins.width;
  EXPECT_EQ(svg.find(std::to_string(tick / 52) + " yrs<"), std::string::npos) << tick;
}

}  // namespace
}  // namespace kelbo
