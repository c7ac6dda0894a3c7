// Stretches of weeks: PlayWeek again and again up to a jackpot, on the
// fastest way of placing and keeping that this processor runs, chosen once.
// The fast weeks of the interactive program and every run of the batch mode
// play their weeks here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>
#include <type_traits>

#include "game/game_state.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

namespace game_detail {
template <typename Place, typename Keeping, typename Gen>
inline std::uint64_t PlayWeeksFrom(GameState& game, Gen& gen, std::uint64_t n) {
  Keeping keep{game};
  std::uint64_t k = 0;
  while (k < n) {
    const std::uint64_t at_once = n - k < Keeping::kWeeksAtOnce ? n - k : Keeping::kWeeksAtOnce;
    std::uint64_t i = 0;
    if constexpr (Keeping::kLooksAtTheJackpotAtKeep) {
      // The weeks at once with no look at the jackpot; only when one came
      // among them are they played again from where they began, one by one,
      // up to it (a jackpot comes once in some 2.8 million weeks).
      const Gen gen_before = gen;
      const Keeping keep_before = keep;
      for (; i < at_once; ++i) PlayWeek<Place>(keep, gen);
      if (keep.Jackpot()) [[unlikely]] {
        gen = gen_before;
        keep = keep_before;
        i = 0;
      }
    }
    while (i < at_once) {
      PlayWeek<Place>(keep, gen);
      ++i;
      if (keep.Jackpot()) [[unlikely]]
        break;
    }
    keep.Keep(i);
    k += i;
    if (keep.Jackpot()) [[unlikely]]
      break;
  }
  keep.Finish();
  return k;
}
}  // namespace game_detail

// Up to n weeks of PlayWeek, ending after a jackpot week (one that leaves
// SixMatches above 0); the weeks played. Each index is placed by Place and
// the figures are kept by Keeping (game/game_state.h), the record holding
// them all on return. A generator is copied into this frame, where the
// record's stores cannot reach it, so that it stays in registers; a source
// (a NumberSource: a test's scripted one) is drawn from where it is.
template <typename Place = drawing::PortablePlace, typename Keeping = RecordKeeping, typename Gen>
inline std::uint64_t PlayWeeksOn(GameState& game, Gen& gen, std::uint64_t n) {
  if constexpr (std::is_polymorphic_v<Gen>) {
    return game_detail::PlayWeeksFrom<Place, Keeping>(game, gen, n);
  } else {
    Gen local = gen;
    const std::uint64_t k = game_detail::PlayWeeksFrom<Place, Keeping>(game, local, n);
    gen = local;
    return k;
  }
}

// One way of playing the weeks, compiled for the processor features it
// needs. Every way gives the same drawings, counts and tallies.
struct WeekWay {
  const char* name;     // "pdep+avx512", "pdep", "avx512", "portable"
  bool (*runs_here)();  // whether this processor runs it, and well
  std::uint64_t (*play)(GameState& game, Xoshiro256& gen, std::uint64_t n);  // as PlayWeeksOn
};

// Every way compiled in, the portable one first (the others only on x86-64).
std::span<const WeekWay> WeekWays();
// Those of them this processor runs (the portable one always among them).
std::vector<const WeekWay*> WeekWaysHere();
// The way chosen at the first call: the last of WeekWays that runs here
// (the rules are in game/weeks.cpp).
const WeekWay& ChosenWeekWay();
// For the tests and benchmarks: every stretch from now on on this way, or,
// given null, on the chosen one again.
void UseWeekWay(const WeekWay* way);

// Up to n weeks on the system's generator, on the way in use: as PlayWeeksOn.
std::uint64_t PlayWeeks(GameState& game, Xoshiro256& gen, std::uint64_t n);

}  // namespace kelbo
