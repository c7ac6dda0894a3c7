// The batch of any game in lanes held to its runs played plainly: every
// field of every run's result and every tally, for each built-in game and
// games of other drums (past 64 numbers, every bonus kind, up to 24 prize
// rows), on every way of lanes this processor runs and on plain lane steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "game/weeks.h"
#include "tests/runs/game_of.h"
#include "tests/runs/lane_roads.h"
#include "gamefile/game_file.h"
#include "runs/game_lanes.h"
#include "runs/game_run.h"

namespace kelbo {
namespace {

#if defined(KELBO_SANITIZED)
constexpr std::uint64_t kScale = 8;
#else
constexpr std::uint64_t kScale = 1;
#endif

Lottery Seventy() {
  GameRead read = ReadGameFile(std::string(KELBO_RUNS_FIXTURES) + "/seventy.toml");
  if (!read.game) ADD_FAILURE() << read.problem;
  return read.game.value_or(Lottery{});
}

void ExpectSameRun(const GameBatch& batch, std::uint64_t i, const GameRunResult& alone,
                   const std::vector<std::uint64_t>& tallies, const std::string& what) {
  const GameRunResult& got = batch.Result(i);
  EXPECT_EQ(got.draws, alone.draws) << what;
  EXPECT_EQ(got.end, alone.end) << what;
  EXPECT_EQ(got.jackpot_low, alone.jackpot_low) << what;
  EXPECT_EQ(got.jackpot_high, alone.jackpot_high) << what;
  EXPECT_EQ(got.jackpot_bonus, alone.jackpot_bonus) << what;
  EXPECT_EQ(got.jackpot_ball, alone.jackpot_ball) << what;
  EXPECT_EQ(got.jackpot_tickets, alone.jackpot_tickets) << what;
  EXPECT_EQ(got.winning_ticket, alone.winning_ticket) << what;
  EXPECT_EQ(std::vector<std::uint64_t>(batch.Tallies(i).begin(), batch.Tallies(i).end()), tallies) << what;
}

struct Case {
  Lottery game;
  TicketPlan tickets;
  std::uint64_t seed, first, runs, max_draws;
  unsigned jobs;
  std::vector<std::uint64_t> picked;
};

std::vector<Case> Cases() {
  const Lottery& kelbo = KelboLottery();
  const Lottery& powerball = *FindBuiltinLottery("powerball");
  const Lottery& uk = *FindBuiltinLottery("uk-lotto");
  const Lottery& euro = *FindBuiltinLottery("euromillions");
  // Every outcome a row: 24 rows, three byte counters; a jackpot in some
  // 4,752 draws.
  const Lottery rows24 = GameOf("rows24", {12, 7, BonusKind::kDrum, 4, 2}, true);
  // Past 64 numbers with a bonus drum; 164,220 drawings.
  const Lottery wide = GameOf("wide", {70, 3, BonusKind::kDrum, 3, 1}, true);
  // A bonus ball past 64, and no bonus at all.
  const Lottery wide_ball = GameOf("wide-ball", {66, 2, BonusKind::kFromMain, 0, 0}, true);
  const Lottery plain_small = GameOf("small", {20, 4, BonusKind::kNone, 0, 0}, true);
  Xoshiro256 gen;
  gen.Seed(33);
  const auto typed = [&](const Lottery& g, unsigned count, unsigned typed_count) {
    TicketPlan plan{count, {}};
    for (unsigned t = 0; t < typed_count; ++t) plan.typed.push_back(RandomTicket(g.drums, gen));
    if (typed_count > 1) plan.typed.push_back(plan.typed.front());  // a ticket held twice
    return plan;
  };
  return {
      // Caps that most runs reach, more runs than lanes: lanes refilled.
      {kelbo, typed(kelbo, 5, 2), 7, 0, 40, 20'000 / kScale, 2, {}},
      {powerball, TicketPlan{5, {}}, 8, 3, 24, 5000 / kScale, 1, {}},
      {uk, typed(uk, 5, 1), 9, 0, 30, 5000 / kScale, 3, {}},
      {euro, TicketPlan{5, {}}, 10, 0, 30, 5000 / kScale, 2, {}},
      // Past 255 tickets the byte counters are emptied within a draw.
      {euro, typed(euro, 300, 2), 21, 0, 9, 300 / kScale, 2, {}},
      {Seventy(), TicketPlan{kMaxTicketsPerDraw, {}}, 22, 0, 10, 0, 2, {}},
      {euro, typed(euro, 40, 3), 11, 0, 12, 2000 / kScale, 1, {}},
      {uk, typed(uk, 12, 2), 23, 0, 16, 1000 / kScale, 2, {}},
      // To the jackpot or a cap that some runs beat: jackpots in the
      // middle of a block, the last runs handed over under way.
      {Seventy(), TicketPlan{2, {}}, 12, 0, 40, 0, 2, {}},
      {Seventy(), typed(Seventy(), 40, 4), 13, 0, 30, 100, 1, {}},
      {rows24, TicketPlan{1, {}}, 14, 0, 40, 3000, 2, {}},
      {rows24, typed(rows24, 40, 2), 15, 0, 30, 0, 3, {}},
      {wide, TicketPlan{40, {}}, 16, 0, 20, 5000 / kScale, 2, {}},
      {wide_ball, typed(wide_ball, 1, 1), 17, 0, 30, 3000, 1, {}},
      {plain_small, TicketPlan{3, {}}, 18, 0, 40, 0, 2, {}},
      // Caps of a draw or two: lanes emptied and refilled at every step.
      {euro, TicketPlan{1, {}}, 19, 0, 100, 2, 1, {}},
      {uk, TicketPlan{40, {}}, 20, 0, 5, 30, 1, {0, 17, 4, 1'000'000, 3}},
  };
}

TEST(GameLanesTest, EveryRunInLanesIsTheRunPlayedPlainly) {
  const std::vector<Case> cases = Cases();
  for (const Road& road : Roads()) {
    UsingWeekWay in_use(road.way);
    for (const Case& c : cases) {
      SCOPED_TRACE(road.name + ", " + c.game.name + ", " + std::to_string(c.tickets.count) + " tickets, cap " +
                   std::to_string(c.max_draws));
      ASSERT_FALSE(CheckLottery(c.game).has_value());
      GameBatchPlan plan;
      plan.game = c.game;
      plan.tickets = c.tickets;
      plan.seed = c.seed;
      plan.first = c.first;
      plan.runs = c.picked.empty() ? c.runs : c.picked.size();
      plan.max_draws = c.max_draws;
      plan.jobs = c.jobs;
      plan.picked = c.picked;
      plan.plain_lanes = road.plain_lanes;
      GameBatch batch(plan);
      batch.Join();
      std::uint64_t draws = 0, jackpots = 0;
      for (std::uint64_t i = 0; i < plan.runs; ++i) {
        const std::uint64_t run = plan.picked.empty() ? plan.first + i : plan.picked[i];
        std::vector<std::uint64_t> tallies(batch.player().Tiers());
        const GameRunResult alone = batch.player().PlayPlain(RunSeed(plan.seed, run), plan.max_draws, tallies);
        ExpectSameRun(batch, i, alone, tallies, "run " + std::to_string(i));
        draws += alone.draws;
        jackpots += alone.end == RunEnd::kJackpot;
      }
      EXPECT_EQ(batch.DrawsPlayed(), draws);
      EXPECT_EQ(batch.RunsDone(), plan.runs);
      if (c.max_draws == 0) {
        EXPECT_EQ(jackpots, plan.runs);
      }
    }
  }
}

// Stopped under way, each run is what it was when the stop came: played
// plainly for as many draws, or ended before it, or never begun.
TEST(GameLanesTest, ABatchStoppedUnderWayLeavesEachRunAsItStood) {
  for (const Road& road : Roads()) {
    SCOPED_TRACE(road.name);
    UsingWeekWay in_use(road.way);
    GameBatchPlan plan;
    plan.game = *FindBuiltinLottery("euromillions");
    plan.tickets = TicketPlan{5, {}};
    plan.seed = 5;
    plan.runs = 300;
    plan.max_draws = 2'000'000;
    plan.jobs = 2;
    plan.plain_lanes = road.plain_lanes;
    GameBatch batch(plan);
    while (batch.DrawsPlayed() < 1'000'000 / kScale) batch.WaitUntilDone(std::chrono::milliseconds(2));
    batch.Stop();
    batch.Join();
    std::uint64_t stopped = 0, begun = 0;
    std::vector<std::uint64_t> tallies(batch.player().Tiers());
    for (std::uint64_t i = 0; i < plan.runs; ++i) {
      const GameRunResult& r = batch.Result(i);
      if (r.end == RunEnd::kNone) continue;
      ++begun;
      const std::uint64_t seed = RunSeed(plan.seed, i);
      if (r.end == RunEnd::kStopped) {
        ++stopped;
        GameRunResult alone = batch.player().PlayPlain(seed, r.draws, tallies);
        EXPECT_EQ(alone.end, RunEnd::kYearsUp) << "run " << i;
        alone.end = RunEnd::kStopped;
        ExpectSameRun(batch, i, alone, tallies, "stopped run " + std::to_string(i));
      } else {
        const GameRunResult alone = batch.player().PlayPlain(seed, plan.max_draws, tallies);
        ExpectSameRun(batch, i, alone, tallies, "run " + std::to_string(i));
      }
    }
    EXPECT_GE(stopped, 1u);
    EXPECT_LT(begun, plan.runs);
  }
}

// The table above plays in the vector forms wherever this processor has
// them: on a way of eight lanes every built-in game, whatever its tickets,
// in lanes; on four lanes many tickets (more for a game of two byte
// counters), or few in a game without a bonus drum; else one run at a time.
TEST(GameLanesTest, EveryBuiltInGameIsPlayedInLanesWhereTheyWin) {
  for (const WeekWay* way : WeekWaysHere()) {
    UsingWeekWay in_use(way);
    for (const Lottery& game : BuiltinLotteries())
      for (const unsigned tickets : {1u, 5u, 6u, 32u, 33u, 48u, 49u, kMaxTicketsPerDraw}) {
        SCOPED_TRACE(std::string(way->name) + ", " + game.name + ", " + std::to_string(tickets) + " tickets");
        const bool many = tickets > (game.prizes.size() <= 8 ? 32u : 48u);
        const bool few = tickets <= 5 && game.drums.bonus != BonusKind::kDrum;
        const bool between = !many && !few;
        const unsigned width = way->lanes == 8 || (way->lanes == 4 && !between) ? way->lanes : 1;
        EXPECT_EQ(GameLanesWidth(game, tickets), width);
      }
  }
}

}  // namespace
}  // namespace kelbo
