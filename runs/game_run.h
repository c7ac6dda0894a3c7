// Runs of any game (game/lottery.h): each run its own generator, its tickets
// (the typed ones and random ones drawn per run), draw after draw until a
// ticket wins the jackpot or the draws allowed are played; and the pool that
// plays a batch of them. The default game under its default tickets is
// played by runs/batch.h; this is every other batch.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "game/any_drawing.h"
#include "runs/pool.h"
#include "game/lottery.h"
#include "runs/batch.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

// What one run of a game leaves, beside its tallies (GameBatch::Tallies):
// 40 bytes.
struct GameRunResult {
  std::uint64_t draws = 0;
  // The jackpot draw's numbers (all 0 when the run ended otherwise): the main
  // mask's low and high words, the bonus drum's mask or the bonus ball.
  std::uint64_t jackpot_low = 0;
  std::uint64_t jackpot_high = 0;
  BonusMask jackpot_bonus = 0;
  std::uint8_t jackpot_ball = 0;
  RunEnd end = RunEnd::kNone;
  // The different tickets of the run (DistinctTickets).
  std::uint16_t jackpot_tickets = 0;
  // The first of the run's tickets (from 1, in RunTickets' order) that won
  // the jackpot, or 0.
  std::uint16_t winning_ticket = 0;

  GameDrawing JackpotDrawing() const {
    return {static_cast<MainMask>(jackpot_high) << 64 | jackpot_low, jackpot_bonus, jackpot_ball};
  }
};

// The tiers a run tallies, in this order: the game's prize rows as its table
// lists them (game.prizes); tally i counts the tickets a draw whose outcome
// is row i's. Money won is then the tallies times the rows' prizes, money
// spent draws × tickets × price, both exact in smallest units.
inline std::size_t TierCount(const Lottery& game) { return game.prizes.size(); }

// A run under way: what Play plays, begun by GamePlayer::Begin and played
// on by GamePlayer::Finish; in between, vector lanes may play it
// (runs/game_lanes.h).
struct GameRunInPlay {
  std::vector<GameTicket> tickets;  // RunTickets' order
  Xoshiro256 gen;
  std::uint64_t played = 0;           // draws
  std::vector<std::uint64_t> tallies;  // one per prize row
  std::uint16_t jackpot_tickets = 0;   // DistinctTickets
  // The draw of its jackpot, once it has drawn one.
  bool jackpot = false;
  GameDrawing drawing;
};

// A game and its tickets made ready for play: tables built once for every run.
class GamePlayer {
 public:
  GamePlayer(const Lottery& game, const TicketPlan& tickets);
  const Lottery& game() const { return game_; }
  const TicketPlan& tickets() const { return tickets_; }
  std::size_t Tiers() const { return game_.prizes.size(); }

  // The tickets of the run of this seed: the typed ones, then the random
  // ones, the first thing the run draws.
  std::vector<GameTicket> RunTickets(std::uint64_t seed) const;

  // One run under this seed: its random tickets, then draw after draw until
  // a jackpot, or until max_draws when that is not 0. tallies (Tiers() of
  // them) are set to the run's. Between stretches of draws it adds what it
  // played to *draws and stops early (RunEnd::kStopped) once *stop is set.
  GameRunResult Play(std::uint64_t seed, std::uint64_t max_draws, std::span<std::uint64_t> tallies,
                     const std::atomic<bool>* stop = nullptr, std::atomic<std::uint64_t>* draws = nullptr) const;
  // The same run drawn plainly, one DrawGame and every ticket's Match a draw:
  // what Play, which is made fast for each shape of game, must give.
  GameRunResult PlayPlain(std::uint64_t seed, std::uint64_t max_draws, std::span<std::uint64_t> tallies,
                          const std::atomic<bool>* stop = nullptr,
                          std::atomic<std::uint64_t>* draws = nullptr) const;

  // Play in two: the run of this seed as it starts (its random tickets
  // drawn), and the rest of a run under way, as Play plays it, its tallies
  // kept in run.tallies.
  GameRunInPlay Begin(std::uint64_t seed) const;
  GameRunResult Finish(GameRunInPlay& run, std::uint64_t max_draws, const std::atomic<bool>* stop = nullptr,
                       std::atomic<std::uint64_t>* draws = nullptr) const;
  // What a run leaves that has ended so.
  GameRunResult ResultOf(const GameRunInPlay& run, RunEnd end) const;

 private:
  // The rest of a run drawn plainly, as PlayPlain draws it.
  GameRunResult FinishPlain(GameRunInPlay& run, std::uint64_t max_draws, const std::atomic<bool>* stop,
                            std::atomic<std::uint64_t>* draws) const;

  Lottery game_;
  TicketPlan tickets_;
  // The prize row of each outcome (main * 3 + bonus), or -1 for none.
  std::array<std::int8_t, (kMaxMainDrawn + 1) * (kMaxBonusDrawn + 1)> tier_of_{};
  int jackpot_tier_ = -1;
  // The jackpot's outcome as the byte main * 3 + bonus that Play makes of one.
  unsigned top_byte_ = 0;
};

struct GameBatchPlan {
  Lottery game;
  TicketPlan tickets;
  std::uint64_t seed = 0;
  std::uint64_t first = 0;  // the index of the first run
  std::uint64_t runs = 0;
  std::uint64_t max_draws = 0;  // 0: every run to its jackpot
  unsigned jobs = 1;
  // When not empty, the runs played instead of first onward (as BatchPlan's).
  std::vector<std::uint64_t> picked;
  // 0: the runs in the lanes of the way in use where they fit the game
  // (GameLanesWidth), or one by one. Else this many lanes a job, stepped one
  // lane after another: the road the lanes are held to (as BatchPlan's).
  unsigned plain_lanes = 0;
};

// The runs of a game's plan on its jobs, started at construction; run i of
// the batch gets the seed RunSeed(seed, first + i) as the default game's
// runs do. Results are kept by run index: a batch does not depend on its jobs.
class GameBatch {
 public:
  explicit GameBatch(const GameBatchPlan& plan);
  ~GameBatch();
  GameBatch(const GameBatch&) = delete;
  GameBatch& operator=(const GameBatch&) = delete;

  void Stop() { pool_.Stop(); }
  bool WaitUntilDone(std::chrono::milliseconds timeout) { return pool_.WaitUntilDone(timeout); }
  void Join() { pool_.Join(); }

  const GameBatchPlan& plan() const { return plan_; }
  const GamePlayer& player() const { return player_; }
  std::uint64_t DrawsPlayed() const { return pool_.Played(); }
  std::uint64_t RunsDone() const { return pool_.RunsDone(); }
  bool Done(std::uint64_t i) const { return pool_.Done(i); }
  const GameRunResult& Result(std::uint64_t i) const { return results_[i]; }
  // Run i's tallies, one per prize row.
  std::span<const std::uint64_t> Tallies(std::uint64_t i) const {
    return {tallies_.data() + i * tiers_, tiers_};
  }
  const std::vector<GameRunResult>& Results() const { return results_; }

 private:
  // What each job plays: its runs one by one, or in lanes.
  RunPool::PlayJob PlayJobs();

  GameBatchPlan plan_;
  GamePlayer player_;
  std::size_t tiers_ = 0;
  std::vector<GameRunResult> results_;
  std::vector<std::uint64_t> tallies_;
  std::unique_ptr<HandedOver<GameRunInPlay>> handed_;
  // Last: its jobs start once what they write exists, and end first.
  RunPool pool_;
};

}  // namespace kelbo
