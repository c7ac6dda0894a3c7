// The week's drawing from one 64-bit word of the generator: the word cut into
// six indices (game/week_cut.h), each index placed among the numbers
// not yet drawn, here in two ways that give the same numbers: with BMI2's
// pdep where it is fast, and portably everywhere.
//
// Why every ordered six of distinct numbers stays exactly as likely as every
// other, as under the drawing before it (0..48 drawn again until a
// number not yet drawn comes, six times):
// 1. Each half of the word gives a uniform ordered triple of indices, below
//    (49, 48, 47) for the low half and (46, 45, 44) for the high one, once
//    its biased zone is rejected (the argument is in toolkit/core/word_cut.h).
// 2. A word is taken only when neither half lies in its zone; otherwise it is
//    thrown away whole and the next word taken (about once in 47,000 weeks).
//    The words taken are all pairs of an accepted low half and an accepted
//    high half, so the two triples stay independent: the six indices are
//    uniform over the 49·48·47·46·45·44 tuples.
// 3. Index k of the j-th number (k < 49 - j) is placed as the k-th (from 0,
//    ascending) of the 49 - j numbers not yet drawn. Given the numbers before
//    it, that maps 0..48-j one to one onto the numbers left, so tuples map one
//    to one onto the ordered sixes of distinct numbers (the inverse: each
//    number's rank among those left when it was drawn). Uniform tuples give
//    uniform ordered sixes, and every count of a number (DrawCounts) and every
//    tally keeps its law. Which drawing a seed gives is all that changes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "game/week_cut.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelbo {

// The bits 1..49 of the numbers of a drawing.
using NumberMask = std::uint64_t;
inline constexpr NumberMask kAllNumbers = ((NumberMask{1} << 50) - 1) & ~NumberMask{1};

namespace drawing {

// A number placed: its bit and the number.
struct Placed {
  NumberMask bit;
  unsigned number;
};

// A place is made for each week: Next<j>(k) places index k of the j-th
// number drawn (j from 0) as the k-th (from 0) of the numbers not yet drawn;
// Drawn() is the mask of those placed.

// Without a processor's help: for each number drawn, g is how many numbers
// not yet drawn lie below it. The k-th number left, n, is k + 1 plus the
// numbers drawn below it, and a number drawn lies below n exactly when its g
// is at most k (below n: at most k numbers left below it; above n: n itself
// and the k left below n). Once n is drawn, every g above k loses one (n no
// longer left below it) and n's g is k. The g's are the bytes of one vector
// (SSE on x86-64, NEON on arm64, through the compiler's vector types),
// compared with k all at once, with no branch: byte i the g of the i-th
// number drawn, the bytes of numbers not yet drawn 127 less the draws since
// the first, above every k.
struct PortablePlace {
  typedef std::int8_t Lanes __attribute__((vector_size(16)));
  typedef std::uint64_t Halves __attribute__((vector_size(16)));
  Lanes g = {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
  NumberMask drawn = 0;
  template <unsigned kBefore>
  Placed Next(unsigned k) {
    unsigned n = k + 1;
    const auto kk = static_cast<std::int8_t>(k);
    const Lanes ks = {kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk, kk};
    if constexpr (kBefore > 0) {
      const Lanes above = g > ks;  // -1 in every byte whose g is above k
      // The bytes above k among the first eight; of those, the 8 - kBefore of
      // numbers not drawn are all above, so the numbers drawn below n are
      // kBefore - (bytes_above - (8 - kBefore)) = 8 - bytes_above.
      const auto bytes_above = static_cast<unsigned>(std::popcount(std::bit_cast<Halves>(above)[0])) / 8;
      n += 8 - bytes_above;
      g += above;
    }
    // Byte kBefore becomes k.
    Lanes lane{};
    lane[kBefore] = -1;
    g = (g & ~lane) | (ks & lane);
    drawn |= NumberMask{1} << n;
    return {NumberMask{1} << n, n};
  }
  // The numbers placed so far.
  NumberMask Drawn() const { return drawn; }
};

#if defined(__x86_64__)
// The same place as one instruction: pdep deposits the bit k into the k-th
// set bit of the mask of the numbers left. Only in code compiled for BMI2
// (game/weeks.cpp).
struct PdepPlace {
  NumberMask left = kAllNumbers;
  template <unsigned kBefore>
  [[gnu::target("bmi,bmi2")]] Placed Next(unsigned k) {
    const NumberMask bit = _pdep_u64(NumberMask{1} << k, left);
    left ^= bit;
    return {bit, static_cast<unsigned>(std::countr_zero(bit))};
  }
  NumberMask Drawn() const { return kAllNumbers ^ left; }
};
#endif

// A week's six numbers, in the order drawn, and their mask.
struct Six {
  NumberMask mask = 0;
  std::array<unsigned, 6> numbers{};
};

// The six numbers of a week from one word of gen (a rejected word is thrown
// away whole and the next one taken), each index placed by Place as soon as
// it is cut.
template <typename Place, typename Gen>
inline Six DrawSix(Gen& gen) {
  for (;;) {
    const std::uint64_t word = gen.Next64();
    Six six;
    Place place;
    const auto put = [&]<std::size_t kBefore>(std::uint32_t k) {
      six.numbers[kBefore] = place.template Next<kBefore>(k).number;
    };
    const bool low_taken = LowHalfCut::Cut(word & 0xFFFFFFFFu, [&](auto i, std::uint32_t k) {
      put.template operator()<decltype(i)::value>(k);
    });
    const bool high_taken = HighHalfCut::Cut(word >> 32, [&](auto i, std::uint32_t k) {
      put.template operator()<decltype(i)::value + 3>(k);
    });
    if (low_taken & high_taken) [[likely]] {
      six.mask = place.Drawn();
      return six;
    }
  }
}

}  // namespace drawing
}  // namespace kelbo
