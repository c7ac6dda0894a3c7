// Stretches of weeks: PlayWeek again and again up to a jackpot, on the
// fastest way of placing and keeping that this processor runs (or the one
// KELBO_WAY names), chosen once at start-up.
// The fast weeks of the interactive program and every run of the batch mode
// play their weeks here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

// What a processor says of itself, all that the choice of a way reads: on
// x86-64 the answers of CPUID and XGETBV as they come (a virtual machine or a
// kernel may hide features and registers), elsewhere nothing.
struct ProcessorFacts {
  bool x86_64 = false;
  std::string vendor;              // leaf 0: "GenuineIntel", "AuthenticAMD", "HygonGenuine", ...
  std::uint32_t signature = 0;     // leaf 1, EAX: stepping, model, family and extended family
  std::uint32_t features_ecx = 0;  // leaf 1, ECX: OSXSAVE (bit 27)
  std::uint32_t leaf7_ebx = 0;     // leaf 7, subleaf 0, EBX: BMI1 (3), AVX2 (5), BMI2 (8), AVX512F (16), AVX512BW (30)
  std::uint32_t leaf7_ecx = 0;     // leaf 7, subleaf 0, ECX: AVX512_VPOPCNTDQ (14)
  std::uint64_t xcr0 = 0;          // XGETBV(0) where OSXSAVE is set: the registers the system saves
};

// This machine's answers, read once.
const ProcessorFacts& ThisProcessor();

// One way of playing the weeks, compiled for the processor features it
// needs. Every way gives the same drawings, counts and tallies.
//
// A way of lanes ("...+lanesN") is a way of one run (its name before the
// "+lanes") whose batch plays N runs at once, one in each lane of a vector
// register (runs/lanes.h): eight with AVX-512, four with AVX2. The
// interactive program, and a batch's last few runs, play on its one run.
struct WeekWay {
  const char* name;  // "portable", "avx512", "pdep", "pdep+avx512", "lanes4", "pdep+avx512+lanes8", ...
  // Whether a processor has all the way uses: one that has not dies on an
  // illegal instruction.
  bool (*runs_on)(const ProcessorFacts& cpu);
  // Whether the way also plays faster there than those before it.
  bool (*fast_on)(const ProcessorFacts& cpu);
  std::uint64_t (*play)(GameState& game, Xoshiro256& gen, std::uint64_t n);  // as PlayWeeksOn
  // Runs a batch's job plays at once: 1, or the lanes of a way of lanes.
  unsigned lanes = 1;
};

// Every way compiled in, the portable one first (the others only on x86-64).
std::span<const WeekWay> WeekWays();
// Those of them a processor runs (the portable one always among them), and
// those this one runs.
std::vector<const WeekWay*> WeekWaysOn(const ProcessorFacts& cpu);
std::vector<const WeekWay*> WeekWaysHere();
// The way for a processor: the last of WeekWays that runs fast on it (the
// rules are in game/weeks.cpp); ChosenWeekWay is this one's, chosen at the
// first call.
const WeekWay& WeekWayFor(const ProcessorFacts& cpu);
const WeekWay& ChosenWeekWay();

// The way a run plays on: a name given (KELBO_WAY), or, given "", the
// processor's own. A name that no way has, or of a way the processor does
// not run, gives no way and the one line that says why.
struct WeekWayChoice {
  const WeekWay* way = nullptr;
  std::string problem;
};
WeekWayChoice ChooseWeekWay(std::string_view name, const ProcessorFacts& cpu);

// Every stretch from now on on this way (the start-up's choice, a test's or
// a benchmark's), or, given null, on the chosen one again.
void UseWeekWay(const WeekWay* way);
// The way in use: the one given to UseWeekWay, or the chosen one.
const WeekWay& WeekWayInUse();

// A way in use for as long as this lives (a test's, a benchmark's), then
// the chosen one again.
class UsingWeekWay {
 public:
  explicit UsingWeekWay(const WeekWay* way) { UseWeekWay(way); }
  ~UsingWeekWay() { UseWeekWay(nullptr); }
  UsingWeekWay(const UsingWeekWay&) = delete;
  UsingWeekWay& operator=(const UsingWeekWay&) = delete;
};

// Up to n weeks on the system's generator, on the way in use: as PlayWeeksOn.
std::uint64_t PlayWeeks(GameState& game, Xoshiro256& gen, std::uint64_t n);

}  // namespace kelbo
