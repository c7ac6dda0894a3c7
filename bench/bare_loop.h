// The yardstick for the program's speed: a bare engine that only draws six
// numbers a week from the program's generator, as the program draws them
// (one word cut into six indices, each placed among the numbers left:
// game/drawing.h), and scores five sets of six against them with bit masks
// and popcount. No counts, no texts, no screen, no keys. It runs on the
// processor features the program's weeks run on (game/weeks.h), so that the
// ratio of the two is the cost of the program around the same drawing.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "game/drawing.h"
#include "game/weeks.h"
#include "toolkit/core/random_generator.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelbo::bench {

struct BareLoop {
  Xoshiro256 gen;
  alignas(64) std::array<std::uint64_t, 8> sets{};  // 5 sets, the rest empty
  std::array<std::uint64_t, 7> matches{};           // set-weeks by number of matches (3 to 6 kept)
  std::uint64_t weeks = 0;

  explicit BareLoop(std::uint64_t seed) {
    gen.Seed(seed);
    for (int s = 0; s < 5; ++s) sets[s] = drawing::DrawSix<drawing::PortablePlace>(gen).mask;
  }

  // Each set's matches add 1 to a 16-bit field of a register, one field for
  // each of three, four, five and six: no branch, no store, each week.
  static constexpr std::uint64_t kTally[8] = {0, 0, 0, 1, 1ull << 16, 1ull << 32, 1ull << 48, 0};
  void Keep(std::uint64_t tallies) {
    for (int m = 3; m <= 6; ++m) matches[m] += (tallies >> (16 * (m - 3))) & 0xFFFF;
  }

  // Scalar popcount (the machine's instruction where the target has one).
  template <typename Place>
  [[gnu::always_inline]] void Run(std::uint64_t count) {
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t n = count - done < 65'535 ? count - done : 65'535;
      std::uint64_t tallies = 0;
      for (std::uint64_t w = 0; w < n; ++w) {
        const NumberMask drawn = drawing::DrawSix<Place>(gen).mask;
#pragma GCC unroll 5
        for (int s = 0; s < 5; ++s) tallies += kTally[__builtin_popcountll(drawn & sets[s])];
      }
      Keep(tallies);
      done += n;
    }
    weeks += count;
  }
  [[gnu::flatten]] void RunPortable(std::uint64_t count) { Run<drawing::PortablePlace>(count); }

#if defined(__x86_64__)
  [[gnu::target("popcnt"), gnu::flatten]] void RunPortablePopcnt(std::uint64_t count) {
    Run<drawing::PortablePlace>(count);
  }
  [[gnu::target("popcnt,bmi,bmi2"), gnu::flatten]] void RunPdep(std::uint64_t count) {
    Run<drawing::PdepPlace>(count);
  }
  // The five sets in one register, one popcount for all, the table in another.
  template <typename Place>
  [[gnu::target("avx512f,avx512vpopcntdq")]] void RunVector(std::uint64_t count) {
    const __m512i set_lanes = _mm512_load_si512(sets.data());
    const __m512i table = _mm512_loadu_si512(kTally);
    for (std::uint64_t done = 0; done < count;) {
      const std::uint64_t n = count - done < 65'535 ? count - done : 65'535;
      __m512i tallies = _mm512_setzero_si512();
      for (std::uint64_t w = 0; w < n; ++w) {
        const NumberMask drawn = drawing::DrawSix<Place>(gen).mask;
        const __m512i m =
            _mm512_popcnt_epi64(_mm512_and_si512(set_lanes, _mm512_set1_epi64(static_cast<long long>(drawn))));
        tallies = _mm512_add_epi64(tallies, _mm512_maskz_permutexvar_epi64(0xFF, m, table));
      }
      alignas(64) std::uint64_t lanes[8];
      _mm512_store_si512(lanes, tallies);
      for (const std::uint64_t t : lanes) Keep(t);
      done += n;
    }
    weeks += count;
  }
  [[gnu::target("avx512f,avx512vpopcntdq"), gnu::flatten]] void RunAvx512(std::uint64_t count) {
    RunVector<drawing::PortablePlace>(count);
  }
  [[gnu::target("bmi,bmi2,avx512f,avx512vpopcntdq"), gnu::flatten]] void RunPdepAvx512(std::uint64_t count) {
    RunVector<drawing::PdepPlace>(count);
  }
#endif

  // On the features the program's weeks use here (ChosenWeekWay).
  void RunWeeks(std::uint64_t count) {
    const char* way = ChosenWeekWay().name;
#if defined(__x86_64__)
    if (std::strcmp(way, "pdep+avx512") == 0) return RunPdepAvx512(count);
    if (std::strcmp(way, "avx512") == 0) return RunAvx512(count);
    if (std::strcmp(way, "pdep") == 0) return RunPdep(count);
    if (__builtin_cpu_supports("popcnt")) return RunPortablePopcnt(count);
#endif
    (void)way;
    RunPortable(count);
  }
};

}  // namespace kelbo::bench
