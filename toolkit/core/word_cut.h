// Uniform indices of mixed radices cut from one word of the generator, and
// the word that gives them back: the generator's side of a drawing, whose
// radices are its user's, with the inverse so that a scripted source can make
// the word for the indices a test wants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kelbo {

// A half-word of kBits bits (32 in the program; fewer in the tests, so that
// every input can be tried) cut into one index below each radix, by the same
// multiply-and-keep-the-high-part as Xoshiro256::Below:
//
//   x·R = (i0·r1·r2 + i1·r2 + i2)·2^kBits + low,   R = r0·r1·r2,
//
// multiplying by r0, r1 and r2 in turn, each product's high part the next
// index and its low part what the next radix multiplies. So (i0, i1, i2) is
// floor(x·R / 2^kBits) written in the radices, and low is x·R mod 2^kBits.
// For each q in 0..R-1 the x with q·2^kBits + t <= x·R < (q+1)·2^kBits,
// t = 2^kBits mod R, are the multiples of R in a half-open interval of length
// 2^kBits - t = R·floor(2^kBits / R): exactly floor(2^kBits / R) of them, the
// same for every q. The x with low < t (the biased zone) are rejected; every
// tuple keeps as many x as every other, and the tuple is uniform.
template <unsigned kBits, std::uint32_t... kRadices>
struct WordCut {
  static constexpr std::size_t kCount = sizeof...(kRadices);
  static constexpr std::uint64_t kProduct = (std::uint64_t{1} * ... * kRadices);
  static constexpr std::uint64_t kSpan = std::uint64_t{1} << kBits;
  // The low parts below this are the biased zone.
  static constexpr std::uint64_t kZone = kSpan % kProduct;
  static_assert(kBits >= 1 && kBits <= 32 && kProduct <= kSpan, "the radices must fit the width");
  using Indices = std::array<std::uint32_t, kCount>;

  // The indices of x (below 2^kBits) into out; false when x lies in the
  // biased zone (out then means nothing). With kReject false the zone is not
  // tested: for the tests that show what it is for.
  template <bool kReject = true>
  static bool Cut(std::uint64_t x, Indices& out) {
    return Cut<kReject>(x, [&out](auto i, std::uint32_t index) { out[i] = index; });
  }
  // The same, each index handed to take(std::integral_constant<std::size_t,
  // i>, index) as soon as it is cut, so that a caller can use it at once.
  template <bool kReject = true, typename Take>
  static bool Cut(std::uint64_t x, Take&& take) {
    std::uint64_t rest = x;
    [&]<std::size_t... i>(std::index_sequence<i...>) {
      (take(std::integral_constant<std::size_t, i>{}, Step<kRadices>(rest)), ...);
    }(std::make_index_sequence<kCount>{});
    return !kReject || rest >= kZone;
  }

  // The smallest x outside the biased zone whose indices are these (each
  // below its radix): the inverse of the cut.
  static constexpr std::uint64_t WordFor(const Indices& in) {
    std::uint64_t q = 0;
    std::size_t i = 0;
    ((q = q * kRadices + in[i++]), ...);
    return (q * kSpan + kZone + kProduct - 1) / kProduct;
  }

 private:
  // One step of the cut: rest times the radix, the high part the index and
  // the low part the rest. On x86-64 one imul with the radix as its
  // immediate: left to itself the compiler makes a multiply by a small
  // constant into two or three shifts and adds, and a radix hidden from it in
  // a register takes one of the registers the week runs short of.
  template <std::uint32_t kRadix>
  static std::uint32_t Step(std::uint64_t& rest) {
#if defined(__x86_64__)
    asm("imulq %[r], %[x], %[x]" : [x] "+r"(rest) : [r] "i"(kRadix));
#else
    rest *= kRadix;
#endif
    const auto index = static_cast<std::uint32_t>(rest >> kBits);
    rest &= kSpan - 1;
    return index;
  }
};

}  // namespace kelbo
