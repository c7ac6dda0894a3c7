#include "runs/game_run.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "game/weeks.h"
#include "runs/game_lanes.h"
#include "runs/lanes.h"
#include "toolkit/core/random_generator.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelbo {

static_assert(sizeof(GameRunResult) == 40, "a batch of millions of runs must fit");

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
  top_byte_ = top.main * 3 + top.bonus;
}

std::vector<GameTicket> GamePlayer::RunTickets(std::uint64_t seed) const {
  Xoshiro256 gen;
  gen.Seed(seed);
  return RunTicketsFrom(game_.drums, tickets_, gen);
}

GameRunInPlay GamePlayer::Begin(std::uint64_t seed) const {
  GameRunInPlay run;
  run.gen.Seed(seed);
  run.tickets = RunTicketsFrom(game_.drums, tickets_, run.gen);
  run.jackpot_tickets = static_cast<std::uint16_t>(DistinctTickets(run.tickets));
  run.tallies.assign(Tiers(), 0);
  return run;
}

GameRunResult GamePlayer::ResultOf(const GameRunInPlay& run, RunEnd end) const {
  GameRunResult r;
  r.draws = run.played;
  r.end = end;
  r.jackpot_tickets = run.jackpot_tickets;
  if (end == RunEnd::kJackpot) {
    const GameDrawing& w = run.drawing;
    r.jackpot_low = static_cast<std::uint64_t>(w.main);
    r.jackpot_high = static_cast<std::uint64_t>(w.main >> 64);
    r.jackpot_bonus = w.bonus;
    r.jackpot_ball = w.ball;
    const Outcome top = TopOutcome(game_.drums);
    for (std::size_t t = 0; t < run.tickets.size() && r.winning_ticket == 0; ++t)
      if (Match(game_.drums, run.tickets[t], w) == top) r.winning_ticket = static_cast<std::uint16_t>(t + 1);
  }
  return r;
}

GameRunResult GamePlayer::PlayPlain(std::uint64_t seed, std::uint64_t max_draws, std::span<std::uint64_t> tallies,
                                    const std::atomic<bool>* stop, std::atomic<std::uint64_t>* draws) const {
  GameRunInPlay run = Begin(seed);
  const GameRunResult r = FinishPlain(run, max_draws, stop, draws);
  std::copy(run.tallies.begin(), run.tallies.end(), tallies.begin());
  return r;
}

GameRunResult GamePlayer::FinishPlain(GameRunInPlay& run, std::uint64_t max_draws, const std::atomic<bool>* stop,
                                      std::atomic<std::uint64_t>* draws) const {
  const Drums& d = game_.drums;
  const std::vector<GameTicket>& tickets = run.tickets;
  const std::uint64_t limit = max_draws != 0 ? max_draws : UINT64_MAX;
  for (;;) {
    const std::uint64_t stretch = std::min(limit - run.played, kDrawStretch);
    std::uint64_t k = 0;
    while (k < stretch) {
      const GameDrawing w = DrawGame(d, run.gen);
      ++k;
      for (std::size_t t = 0; t < tickets.size(); ++t) {
        const int tier = tier_of_[OutcomeSlot(Match(d, tickets[t], w))];
        if (tier < 0) continue;
        ++run.tallies[static_cast<std::size_t>(tier)];
        if (tier == jackpot_tier_ && !run.jackpot) {
          run.jackpot = true;
          run.drawing = w;
        }
      }
      if (run.jackpot) [[unlikely]]
        break;
    }
    run.played += k;
    if (draws) draws->fetch_add(k, std::memory_order_relaxed);
    if (run.jackpot) return ResultOf(run, RunEnd::kJackpot);
    const RunEnd end = EndAfterStretch(run.played, limit, stop);
    if (end != RunEnd::kNone) return ResultOf(run, end);
  }
}


namespace game_run_detail {

// What the fast draws of a run read and keep: the cut's radices and zones,
// each ticket's numbers as lanes, the count of each ticket's outcomes.
struct Engine {
  std::array<std::uint64_t, kMaxMainDrawn + kMaxBonusDrawn> radix{};
  std::array<std::uint64_t, 6> zone{};  // of each group: 0 for a half that carries none
  // Byte t % 8 of main[t / 8 * kMainStride + b] is 1 when ticket t holds
  // main number b; the same of bonus[] for the bonus drum's numbers.
  const std::uint64_t* main = nullptr;
  const std::uint64_t* bonus = nullptr;
  unsigned words = 1;
  unsigned last_lanes = 0;  // the tickets of the last word
  std::uint64_t all_main = 0;  // bits 1..n, for a drum of at most 63
  // counts[(t / 2) * 1024 + a + 32 * b]: the draws in which tickets t and
  // t + 1 (t even) had the outcome bytes a and b; a ticket's outcomes are
  // the sums over the other's. A pair a count: half the stores of one a
  // ticket, in a table that stays in the first-level cache.
  std::uint32_t* counts = nullptr;
  std::uint64_t top = 0;  // the jackpot's byte in every lane
  // Set by the draw of a jackpot.
  bool jackpot_drawn = false;
  GameDrawing jackpot;
};

constexpr unsigned kMainStride = kMaxMainNumbers + 1;
constexpr unsigned kBonusStride = kMaxBonusNumbers + 1;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

// Indices kFrom..kTo-1 cut from the half x; what is left of it.
template <unsigned kFrom, unsigned kTo>
[[gnu::always_inline]] inline std::uint64_t CutGroup(std::uint64_t x, const std::uint64_t* radix, std::uint32_t* index) {
#pragma GCC unroll 3
  for (unsigned i = kFrom; i < kTo; ++i) {
    x *= radix[i];
    index[i] = static_cast<std::uint32_t>(x >> 32);
    x &= kLow32;
  }
  return x;
}

// Word kWord of a draw of kCount radices: taken again until its halves lie
// outside their zones, as DrawGame takes it.
template <unsigned kCount, unsigned kWord>
[[gnu::always_inline]] inline void CutWord(Xoshiro256& gen, const std::uint64_t* radix, const std::uint64_t* zone,
                                           std::uint32_t* index) {
  constexpr unsigned kLowFrom = 6 * kWord;
  constexpr unsigned kLowTo = kLowFrom + 3 < kCount ? kLowFrom + 3 : kCount;
  constexpr unsigned kHighTo = kLowTo + 3 < kCount ? kLowTo + 3 : kCount;
  for (;;) {
    const std::uint64_t word = gen.Next();
    const std::uint64_t low = CutGroup<kLowFrom, kLowTo>(word & kLow32, radix, index);
    if constexpr (kLowTo == kHighTo) {
      if (low >= zone[2 * kWord]) [[likely]]
        return;
    } else {
      const std::uint64_t high = CutGroup<kLowTo, kHighTo>(word >> 32, radix, index);
      if ((low >= zone[2 * kWord]) & (high >= zone[2 * kWord + 1])) [[likely]]
        return;
    }
  }
}

// Index k placed as the k-th number left, with no mask and no branch: g[i]
// is how many numbers not yet drawn lie below the i-th number drawn. The
// k-th number left is k + 1 plus the numbers drawn below it, and a number
// drawn lies below it exactly when its g is at most k; once it is drawn,
// every g above k loses one and its own is k (game/drawing.h's
// PortablePlace, a lane at a time). It holds for any drum, past 64 too.
template <unsigned kBefore>
[[gnu::always_inline]] inline unsigned Place(std::uint32_t* g, std::uint32_t k) {
  unsigned n = k + 1;
#pragma GCC unroll 8
  for (unsigned i = 0; i < kBefore; ++i) {
    n += g[i] <= k;
    g[i] -= g[i] > k;
  }
  g[kBefore] = k;
  return n;
}

#if defined(__x86_64__)
// Only inlined into code compiled for BMI2 (DrawsPdep).
[[gnu::target("bmi,bmi2")]] inline std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask) {
  return _pdep_u64(bits, mask);
}
[[gnu::target("bmi,bmi2")]] inline std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask) {
  return _pext_u64(bits, mask);
}
#endif

// Up to n draws of a game of shape (kMain, kBonus, kBonusDrawn), at most
// 2^32 - 1, ending after a jackpot's draw; the draws played. Every draw cuts
// its indices as DrawGame does and places them as the i-th number left; the
// tickets' main matches are the sums of their lanes over the numbers drawn,
// the bonus matches the same over the bonus numbers (or the lanes of the
// bonus ball), so each byte of v = 3·main + bonus is its ticket's outcome,
// one to one (bonus matches are below 3), below 24: no lane carries into the
// next. Each ticket's byte is counted with no branch (a draw with a prize is
// too common to be guessed); a lane equal to the jackpot's, the top byte
// any lane can have, ends the draws.
template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn, bool kPdep, bool kOneWord>
inline std::uint64_t DrawsOn(Engine& e, Xoshiro256& gen_in, std::uint64_t n) {
  constexpr unsigned kExtra = kBonus == BonusKind::kDrum ? kBonusDrawn : kBonus == BonusKind::kFromMain ? 1 : 0;
  constexpr unsigned kCount = kMain + kExtra;
  constexpr unsigned kWords = ((kCount + 2) / 3 + 1) / 2;
  Xoshiro256 gen = gen_in;
  // Held here, where the counts' stores cannot reach them.
  // Up to eight tickets, the common case, in one word known here.
  const unsigned words = kOneWord ? 1 : e.words, last_lanes = e.last_lanes;
  std::uint32_t* const counts = e.counts;
  const std::array<std::uint64_t, kMaxMainDrawn + kMaxBonusDrawn> radix = e.radix;
  const std::array<std::uint64_t, 6> zone = e.zone;
  const std::uint64_t top = e.top, all_main = e.all_main, lift = kHighBits - top;
  const std::uint64_t* const main_of = e.main;
  const std::uint64_t* const bonus_of = e.bonus;
  std::uint64_t k = 0;
  while (k < n) {
    std::uint32_t index[kCount];
    [&]<std::size_t... w>(std::index_sequence<w...>) {
      (CutWord<kCount, static_cast<unsigned>(w)>(gen, radix.data(), zone.data(), index), ...);
    }(std::make_index_sequence<kWords>{});
    std::uint32_t g[kMain + 1];
    unsigned number[kMain + 1];
    std::uint64_t left = all_main;
    if constexpr (kPdep) {
#if defined(__x86_64__)
#pragma GCC unroll 8
      for (unsigned i = 0; i < kMain; ++i) {
        const std::uint64_t bit = Deposit(std::uint64_t{1} << index[i], left);
        left ^= bit;
        number[i] = static_cast<unsigned>(std::countr_zero(bit));
      }
#endif
    } else {
      [&]<std::size_t... i>(std::index_sequence<i...>) {
        ((number[i] = Place<static_cast<unsigned>(i)>(g, index[i])), ...);
      }(std::make_index_sequence<kMain>{});
    }
    unsigned bonus[kBonusDrawn + 1] = {};
    std::uint32_t bonus_g[kBonusDrawn + 1];
    if constexpr (kBonus == BonusKind::kFromMain) {
      if constexpr (kPdep) {
#if defined(__x86_64__)
        number[kMain] = static_cast<unsigned>(std::countr_zero(Deposit(std::uint64_t{1} << index[kMain], left)));
#endif
      } else {
        number[kMain] = Place<kMain>(g, index[kMain]);
      }
    }
    if constexpr (kBonus == BonusKind::kDrum) {
      [&]<std::size_t... i>(std::index_sequence<i...>) {
        ((bonus[i] = Place<static_cast<unsigned>(i)>(bonus_g, index[kMain + i])), ...);
      }(std::make_index_sequence<kBonusDrawn>{});
    }
    ++k;
    std::uint64_t jackpot = 0;
    for (unsigned w = 0; w < words; ++w) {
      std::uint64_t main = 0, extra = 0;
      const std::uint64_t* const main_lanes = main_of + w * kMainStride;
#pragma GCC unroll 8
      for (unsigned i = 0; i < kMain; ++i) main += main_lanes[number[i]];
      if constexpr (kBonus == BonusKind::kFromMain) extra = main_lanes[number[kMain]];
      if constexpr (kBonus == BonusKind::kDrum) {
#pragma GCC unroll 2
        for (unsigned i = 0; i < kBonusDrawn; ++i) extra += bonus_of[w * kBonusStride + bonus[i]];
      }
      const std::uint64_t v = main * 3 + extra;
      std::uint32_t* const pair_counts = counts + w * 4 * 1024;
      const unsigned pairs = w + 1 < words ? 4 : (last_lanes + 1) / 2;
      // A pair's slot a + 32 b is the low five bits of its two bytes side
      // by side: with pext, the slots of all four pairs at once, ten bits
      // apart.
      std::uint64_t slots = 0;
      if constexpr (kPdep) {
#if defined(__x86_64__)
        slots = Extract(v, 0x1F1F1F1F1F1F1F1Fu);
#endif
      }
      const auto count_pair = [&](unsigned p) {
        if constexpr (kPdep) {
          ++pair_counts[p * 1024 + ((slots >> (10 * p)) & 0x3FF)];
        } else {
          const std::uint64_t two = v >> (16 * p);
          ++pair_counts[p * 1024 + (two & 0x1F) + ((two >> 3) & 0x3E0)];
        }
      };
      // The pairs of tickets there are (a table of a pair with none would
      // be stored every draw at one count, each draw waiting on the last).
      switch (pairs) {
        case 4: count_pair(3); [[fallthrough]];
        case 3: count_pair(2); [[fallthrough]];
        case 2: count_pair(1); [[fallthrough]];
        default: count_pair(0);
      }
      // No lane's byte is above the jackpot's, so a lane lifted by
      // 0x80 - top carries into its top bit exactly when it is the
      // jackpot's, and into no other lane.
      jackpot |= v + lift;
    }
    if ((jackpot & kHighBits) != 0) [[unlikely]] {
      e.jackpot_drawn = true;
      // With pdep the numbers drawn are the bits gone from left, so that
      // the numbers need not outlive their lanes' loads in every draw.
      MainMask drawn = 0;
      if constexpr (kPdep) {
        drawn = all_main ^ left;
      } else {
        for (unsigned i = 0; i < kMain; ++i) drawn |= MainMask{1} << number[i];
      }
      e.jackpot.main = drawn;
      if constexpr (kBonus == BonusKind::kFromMain) e.jackpot.ball = static_cast<std::uint8_t>(number[kMain]);
      if constexpr (kBonus == BonusKind::kDrum)
        for (unsigned i = 0; i < kBonusDrawn; ++i) e.jackpot.bonus |= BonusMask{1} << bonus[i];
      break;
    }
  }
  gen_in = gen;
  return k;
}

template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn>
[[gnu::flatten]] std::uint64_t Draws(Engine& e, Xoshiro256& gen, std::uint64_t n) {
  if (e.words == 1) return DrawsOn<kMain, kBonus, kBonusDrawn, false, true>(e, gen, n);
  return DrawsOn<kMain, kBonus, kBonusDrawn, false, false>(e, gen, n);
}

#if defined(__x86_64__)
// With pdep, for a main drum of at most 63 numbers: index i deposited into
// the i-th set bit of the mask of the numbers left, as game/drawing.h's
// PdepPlace does; only where the processor's way of playing weeks is pdep's
// (game/weeks.h: the processor's, or KELBO_WAY's), which runs there.
template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn>
[[gnu::target("bmi,bmi2"), gnu::flatten]] std::uint64_t DrawsPdep(Engine& e, Xoshiro256& gen, std::uint64_t n) {
  if (e.words == 1) return DrawsOn<kMain, kBonus, kBonusDrawn, true, true>(e, gen, n);
  return DrawsOn<kMain, kBonus, kBonusDrawn, true, false>(e, gen, n);
}
#endif

using DrawsFn = std::uint64_t (*)(Engine&, Xoshiro256&, std::uint64_t);

template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn>
DrawsFn DrawsFor(bool pdep) {
#if defined(__x86_64__)
  if (pdep) return &DrawsPdep<kMain, kBonus, kBonusDrawn>;
#else
  (void)pdep;
#endif
  return &Draws<kMain, kBonus, kBonusDrawn>;
}

template <unsigned kMain>
DrawsFn DrawsOfBonus(const Drums& d, bool pdep) {
  switch (d.bonus) {
    case BonusKind::kNone: return DrawsFor<kMain, BonusKind::kNone, 0>(pdep);
    case BonusKind::kFromMain: return DrawsFor<kMain, BonusKind::kFromMain, 0>(pdep);
    case BonusKind::kDrum:
      if (d.bonus_drawn == 1) return DrawsFor<kMain, BonusKind::kDrum, 1>(pdep);
      if (d.bonus_drawn == 2) return DrawsFor<kMain, BonusKind::kDrum, 2>(pdep);
      break;
  }
  return nullptr;
}

// The fast draws of a game's shape, or null for a shape they do not cover.
DrawsFn DrawsOf(const Drums& d) {
  const std::string_view way = WeekWayInUse().name;
  const bool pdep = d.main_numbers <= 63 && way.substr(0, 4) == "pdep";
  static_assert(kMaxMainDrawn == 7 && kMaxBonusDrawn == 2, "every shape has its draws");
  switch (d.main_drawn) {
    case 1: return DrawsOfBonus<1>(d, pdep);
    case 2: return DrawsOfBonus<2>(d, pdep);
    case 3: return DrawsOfBonus<3>(d, pdep);
    case 4: return DrawsOfBonus<4>(d, pdep);
    case 5: return DrawsOfBonus<5>(d, pdep);
    case 6: return DrawsOfBonus<6>(d, pdep);
    case 7: return DrawsOfBonus<7>(d, pdep);
    default: break;
  }
  return nullptr;
}

}  // namespace game_run_detail

GameRunResult GamePlayer::Play(std::uint64_t seed, std::uint64_t max_draws, std::span<std::uint64_t> tallies,
                               const std::atomic<bool>* stop, std::atomic<std::uint64_t>* draws) const {
  GameRunInPlay run = Begin(seed);
  const GameRunResult r = Finish(run, max_draws, stop, draws);
  std::copy(run.tallies.begin(), run.tallies.end(), tallies.begin());
  return r;
}

GameRunResult GamePlayer::Finish(GameRunInPlay& run, std::uint64_t max_draws, const std::atomic<bool>* stop,
                                 std::atomic<std::uint64_t>* draws) const {
  using namespace game_run_detail;
  const Drums& d = game_.drums;
  const DrawsFn play = DrawsOf(d);
  if (run.jackpot) return ResultOf(run, RunEnd::kJackpot);
  if (play == nullptr) return FinishPlain(run, max_draws, stop, draws);
  const std::vector<GameTicket>& tickets = run.tickets;
  std::vector<std::uint64_t>& tallies = run.tallies;

  Engine e;
  const DrawRadices radices = RadicesOf(d);
  for (unsigned i = 0; i < radices.count; ++i) e.radix[i] = radices.radix[i];
  for (unsigned g = 0; g < radices.Groups(); ++g) {
    std::uint64_t product = 1;
    for (unsigned i = 3 * g; i < std::min(radices.count, 3 * g + 3); ++i) product *= radices.radix[i];
    e.zone[g] = (std::uint64_t{1} << 32) % product;
  }
  const auto ticket_count = static_cast<unsigned>(tickets.size());
  e.words = std::max(1u, (ticket_count + 7) / 8);
  if (d.main_numbers <= 63) e.all_main = ((std::uint64_t{1} << d.main_numbers) - 1) << 1;
  e.last_lanes = ticket_count - 8 * (e.words - 1);
  std::vector<std::uint64_t> main_lanes(kMainStride * e.words), bonus_lanes(kBonusStride * e.words);
  for (unsigned t = 0; t < ticket_count; ++t) {
    const std::uint64_t lane = std::uint64_t{1} << (8 * (t % 8));
    for (unsigned b = 1; b <= d.main_numbers; ++b)
      if ((tickets[t].main >> b) & 1) main_lanes[t / 8 * kMainStride + b] += lane;
    for (unsigned b = 1; b <= d.bonus_numbers; ++b)
      if ((tickets[t].bonus >> b) & 1) bonus_lanes[t / 8 * kBonusStride + b] += lane;
  }
  e.main = main_lanes.data();
  e.bonus = bonus_lanes.data();
  std::vector<std::uint32_t> counts(std::size_t{e.words} * 4 * 1024);
  e.counts = counts.data();
  e.top = top_byte_ * 0x0101010101010101u;
  // The counts of a stretch into the tallies, by each row's byte.
  const auto tally = [&] {
    for (std::size_t i = 0; i < game_.prizes.size(); ++i) {
      const Outcome o = game_.prizes[i].outcome;
      const unsigned byte = o.main * 3 + o.bonus;
      for (unsigned t = 0; t < ticket_count; ++t) {
        const std::uint32_t* const pair = counts.data() + t / 2 * 1024;
        for (unsigned other = 0; other < 32; ++other) tallies[i] += t % 2 == 0 ? pair[byte + 32 * other] : pair[other + 32 * byte];
      }
    }
    std::fill(counts.begin(), counts.end(), 0);
  };

  const std::uint64_t limit = max_draws != 0 ? max_draws : UINT64_MAX;
  for (;;) {
    const std::uint64_t k = play(e, run.gen, std::min(limit - run.played, kDrawStretch));
    tally();
    run.played += k;
    if (draws) draws->fetch_add(k, std::memory_order_relaxed);
    if (e.jackpot_drawn) {
      run.jackpot = true;
      run.drawing = e.jackpot;
      return ResultOf(run, RunEnd::kJackpot);
    }
    const RunEnd end = EndAfterStretch(run.played, limit, stop);
    if (end != RunEnd::kNone) return ResultOf(run, end);
  }
}

GameBatch::GameBatch(const GameBatchPlan& plan)
    : plan_([&] {
        GameBatchPlan p = plan;
        p.jobs = PoolJobs(plan.runs, plan.jobs);
        return p;
      }()),
      player_(plan.game, plan.tickets),
      tiers_(plan.game.prizes.size()),
      results_(plan.runs),
      tallies_(plan.runs * plan.game.prizes.size()),
      pool_(plan_.runs, plan_.jobs, PlayJobs()) {}

namespace {

// A game's batch's side of its runs in lanes.
class GameBatchRuns {
 public:
  GameBatchRuns(const GameBatchPlan& plan, const GamePlayer& player, std::vector<GameRunResult>& results,
                std::vector<std::uint64_t>& tallies)
      : plan_(plan), player_(player), results_(results), tallies_(tallies) {}
  GameRunInPlay Begin(std::uint64_t i) const {
    const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
    return player_.Begin(RunSeed(plan_.seed, run));
  }
  std::uint64_t Limit() const { return plan_.max_draws != 0 ? plan_.max_draws : UINT64_MAX; }
  void End(std::uint64_t i, GameRunInPlay&& run, RunEnd end) { Store(i, run, player_.ResultOf(run, end)); }
  void Finish(std::uint64_t i, GameRunInPlay&& run, const std::atomic<bool>* stop, std::atomic<std::uint64_t>* draws) {
    const GameRunResult r = player_.Finish(run, plan_.max_draws, stop, draws);
    Store(i, run, r);
  }

 private:
  void Store(std::uint64_t i, const GameRunInPlay& run, const GameRunResult& r) {
    results_[i] = r;
    std::copy(run.tallies.begin(), run.tallies.end(), tallies_.begin() + static_cast<std::ptrdiff_t>(i * run.tallies.size()));
  }

  const GameBatchPlan& plan_;
  const GamePlayer& player_;
  std::vector<GameRunResult>& results_;
  std::vector<std::uint64_t>& tallies_;
};

}  // namespace

RunPool::PlayJob GameBatch::PlayJobs() {
  const auto tickets = static_cast<unsigned>(std::max<std::size_t>(plan_.tickets.count, plan_.tickets.typed.size()));
  const unsigned width = plan_.plain_lanes != 0 ? plan_.plain_lanes : GameLanesWidth(plan_.game, tickets);
  if (width <= 1) {
    return [this](unsigned, JobRuns& job) {
      std::uint64_t i = 0;
      while (job.Take(&i)) {
        const std::uint64_t run = plan_.picked.empty() ? plan_.first + i : plan_.picked[i];
        const std::span<std::uint64_t> tallies(tallies_.data() + i * tiers_, tiers_);
        results_[i] = player_.Play(RunSeed(plan_.seed, run), plan_.max_draws, tallies, job.stop(), job.played());
        job.Ended(i);
      }
    };
  }
  handed_ = std::make_unique<HandedOver<GameRunInPlay>>();
  const bool plain = plan_.plain_lanes != 0;
  return [this, width, plain](unsigned, JobRuns& job) {
    GameLanes lanes(player_, width, plain);
    GameBatchRuns runs(plan_, player_, results_, tallies_);
    PlayJobInLanes(lanes, runs, job, *handed_, HandOverAt(width));
  };
}

GameBatch::~GameBatch() {
  Stop();
  Join();
}

}  // namespace kelbo
