#include "runs/game_run.h"

#include <algorithm>

#include "toolkit/core/random_generator.h"

namespace kelbo {

namespace {

// Draws between two looks at the stop flag.
constexpr std::uint64_t kDrawStretch = 1 << 14;

constexpr std::size_t OutcomeSlot(Outcome o) { return o.main * (kMaxBonusDrawn + 1) + o.bonus; }

}  // namespace

GamePlayer::GamePlayer(const Lottery& game, const TicketPlan& tickets) : game_(game), tickets_(tickets) {
  tier_of_.fill(-1);
  const Outcome top = TopOutcome(game_.drums);
  for (std::size_t i = 0; i < game_.prizes.size(); ++i) {
    tier_of_[OutcomeSlot(game_.prizes[i].outcome)] = static_cast<std::int8_t>(i);
    if (game_.prizes[i].outcome == top) jackpot_tier_ = static_cast<int>(i);
  }
}

std::vector<GameTicket> GamePlayer::RunTickets(std::uint64_t seed) const {
  Xoshiro256 gen;
  gen.Seed(seed);
  return RunTicketsFrom(game_.drums, tickets_, gen);
}

GameRunResult GamePlayer::Play(std::uint64_t seed, std::uint64_t max_draws, std::span<std::uint64_t> tallies,
                               const std::atomic<bool>* stop, std::atomic<std::uint64_t>* draws) const {
  Xoshiro256 gen;
  gen.Seed(seed);
  const Drums& d = game_.drums;
  const std::vector<GameTicket> tickets = RunTicketsFrom(d, tickets_, gen);
  GameRunResult r;
  r.jackpot_tickets = static_cast<std::uint16_t>(DistinctTickets(tickets));
  std::fill(tallies.begin(), tallies.end(), 0);
  const std::uint64_t limit = max_draws != 0 ? max_draws : UINT64_MAX;
  std::uint64_t played = 0;
  for (;;) {
    const std::uint64_t stretch = std::min(limit - played, kDrawStretch);
    std::uint64_t k = 0;
    while (k < stretch) {
      const GameDrawing w = DrawGame(d, gen);
      ++k;
      for (std::size_t t = 0; t < tickets.size(); ++t) {
        const int tier = tier_of_[OutcomeSlot(Match(d, tickets[t], w))];
        if (tier < 0) continue;
        ++tallies[static_cast<std::size_t>(tier)];
        if (tier == jackpot_tier_ && r.winning_ticket == 0) {
          r.winning_ticket = static_cast<std::uint16_t>(t + 1);
          r.jackpot_low = static_cast<std::uint64_t>(w.main);
          r.jackpot_high = static_cast<std::uint64_t>(w.main >> 64);
          r.jackpot_bonus = w.bonus;
          r.jackpot_ball = w.ball;
        }
      }
      if (r.winning_ticket != 0) [[unlikely]]
        break;
    }
    played += k;
    if (draws) draws->fetch_add(k, std::memory_order_relaxed);
    if (r.winning_ticket != 0) {
      r.end = RunEnd::kJackpot;
      break;
    }
    if (played == limit) {
      r.end = RunEnd::kYearsUp;
      break;
    }
    if (stop && stop->load(std::memory_order_relaxed)) {
      r.end = RunEnd::kStopped;
      break;
    }
  }
  r.draws = played;
  return r;
}

GameBatch::GameBatch(const GameBatchPlan& plan)
    : plan_(plan),
      player_(plan.game, plan.tickets),
      tiers_(plan.game.prizes.size()),
      results_(plan.runs),
      tallies_(plan.runs * plan.game.prizes.size()),
      done_(new std::atomic<std::uint8_t>[plan.runs]()),
      counts_(new JobCounts[std::max(1u, plan.jobs)]) {
  const std::uint64_t jobs = std::clamp<std::uint64_t>(plan.jobs, 1, std::max<std::uint64_t>(plan.runs, 1));
  plan_.jobs = static_cast<unsigned>(jobs);
  block_ = std::clamp<std::uint64_t>(plan.runs / (jobs * 256), 1, 64);
  jobs_left_ = plan_.jobs;
  threads_.reserve(plan_.jobs);
  try {
    for (unsigned j = 0; j < plan_.jobs; ++j) threads_.emplace_back([this, j] { Job(j); });
  } catch (...) {
    Stop();
    Join();
    throw;
  }
}

GameBatch::~GameBatch() {
  Stop();
  Join();
}

void GameBatch::Stop() { stop_.store(true, std::memory_order_relaxed); }

bool GameBatch::WaitUntilDone(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return jobs_left_ == 0; });
}

void GameBatch::Join() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

std::uint64_t GameBatch::DrawsPlayed() const {
  std::uint64_t w = 0;
  for (unsigned j = 0; j < plan_.jobs; ++j) w += counts_[j].draws.load(std::memory_order_relaxed);
  return w;
}

std::uint64_t GameBatch::RunsDone() const {
  std::uint64_t r = 0;
  for (unsigned j = 0; j < plan_.jobs; ++j) r += counts_[j].runs.load(std::memory_order_relaxed);
  return r;
}

void GameBatch::Job(unsigned job) {
  JobCounts& counts = counts_[job];
  while (!stop_.load(std::memory_order_relaxed)) {
    const std::uint64_t from = next_.fetch_add(block_, std::memory_order_relaxed);
    if (from >= plan_.runs) break;
    const std::uint64_t to = std::min(plan_.runs, from + block_);
    for (std::uint64_t i = from; i < to; ++i) {
      if (stop_.load(std::memory_order_relaxed)) break;
      const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
      const std::span<std::uint64_t> tallies(tallies_.data() + i * tiers_, tiers_);
      results_[i] = player_.Play(RunSeed(plan_.seed, run), plan_.max_draws, tallies, &stop_, &counts.draws);
      done_[i].store(1, std::memory_order_release);
      counts.runs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (--jobs_left_ == 0) ended_.notify_all();
}

}  // namespace kelbo
