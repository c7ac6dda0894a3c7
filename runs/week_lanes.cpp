#include "runs/week_lanes.h"

#include <algorithm>
#include <bit>

#include "game/week_cut.h"
#include "runs/lane_generator.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelbo {

namespace {

// One step of one lane: its next word, and the week it gives when taken.
// True when one of its sets matched six.
bool StepPlainly(LaneRun& run) {
  const std::uint64_t word = run.gen.Next64();
  LowHalfCut::Indices low{};
  HighHalfCut::Indices high{};
  const bool taken = LowHalfCut::Cut(word & 0xFFFFFFFFu, low) & HighHalfCut::Cut(word >> 32, high);
  if (!taken) return false;
  drawing::PortablePlace place;
  place.Next<0>(low[0]);
  place.Next<1>(low[1]);
  place.Next<2>(low[2]);
  place.Next<3>(high[0]);
  place.Next<4>(high[1]);
  place.Next<5>(high[2]);
  run.drawn = place.Drawn();
  ++run.weeks;
  bool six = false;
  for (const NumberMask set : run.sets) {
    switch (std::popcount(run.drawn & set)) {
      case 3: ++run.three; break;
      case 4: ++run.four; break;
      case 5: ++run.five; break;
      case 6:
        ++run.six;
        six = true;
        break;
      default: break;
    }
  }
  return six;
}

#if defined(__x86_64__)

// ---- What the vector forms share ----
//
// A step of the vector forms, lane by lane as StepPlainly:
// - the word cut by multiplying each half's low 32 bits by the radices in
//   turn (vpmuludq takes the low 32 bits of each lane, so each product is
//   the next index above and the rest below, as WordCut cuts it);
// - the indices put into the drawing's mask from the last to the first
//   (the same numbers as the places of game/drawing.h, which go from the
//   first): an index k is the number k + 1 among those still to place, and
//   each number of the later indices at k + 1 or above moves up one. With
//   `above` the bits from k + 1 up (-2 << k), mask - (above & ~mask) is
//   mask + (mask & above) + (1 << (k + 1)): the bits below k + 1 kept,
//   those from it up doubled (moved up one), and bit k + 1 set. Three
//   instructions an index, no compare;
// - each set's matches counted on the mask and looked up in a table of
//   what they add to the tallies, packed 16 bits each for three, four, five
//   and six matches, added in the lanes whose word was taken.
// The packed tallies are carried into 64-bit ones before a 16-bit field can
// fill, and the step ends the call when a six's field is no longer 0.

// Five sets a week add at most 5 to a packed field: the steps that fill none.
constexpr std::uint64_t kStepsBeforeCarry = 0xFFFF / 5;
static_assert(kStepsBeforeCarry * 5 <= 0xFFFF);

// What a set's matches add to the packed tallies.
constexpr std::uint64_t kPackedTallyOf[8] = {0, 0, 0, 1, std::uint64_t{1} << 16, std::uint64_t{1} << 32,
                                             std::uint64_t{1} << 48, 0};
constexpr std::uint64_t kSixField = std::uint64_t{0xFFFF} << 48;

// The lanes' words, one array for each (a lane's at its index): what the
// vector loads take and the stores give back.
template <unsigned kWidth>
struct LaneWords {
  alignas(64) std::uint64_t state[4][kWidth];
  alignas(64) std::uint64_t sets[5][kWidth];
  alignas(64) std::uint64_t weeks[kWidth];
  alignas(64) std::uint64_t drawn[kWidth];
  // Three to six matches played in this call, added to the lanes' at the end.
  alignas(64) std::uint64_t tallies[4][kWidth];

  explicit LaneWords(const LaneRun* runs) {
    for (unsigned l = 0; l < kWidth; ++l) {
      const LaneRun& run = runs[l];
      const Xoshiro256::State s = run.gen.GetState();
      for (unsigned i = 0; i < 4; ++i) state[i][l] = s[i];
      for (unsigned q = 0; q < 5; ++q) sets[q][l] = run.sets[q];
      weeks[l] = run.weeks;
      drawn[l] = run.drawn;
    }
  }
  void Into(LaneRun* runs) const {
    for (unsigned l = 0; l < kWidth; ++l) {
      LaneRun& run = runs[l];
      run.gen.SetState({state[0][l], state[1][l], state[2][l], state[3][l]});
      run.weeks = weeks[l];
      run.drawn = drawn[l];
      run.three += tallies[0][l];
      run.four += tallies[1][l];
      run.five += tallies[2][l];
      run.six += tallies[3][l];
    }
  }
};

// ---- Eight lanes: AVX-512 ----

#define KELBO_AVX512 "avx512f,avx512bw,avx512vpopcntdq"

using lanes::Gen8;
using lanes::Next8;

// One step of the eight lanes: the drawing's mask of each lane, and which
// lanes took their word.
struct Step8 {
  __m512i mask;
  __mmask8 taken;
};

[[gnu::target(KELBO_AVX512), gnu::always_inline]] inline Step8 Draw8(Gen8& g) {
  const __m512i word = Next8(g);
  __m512i p[6];
  p[0] = _mm512_mul_epu32(word, _mm512_set1_epi64(49));
  p[1] = _mm512_mul_epu32(p[0], _mm512_set1_epi64(48));
  p[2] = _mm512_mul_epu32(p[1], _mm512_set1_epi64(47));
  p[3] = _mm512_mul_epu32(_mm512_srli_epi64(word, 32), _mm512_set1_epi64(46));
  p[4] = _mm512_mul_epu32(p[3], _mm512_set1_epi64(45));
  p[5] = _mm512_mul_epu32(p[4], _mm512_set1_epi64(44));
  // The rests in the top halves, against the zones there.
  const __mmask8 low_taken = _mm512_cmpge_epu64_mask(
      _mm512_slli_epi64(p[2], 32), _mm512_set1_epi64(static_cast<long long>(LowHalfCut::kZone << 32)));
  const __mmask8 taken = _mm512_mask_cmpge_epu64_mask(
      low_taken, _mm512_slli_epi64(p[5], 32), _mm512_set1_epi64(static_cast<long long>(HighHalfCut::kZone << 32)));
  // The number of the last index, then each index before it put in.
  __m512i mask = _mm512_sllv_epi64(_mm512_set1_epi64(2), _mm512_srli_epi64(p[5], 32));
#pragma GCC unroll 5
  for (int j = 4; j >= 0; --j) {
    const __m512i above = _mm512_sllv_epi64(_mm512_set1_epi64(-2), _mm512_srli_epi64(p[j], 32));
    mask = _mm512_sub_epi64(mask, _mm512_andnot_si512(mask, above));
  }
  return {mask, taken};
}

[[gnu::target(KELBO_AVX512), gnu::flatten]] std::uint64_t PlayLanes8(LaneRun* runs, std::uint64_t steps) {
  LaneWords<8> words(runs);
  Gen8 g{_mm512_load_si512(words.state[0]), _mm512_load_si512(words.state[1]), _mm512_load_si512(words.state[2]),
         _mm512_load_si512(words.state[3])};
  __m512i sets[5];
#pragma GCC unroll 5
  for (int q = 0; q < 5; ++q) sets[q] = _mm512_load_si512(words.sets[q]);
  __m512i weeks = _mm512_load_si512(words.weeks);
  __m512i drawn = _mm512_load_si512(words.drawn);
  const __m512i table = _mm512_loadu_si512(kPackedTallyOf);
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i field = _mm512_set1_epi64(0xFFFF);
  __m512i three = _mm512_setzero_si512(), four = three, five = three, six = three;
  std::uint64_t played = 0;
  bool jackpot = false;
  while (played < steps && !jackpot) {
    const std::uint64_t block = std::min(steps - played, kStepsBeforeCarry);
    __m512i packed = _mm512_setzero_si512();
    __m512i thrown = _mm512_setzero_si512();  // each lane's words thrown away
    std::uint64_t s = 0;
    while (s < block) {
      ++s;
      const Step8 step = Draw8(g);
      __m512i add = _mm512_setzero_si512();
#pragma GCC unroll 5
      for (int q = 0; q < 5; ++q)
        add = _mm512_add_epi64(
            add, _mm512_permutexvar_epi64(_mm512_popcnt_epi64(_mm512_and_si512(step.mask, sets[q])), table));
      // Every lane's word taken but about once in 6,000 steps: the weeks
      // are the steps less the words thrown away, counted only then.
      if (step.taken == 0xFF) [[likely]] {
        packed = _mm512_add_epi64(packed, add);
        drawn = step.mask;
      } else {
        packed = _mm512_mask_add_epi64(packed, step.taken, packed, add);
        drawn = _mm512_mask_mov_epi64(drawn, step.taken, step.mask);
        thrown = _mm512_mask_add_epi64(thrown, static_cast<__mmask8>(~step.taken), thrown, one);
      }
      if (_mm512_test_epi64_mask(packed, _mm512_set1_epi64(static_cast<long long>(kSixField))) != 0) [[unlikely]] {
        jackpot = true;
        break;
      }
    }
    played += s;
    weeks = _mm512_add_epi64(weeks, _mm512_sub_epi64(_mm512_set1_epi64(static_cast<long long>(s)), thrown));
    three = _mm512_add_epi64(three, _mm512_and_si512(packed, field));
    four = _mm512_add_epi64(four, _mm512_and_si512(_mm512_srli_epi64(packed, 16), field));
    five = _mm512_add_epi64(five, _mm512_and_si512(_mm512_srli_epi64(packed, 32), field));
    six = _mm512_add_epi64(six, _mm512_srli_epi64(packed, 48));
  }
  _mm512_store_si512(words.state[0], g.s0);
  _mm512_store_si512(words.state[1], g.s1);
  _mm512_store_si512(words.state[2], g.s2);
  _mm512_store_si512(words.state[3], g.s3);
  _mm512_store_si512(words.weeks, weeks);
  _mm512_store_si512(words.drawn, drawn);
  _mm512_store_si512(words.tallies[0], three);
  _mm512_store_si512(words.tallies[1], four);
  _mm512_store_si512(words.tallies[2], five);
  _mm512_store_si512(words.tallies[3], six);
  words.Into(runs);
  return played;
}

#undef KELBO_AVX512

// ---- Four lanes: AVX2 ----
//
// AVX2 has no rotate, no popcount of a lane, no unsigned or masked compares:
// the rotates by two shifts; the rests of both halves side by side in one
// lane's two 32-bit halves, each against its zone by an unsigned maximum;
// and each set's matches counted on the numbers drawn that it lacks, by a
// table of nibbles (vpshufb) summed by vpsadbw, which puts 16 times the
// count of those, 16 (6 - m), straight into the shift that makes what m
// matches add: the six's field shifted down by it (to 0 from 64 up).

using lanes::Gen4;
using lanes::Next4;

// The drawing's mask of each lane, and whether each half of its word lies
// outside its zone (all ones in that half's 32 bits).
struct Step4 {
  __m256i mask;
  __m256i outside;
};

[[gnu::target("avx2"), gnu::always_inline]] inline Step4 Draw4(Gen4& g) {
  const __m256i word = Next4(g);
  __m256i p[6];
  p[0] = _mm256_mul_epu32(word, _mm256_set1_epi64x(49));
  p[1] = _mm256_mul_epu32(p[0], _mm256_set1_epi64x(48));
  p[2] = _mm256_mul_epu32(p[1], _mm256_set1_epi64x(47));
  p[3] = _mm256_mul_epu32(_mm256_srli_epi64(word, 32), _mm256_set1_epi64x(46));
  p[4] = _mm256_mul_epu32(p[3], _mm256_set1_epi64x(45));
  p[5] = _mm256_mul_epu32(p[4], _mm256_set1_epi64x(44));
  const __m256i rests = _mm256_blend_epi32(p[2], _mm256_slli_epi64(p[5], 32), 0xAA);
  const __m256i zones = _mm256_set1_epi64x(static_cast<long long>(HighHalfCut::kZone << 32 | LowHalfCut::kZone));
  const __m256i outside = _mm256_cmpeq_epi32(_mm256_max_epu32(rests, zones), rests);
  // The number of the last index, then each index before it put in.
  __m256i mask = _mm256_sllv_epi64(_mm256_set1_epi64x(2), _mm256_srli_epi64(p[5], 32));
#pragma GCC unroll 5
  for (int j = 4; j >= 0; --j) {
    const __m256i above = _mm256_sllv_epi64(_mm256_set1_epi64x(-2), _mm256_srli_epi64(p[j], 32));
    mask = _mm256_sub_epi64(mask, _mm256_andnot_si256(mask, above));
  }
  return {mask, outside};
}

[[gnu::target("avx2"), gnu::flatten]] std::uint64_t PlayLanes4(LaneRun* runs, std::uint64_t steps) {
  LaneWords<4> words(runs);
  Gen4 g{_mm256_load_si256(reinterpret_cast<const __m256i*>(words.state[0])),
         _mm256_load_si256(reinterpret_cast<const __m256i*>(words.state[1])),
         _mm256_load_si256(reinterpret_cast<const __m256i*>(words.state[2])),
         _mm256_load_si256(reinterpret_cast<const __m256i*>(words.state[3]))};
  // The numbers each set lacks, split into nibbles as the masks are.
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i lacks_low[5], lacks_high[5];
#pragma GCC unroll 5
  for (int q = 0; q < 5; ++q) {
    const __m256i lacks =
        _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(words.sets[q])), _mm256_set1_epi64x(-1));
    lacks_low[q] = _mm256_and_si256(lacks, nibble);
    lacks_high[q] = _mm256_and_si256(_mm256_srli_epi64(lacks, 4), nibble);
  }
  __m256i weeks = _mm256_load_si256(reinterpret_cast<const __m256i*>(words.weeks));
  __m256i drawn = _mm256_load_si256(reinterpret_cast<const __m256i*>(words.drawn));
  // 16 times the bits of each nibble.
  const __m256i sixteen_bits = _mm256_setr_epi8(0, 16, 16, 32, 16, 32, 32, 48, 16, 32, 32, 48, 32, 48, 48, 64, 0, 16,
                                                16, 32, 16, 32, 32, 48, 16, 32, 32, 48, 32, 48, 48, 64);
  const __m256i six_field = _mm256_set1_epi64x(static_cast<long long>(std::uint64_t{1} << 48));
  const __m256i field = _mm256_set1_epi64x(0xFFFF);
  const __m256i all_ones = _mm256_set1_epi64x(-1);
  __m256i three = _mm256_setzero_si256(), four = three, five = three, six = three;
  std::uint64_t played = 0;
  bool jackpot = false;
  while (played < steps && !jackpot) {
    const std::uint64_t block = std::min(steps - played, kStepsBeforeCarry);
    __m256i packed = _mm256_setzero_si256();
    __m256i thrown = _mm256_setzero_si256();  // each lane's words thrown away
    std::uint64_t s = 0;
    while (s < block) {
      ++s;
      const Step4 step = Draw4(g);
      const __m256i low = _mm256_and_si256(step.mask, nibble);
      const __m256i high = _mm256_and_si256(_mm256_srli_epi64(step.mask, 4), nibble);
      __m256i add = _mm256_setzero_si256();
#pragma GCC unroll 5
      for (int q = 0; q < 5; ++q) {
        const __m256i bits =
            _mm256_add_epi8(_mm256_shuffle_epi8(sixteen_bits, _mm256_and_si256(low, lacks_low[q])),
                            _mm256_shuffle_epi8(sixteen_bits, _mm256_and_si256(high, lacks_high[q])));
        add = _mm256_add_epi64(add, _mm256_srlv_epi64(six_field, _mm256_sad_epu8(bits, _mm256_setzero_si256())));
      }
      // As the eight lanes count their weeks.
      if (_mm256_testc_si256(step.outside, all_ones)) [[likely]] {
        packed = _mm256_add_epi64(packed, add);
        drawn = step.mask;
      } else {
        const __m256i taken = _mm256_cmpeq_epi64(step.outside, all_ones);
        packed = _mm256_add_epi64(packed, _mm256_and_si256(add, taken));
        drawn = _mm256_blendv_epi8(drawn, step.mask, taken);
        thrown = _mm256_sub_epi64(thrown, _mm256_cmpeq_epi64(taken, _mm256_setzero_si256()));
      }
      if (!_mm256_testz_si256(packed, _mm256_set1_epi64x(static_cast<long long>(kSixField)))) [[unlikely]] {
        jackpot = true;
        break;
      }
    }
    played += s;
    weeks = _mm256_add_epi64(weeks, _mm256_sub_epi64(_mm256_set1_epi64x(static_cast<long long>(s)), thrown));
    three = _mm256_add_epi64(three, _mm256_and_si256(packed, field));
    four = _mm256_add_epi64(four, _mm256_and_si256(_mm256_srli_epi64(packed, 16), field));
    five = _mm256_add_epi64(five, _mm256_and_si256(_mm256_srli_epi64(packed, 32), field));
    six = _mm256_add_epi64(six, _mm256_srli_epi64(packed, 48));
  }
  const auto at = [](std::uint64_t* words_of_lanes) { return reinterpret_cast<__m256i*>(words_of_lanes); };
  _mm256_store_si256(at(words.state[0]), g.s0);
  _mm256_store_si256(at(words.state[1]), g.s1);
  _mm256_store_si256(at(words.state[2]), g.s2);
  _mm256_store_si256(at(words.state[3]), g.s3);
  _mm256_store_si256(at(words.weeks), weeks);
  _mm256_store_si256(at(words.drawn), drawn);
  _mm256_store_si256(at(words.tallies[0]), three);
  _mm256_store_si256(at(words.tallies[1]), four);
  _mm256_store_si256(at(words.tallies[2]), five);
  _mm256_store_si256(at(words.tallies[3]), six);
  words.Into(runs);
  return played;
}

#endif

}  // namespace

std::uint64_t PlayLanesPlainly(LaneRun* runs, unsigned lanes, std::uint64_t steps) {
  for (std::uint64_t s = 0; s < steps;) {
    ++s;
    bool six = false;
    for (unsigned l = 0; l < lanes; ++l) six |= StepPlainly(runs[l]);
    if (six) return s;
  }
  return steps;
}

PlayLanesFn PlayLanesOf(unsigned lanes) {
#if defined(__x86_64__)
  if (lanes == 8) return PlayLanes8;
  if (lanes == 4) return PlayLanes4;
#endif
  (void)lanes;
  return nullptr;
}

}  // namespace kelbo
