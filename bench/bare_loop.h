// The yardstick for the program's speed: a bare engine that only draws six
// numbers a week from the program's generator and scores five sets of six
// against them, with bit masks and popcount. No texts, no screen, no keys.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/core/random_generator.h"

namespace kelbo::bench {

struct BareLoop {
  Xoshiro256 gen;
  std::array<std::uint64_t, 5> sets{};
  std::array<std::uint64_t, 7> matches{};  // set-weeks by number of matches (3 to 6 kept)
  std::uint64_t weeks = 0;

  explicit BareLoop(std::uint64_t seed) {
    gen.Seed(seed);
    for (std::uint64_t& set : sets) set = DrawSix();
  }

  std::uint64_t DrawSix() {
    std::uint64_t marks = 0;
    for (int i = 0; i < 6; ++i) {
      std::uint32_t n;
      do {
        n = gen.Below(49) + 1;
      } while ((marks >> n) & 1);
      marks |= std::uint64_t{1} << n;
    }
    return marks;
  }

  // The machine's popcount instruction where it has one: the bare loop is
  // meant to be as quick as such a loop gets.
  [[gnu::target("popcnt")]] void RunFast(std::uint64_t count) { Run(count); }
  [[gnu::always_inline]] void Run(std::uint64_t count) {
    for (std::uint64_t w = 0; w < count; ++w) {
      const std::uint64_t drawn = DrawSix();
      for (const std::uint64_t set : sets) {
        const auto m = static_cast<unsigned>(__builtin_popcountll(drawn & set));
        if (m >= 3) ++matches[m];
      }
    }
    weeks += count;
  }
  void RunWeeks(std::uint64_t count) {
    if (__builtin_cpu_supports("popcnt"))
      RunFast(count);
    else
      Run(count);
  }
};

}  // namespace kelbo::bench
