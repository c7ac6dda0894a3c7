// xoshiro256** seeded through splitmix64: the system's random generator, in a
// header so that the weekly drawing can call it without a virtual call per
// number.
#pragma once

#include <array>
#include <cstdint>

namespace kelbo {

// splitmix64's output function: a bijection of 64-bit words that spreads
// every input bit over the whole word. Seeding the generator and deriving a
// batch's run seeds both mix through it.
constexpr std::uint64_t SplitMix64Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// splitmix64's step between two outputs.
inline constexpr std::uint64_t kSplitMix64Gamma = 0x9E3779B97F4A7C15u;

class Xoshiro256 {
 public:
  Xoshiro256() { Seed(0); }

  void Seed(std::uint64_t seed) {
    for (std::uint64_t& word : s_) word = SplitMix64(seed);
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // A whole word, every bit uniform: what a week's drawing is cut from
  // (toolkit/core/word_cut.h).
  std::uint64_t Next64() { return Next(); }

  // Uniform over 0 .. n-1: multiply and keep the high half, rejecting the few
  // low halves that would favour some results.
  std::uint32_t Below(std::uint32_t n) {
    if (n <= 1) return 0;
    std::uint64_t m = (Next() >> 32) * n;
    auto low = static_cast<std::uint32_t>(m);
    if (low < n) {
      const std::uint32_t threshold = (0u - n) % n;
      while (low < threshold) {
        m = (Next() >> 32) * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

 // The four words of the state: what runs played in vector lanes load into a
  // lane and give back (runs/week_lanes.h).
  using State = std::array<std::uint64_t, 4>;
  State GetState() const { return {s_[0], s_[1], s_[2], s_[3]}; }
  void SetState(const State& s) {
    for (int i = 0; i < 4; ++i) s_[i] = s[static_cast<std::size_t>(i)];
  }

 private:
  static constexpr std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t SplitMix64(std::uint64_t& x) {
    x += kSplitMix64Gamma;
    return SplitMix64Mix(x);
  }

  std::uint64_t s_[4] = {};
};

// Uniform whole numbers, as the weekly rules draw them: the seam where a test
// scripts its drawings.
class NumberSource {
 public:
  virtual ~NumberSource() = default;
  // Uniform over 0 .. n-1: the random picks, one number at a time.
  virtual std::uint32_t Below(std::uint32_t n) = 0;
  // A whole 64-bit word, every bit uniform: a week's drawing takes one and
  // cuts its six numbers from it. Here from Below, 16 bits at a time; a
  // source on a generator gives the generator's own word.
  virtual std::uint64_t Next64() {
    std::uint64_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 16 | Below(1u << 16);
    return w;
  }
  // The generator behind Below, for a caller that draws many numbers in a
  // row; null when the source has none (a scripted one).
  virtual Xoshiro256* Generator() { return nullptr; }
};

}  // namespace kelbo
