// Runs of any game: the default game played here as runs/batch.h plays it,
// a batch the same on any number of jobs, typed tickets held by every run,
// a stop obeyed, and seeded batches held to their exact odds.
#include "runs/game_run.h"

#include "game/weeks.h"
#include "runs/game_lanes.h"
#include "tests/runs/game_of.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace kelbo {
namespace {

TicketPlan RandomTickets(unsigned count) { return TicketPlan{count, {}}; }

// Five random tickets of the default game are today's run: the same picks,
// draws, tallies, jackpot and winning set, to the jackpot or to a limit.
TEST(GameRunTest, TheDefaultGamePlaysAsTheDefaultRun) {
  const GamePlayer player(KelboLottery(), RandomTickets(5));
  ASSERT_EQ(player.Tiers(), 4u);  // 6, 5, 4, 3
  std::vector<std::uint64_t> tallies(player.Tiers());
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kRuns = 20, kLimit = 20'000;
#else
  constexpr std::uint64_t kRuns = 100, kLimit = 100'000;
#endif
  int jackpots = 0;
  for (std::uint64_t i = 0; i < kRuns + 2; ++i) {
    const std::uint64_t seed = RunSeed(99, i);
    // The last two to their jackpots.
    const std::uint64_t limit = i < kRuns ? kLimit : 0;
    const RunResult want = PlayRun(seed, limit);
    const GameRunResult got = player.Play(seed, limit, tallies);
    ASSERT_EQ(got.draws, want.weeks) << i;
    ASSERT_EQ(got.end, want.end) << i;
    EXPECT_EQ(tallies[0], want.six) << i;
    EXPECT_EQ(tallies[1], want.five) << i;
    EXPECT_EQ(tallies[2], want.four) << i;
    EXPECT_EQ(tallies[3], want.three) << i;
    EXPECT_EQ(got.jackpot_tickets, want.jackpot_drawings) << i;
    EXPECT_EQ(got.winning_ticket, want.winning_set) << i;
    EXPECT_EQ(got.JackpotDrawing().main, MainMask{want.jackpot_numbers}) << i;
    jackpots += got.end == RunEnd::kJackpot;
  }
  EXPECT_GE(jackpots, 2);
}

// Play, made fast for each shape of game, gives what the plain draws give:
// every shape (main drawn 1 to 7; no bonus, a bonus ball, a drum of one or
// two), tickets within one word of lanes and across several, typed tickets
// repeated, runs to their jackpots and runs cut at a limit.
TEST(GameRunTest, TheFastDrawsOfEveryShapeGiveThePlainDraws) {
  std::vector<Lottery> games(BuiltinLotteries().begin(), BuiltinLotteries().end());
  for (unsigned k = 1; k <= kMaxMainDrawn; ++k) {
    games.push_back(GameOf("test", {k + 6, k, BonusKind::kNone, 0, 0}, true));
    games.push_back(GameOf("test", {k + 5, k, BonusKind::kFromMain, 0, 0}, true));
    games.push_back(GameOf("test", {k + 4, k, BonusKind::kDrum, 3, 1}, k % 2 == 0));
    games.push_back(GameOf("test", {k + 4, k, BonusKind::kDrum, 4, 2}, k % 2 == 1));
  }
  games.push_back(GameOf("test", {90, 7, BonusKind::kDrum, 30, 2}, true));
  games.push_back(GameOf("test", {90, 7, BonusKind::kFromMain, 0, 0}, true));
  games.push_back(GameOf("test", {70, 3, BonusKind::kNone, 0, 0}, false));
  // On every way this processor runs: the pdep ways place by pdep.
  for (const WeekWay* way : WeekWaysHere()) {
    UseWeekWay(way);
    for (const Lottery& game : games) {
      ASSERT_FALSE(CheckLottery(game).has_value()) << game.name << " " << game.drums.main_numbers;
      Xoshiro256 gen;
      gen.Seed(game.drums.main_numbers * 10 + game.drums.main_drawn);
      const GameTicket typed = RandomTicket(game.drums, gen);
      // One word of lanes holds 1 to 4 pairs of tickets; 9 and 17 are
      // words of four pairs and one ticket over.
      for (const TicketPlan& plan : {TicketPlan{1, {}}, TicketPlan{4, {typed}}, TicketPlan{5, {}}, TicketPlan{8, {}},
                                     TicketPlan{9, {typed, typed}}, TicketPlan{17, {typed}}}) {
        const GamePlayer player(game, plan);
        std::vector<std::uint64_t> fast(player.Tiers()), plain(player.Tiers());
        for (std::uint64_t run = 0; run < 6; ++run) {
          const std::uint64_t seed = RunSeed(5, run);
          // Small games to their jackpots; the large ones to a limit.
          const std::uint64_t limit = Drawings(game.drums) < 100'000 ? 0 : 30'000;
          const GameRunResult a = player.Play(seed, limit, fast);
          const GameRunResult b = player.PlayPlain(seed, limit, plain);
          const std::string what = game.name + " " + std::to_string(game.drums.main_numbers) + "/" +
                                   std::to_string(game.drums.main_drawn) + " tickets " + std::to_string(plan.count) +
                                   " on " + way->name;
          ASSERT_EQ(a.draws, b.draws) << what;
          ASSERT_EQ(a.end, b.end) << what;
          ASSERT_EQ(fast, plain) << what;
          ASSERT_EQ(a.JackpotDrawing(), b.JackpotDrawing()) << what;
          ASSERT_EQ(a.winning_ticket, b.winning_ticket) << what;
          ASSERT_EQ(a.jackpot_tickets, b.jackpot_tickets) << what;
        }
      }
    }
  }
  UseWeekWay(nullptr);
}

// Typed tickets are every run's; the random ones differ from run to run.
TEST(GameRunTest, TypedTicketsAreHeldByEveryRunAndRandomOnesDrawnPerRun) {
  const Lottery& pb = *FindBuiltinLottery("powerball");
  GameTicket mine{(MainMask{1} << 3) | (MainMask{1} << 14) | (MainMask{1} << 15) | (MainMask{1} << 65) |
                      (MainMask{1} << 69),
                  1u << 26};
  const GamePlayer player(pb, TicketPlan{3, {mine}});
  const std::vector<GameTicket> first = player.RunTickets(RunSeed(1, 0));
  const std::vector<GameTicket> second = player.RunTickets(RunSeed(1, 1));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], mine);
  EXPECT_EQ(second[0], mine);
  EXPECT_NE(first[1], second[1]);
  EXPECT_EQ(first, player.RunTickets(RunSeed(1, 0)));
}

// The same batch on one job and on several: the same results, run by run.
TEST(GameBatchTest, ABatchDoesNotDependOnItsJobs) {
  GameBatchPlan plan;
  plan.game = *FindBuiltinLottery("euromillions");
  plan.tickets = TicketPlan{4, {}};
  plan.seed = 17;
  plan.runs = 64;
  plan.max_draws = 5000;
  plan.jobs = 1;
  GameBatch one(plan);
  one.Join();
  plan.jobs = 4;
  GameBatch four(plan);
  four.Join();
  EXPECT_EQ(one.DrawsPlayed(), 64u * 5000);
  for (std::uint64_t i = 0; i < plan.runs; ++i) {
    ASSERT_TRUE(one.Done(i) && four.Done(i));
    EXPECT_EQ(one.Result(i).draws, four.Result(i).draws);
    EXPECT_TRUE(std::equal(one.Tallies(i).begin(), one.Tallies(i).end(), four.Tallies(i).begin())) << i;
  }
  // Picked runs are those runs again.
  plan.picked = {40, 3};
  plan.runs = 2;
  GameBatch picked(plan);
  picked.Join();
  EXPECT_TRUE(std::equal(picked.Tallies(0).begin(), picked.Tallies(0).end(), one.Tallies(40).begin()));
  EXPECT_TRUE(std::equal(picked.Tallies(1).begin(), picked.Tallies(1).end(), one.Tallies(3).begin()));
}

TEST(GameBatchTest, AStoppedBatchEndsItsRunsUnderWay) {
  GameBatchPlan plan;
  plan.game = GameOf("test", {90, 7, BonusKind::kDrum, 30, 2}, false);  // a jackpot once in 10^12 draws
  plan.tickets = TicketPlan{1, {}};
  plan.runs = 40;
  plan.jobs = 2;
  GameBatch batch(plan);
  while (batch.DrawsPlayed() == 0) std::this_thread::yield();
  batch.Stop();
  batch.Join();
  for (std::uint64_t i = 0; i < plan.runs; ++i)
    if (batch.Done(i)) {
      EXPECT_EQ(batch.Result(i).end, RunEnd::kStopped);
    }
  // A job begins a run in each of its lanes at once.
  EXPECT_LE(batch.RunsDone(), 2u * GameLanesWidth(plan.game, 1)) << "no run begins after the stop";
}

// Bounds a correct program fails with a chance below one in a million.
constexpr double kAlpha = 1e-6;

// A small game to its jackpots, a few thousand runs: the waits beside the
// exact geometric law (Dvoretzky-Kiefer-Wolfowitz over the whole spread, at
// alpha / 2), and each tier's tally over the draws played beside its
// expected count (a normal bound on each of the at most 8 tiers at alpha / 16).
TEST(GameBatchTest, ASeededBatchAgreesWithTheExactOdds) {
  GameBatchPlan plan;
  plan.game = GameOf("test", {16, 3, BonusKind::kDrum, 5, 1}, true);  // 560 · 5 drawings
  plan.tickets = TicketPlan{3, {}};
  plan.seed = 2027;
#if defined(KELBO_SANITIZED)
  plan.runs = 400;
#else
  plan.runs = 3000;
#endif
  plan.jobs = UsableCores();
  GameBatch batch(plan);
  batch.Join();
  const double drawings = static_cast<double>(Drawings(plan.game.drums));
  const double n = static_cast<double>(plan.runs);
  // Runs with fewer different tickets wait longer: the law is a mixture.
  std::vector<double> p_of_run;
  std::vector<std::uint64_t> waits;
  double draws = 0;
  std::vector<double> tallies(batch.player().Tiers());
  for (std::uint64_t i = 0; i < plan.runs; ++i) {
    const GameRunResult& r = batch.Result(i);
    ASSERT_EQ(r.end, RunEnd::kJackpot);
    waits.push_back(r.draws);
    p_of_run.push_back(r.jackpot_tickets / drawings);
    draws += static_cast<double>(r.draws);
    for (std::size_t t = 0; t < tallies.size(); ++t) tallies[t] += static_cast<double>(batch.Tallies(i)[t]);
  }
  std::sort(waits.begin(), waits.end());
  const auto cdf = [&](double w) {
    double f = 0;
    for (const double p : p_of_run) f += 1 - std::pow(1 - p, w);
    return f / n;
  };
  const double e = std::sqrt(std::log(2 / (kAlpha / 2)) / (2 * n));
  for (std::size_t i = 0; i < waits.size(); i += 7) {
    const double w = static_cast<double>(waits[i]);
    EXPECT_LE(std::abs(static_cast<double>(i + 1) / n - cdf(w)), e) << "at " << w;
  }
  // The tallies: a draw's count of the 3 tickets with an outcome lies in
  // 0..3, so Var <= 3 E. The jackpot draws add one of their own to the top.
  const double z = 5.45;  // two-sided normal tail of 1e-6 / 16
  const std::vector<PrizeRow>& rows = plan.game.prizes;
  for (std::size_t t = 1; t < rows.size(); ++t) {
    const double mean = draws * 3 * static_cast<double>(OutcomeWays(plan.game.drums, rows[t].outcome.main, rows[t].outcome.bonus)) / drawings;
    EXPECT_NEAR(tallies[t], mean, z * std::sqrt(3 * mean) + 3) << OutcomeText(plan.game.drums, rows[t].outcome);
  }
  EXPECT_GE(tallies[0], n);
}

}  // namespace
}  // namespace kelbo
