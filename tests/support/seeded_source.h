// A random source on the system's generator with a fixed seed, its generator exposed or not.
#pragma once

#include <cstdint>

#include "toolkit/platform.h"
#include "toolkit/core/random_generator.h"

namespace kelbo::testing {

// Seeded as KELBO_SEED seeds the program's own source; with expose false the
// drawing takes the slow road, through the source's virtual Next64 and Below.
class SeededSource : public RandomSource {
 public:
  SeededSource(std::uint64_t seed, bool expose) : expose_(expose) { gen_.Seed(seed); }
  std::uint32_t Below(std::uint32_t n) override { return gen_.Below(n); }
  std::uint64_t Next64() override { return gen_.Next64(); }
  void SeedFromClock() override {}
  Xoshiro256* Generator() override { return expose_ ? &gen_ : nullptr; }

 private:
  bool expose_;
  Xoshiro256 gen_;
};

}  // namespace kelbo::testing
