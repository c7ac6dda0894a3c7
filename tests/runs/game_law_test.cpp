// Every built-in game and a game read from a file, each in a seeded batch
// held to its exact law: each prize row's tally beside its expected count,
// and the waits to the jackpot beside the geometric law, censored at a cap
// of draws where a jackpot costs too much to wait for in every run.
#include "runs/game_run.h"

#include "gamefile/game_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kelbo {
namespace {

struct LawCase {
  const char* game;   // a built-in name, or a file under the fixtures
  unsigned tickets;   // random ones, a run
  std::uint64_t runs;
  std::uint64_t cap;  // draws a run may play; 0: to its jackpot
  // Whether the waits are held to their law: not where the few jackpots
  // that fit in a short test make too weak a check to be worth its time.
  bool waits;
};

Lottery GameNamed(const std::string& name) {
  if (const Lottery* g = FindBuiltinLottery(name)) return *g;
  GameRead read = ReadGameFile(std::string(KELBO_RUNS_FIXTURES) + "/" + name);
  if (!read.game) ADD_FAILURE() << read.problem;
  return read.game.value_or(Lottery{});
}

// A correct program fails anywhere below with a chance under one in a
// million: the alpha is split evenly over every check of every game (each
// row's tally two-sided, one spread of waits a game).
constexpr double kAlpha = 1e-6;
constexpr double kChecks = 64;  // at least the rows of all the games, and their waits

// How far a tally may stray from its mean: Bernstein's bound for a sum whose
// variance is its mean (every ticket's outcome in a draw is one of the
// random tickets' own, independent of the other tickets' once averaged over
// them), at one tail's share of the alpha.
double TallyBound(double mean) {
  const double l = std::log(2 * kChecks / kAlpha);
  return l / 3 + std::sqrt(l * l / 9 + 2 * mean * l);
}

TEST(GameLawTest, EveryGameAgreesWithItsExactLaw) {
  // Many tickets make a jackpot cheap enough to see tens of them; the big
  // games stop their runs at a cap and hold the runs that won within it to
  // the law conditioned on winning within it.
#if defined(KELBO_SANITIZED)
  constexpr std::uint64_t kScale = 10;
#else
  constexpr std::uint64_t kScale = 1;
#endif
  const LawCase cases[] = {
      {"kelbo", 1000, 100, 0, true},
      {"powerball", 1000, 25, 20'000, false},
      {"uk-lotto", 1000, 150, 10'000, true},
      {"euromillions", 1000, 25, 20'000, false},
      {"seventy.toml", 3, 3000, 0, true},
  };
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.game);
    GameBatchPlan plan;
    plan.game = GameNamed(c.game);
    ASSERT_FALSE(CheckLottery(plan.game).has_value());
    plan.tickets = TicketPlan{c.tickets, {}};
    plan.seed = 4096;
    plan.runs = std::max<std::uint64_t>(c.runs / kScale, 20);
    plan.max_draws = c.cap;
    plan.jobs = UsableCores();
    GameBatch batch(plan);
    batch.Join();

    const Drums& d = plan.game.drums;
    const double drawings = static_cast<double>(Drawings(d));
    const Outcome top = TopOutcome(d);
    const double top_ways = static_cast<double>(OutcomeWays(d, top.main, top.bonus));
    // A run's chance of the jackpot a draw: its different tickets' share.
    std::vector<double> p_of_run;
    std::vector<std::uint64_t> waits;  // of the runs that won
    double draws = 0;
    std::vector<double> tallies(batch.player().Tiers());
    for (std::uint64_t i = 0; i < plan.runs; ++i) {
      const GameRunResult& r = batch.Result(i);
      if (c.cap == 0) {
        ASSERT_EQ(r.end, RunEnd::kJackpot) << i;
      }
      if (r.end == RunEnd::kJackpot) {
        ASSERT_LE(r.draws, c.cap == 0 ? r.draws : c.cap) << i;
        waits.push_back(r.draws);
      } else {
        ASSERT_EQ(r.end, RunEnd::kYearsUp) << i;
        ASSERT_EQ(r.draws, c.cap) << i;
      }
      ASSERT_GE(r.jackpot_tickets, 1u) << i;
      ASSERT_LE(r.jackpot_tickets, c.tickets) << i;
      p_of_run.push_back(r.jackpot_tickets * top_ways / drawings);
      draws += static_cast<double>(r.draws);
      for (std::size_t t = 0; t < tallies.size(); ++t) tallies[t] += static_cast<double>(batch.Tallies(i)[t]);
    }
    const double jackpots = static_cast<double>(waits.size());

    // The tallies of every row but the jackpot's. A jackpot draw's other
    // tickets are as random as ever; only the winning one is not, which
    // each jackpot may take from a row.
    const std::vector<PrizeRow>& rows = plan.game.prizes;
    ASSERT_EQ(rows[0].prize.kind, PrizeKind::kJackpot);
    EXPECT_GE(tallies[0], jackpots);
    for (std::size_t t = 1; t < rows.size(); ++t) {
      const double mean =
          draws * c.tickets * static_cast<double>(OutcomeWays(d, rows[t].outcome.main, rows[t].outcome.bonus)) / drawings;
      EXPECT_NEAR(tallies[t], mean, TallyBound(mean) + jackpots) << OutcomeText(d, rows[t].outcome);
    }

    // The waits: a mixture over the runs' chances, each geometric; under a
    // cap, conditioned on a wait within it (F(w) / F(cap)).
    if (!c.waits) continue;
#if !defined(KELBO_SANITIZED)
    ASSERT_FALSE(waits.empty());
#endif
    if (waits.empty()) continue;  // too few runs under the sanitizers to expect one
    std::sort(waits.begin(), waits.end());
    const auto mass = [&](double w) {
      double f = 0;
      for (const double p : p_of_run) f += -std::expm1(w * std::log1p(-p));
      return f;
    };
    const double whole = c.cap == 0 ? static_cast<double>(plan.runs) : mass(static_cast<double>(c.cap));
    // Under a cap the law of a wait within it barely depends on the chance
    // (nearly even over the cap when the chance is small): how many runs won
    // within it does, a sum of independent trials.
    if (c.cap != 0) {
      EXPECT_NEAR(jackpots, whole, TallyBound(whole)) << "runs that won within the cap";
    }
    const double n = jackpots;
    // Dvoretzky-Kiefer-Wolfowitz, on both sides of each step.
    const double e = std::sqrt(std::log(2 * kChecks / kAlpha) / (2 * n));
    for (std::size_t i = 0; i < waits.size(); ++i) {
      const double w = static_cast<double>(waits[i]);
      const double f = mass(w) / whole;
      const double before = mass(w - 1) / whole;
      EXPECT_LE(static_cast<double>(i + 1) / n - f, e) << "at " << w;
      EXPECT_LE(before - static_cast<double>(i) / n, e) << "at " << w;
    }
  }
}

}  // namespace
}  // namespace kelbo
