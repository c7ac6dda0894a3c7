// The system's generator (xoshiro256**, toolkit/core/random_generator.h) in
// every 64-bit lane of a vector register, each lane a run's own stream: what
// the lanes of both kinds of batch draw their words from. Only in code
// compiled for the lanes' instructions (runs/week_lanes.cpp,
// runs/game_lanes.cpp), called where the processor runs them.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

namespace kelbo::lanes {

// Eight lanes: AVX-512 F.
struct Gen8 {
  __m512i s0, s1, s2, s3;
};

// Xoshiro256::Next in every lane, the xors three at a time.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i Next8(Gen8& g) {
  const __m512i five = _mm512_add_epi64(g.s1, _mm512_slli_epi64(g.s1, 2));
  const __m512i r = _mm512_rol_epi64(five, 7);
  const __m512i word = _mm512_add_epi64(r, _mm512_slli_epi64(r, 3));
  const __m512i t = _mm512_slli_epi64(g.s1, 17);
  // 0x96: a ^ b ^ c.
  const __m512i s2 = _mm512_ternarylogic_epi64(g.s2, g.s0, t, 0x96);
  const __m512i s1 = _mm512_ternarylogic_epi64(g.s1, g.s2, g.s0, 0x96);
  const __m512i s0 = _mm512_ternarylogic_epi64(g.s0, g.s3, g.s1, 0x96);
  g.s3 = _mm512_rol_epi64(_mm512_xor_si512(g.s3, g.s1), 45);
  g.s0 = s0;
  g.s1 = s1;
  g.s2 = s2;
  return word;
}

// Four lanes: AVX2, which has no rotate (two shifts make one).
struct Gen4 {
  __m256i s0, s1, s2, s3;
};

template <int kBits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Rotl4(__m256i x) {
  return _mm256_or_si256(_mm256_slli_epi64(x, kBits), _mm256_srli_epi64(x, 64 - kBits));
}

// Xoshiro256::Next in every lane.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Next4(Gen4& g) {
  const __m256i r = Rotl4<7>(_mm256_add_epi64(g.s1, _mm256_slli_epi64(g.s1, 2)));
  const __m256i word = _mm256_add_epi64(r, _mm256_slli_epi64(r, 3));
  const __m256i t = _mm256_slli_epi64(g.s1, 17);
  const __m256i s2 = _mm256_xor_si256(g.s2, g.s0);
  const __m256i s3 = _mm256_xor_si256(g.s3, g.s1);
  g.s1 = _mm256_xor_si256(g.s1, s2);
  g.s0 = _mm256_xor_si256(g.s0, s3);
  g.s2 = _mm256_xor_si256(s2, t);
  g.s3 = Rotl4<45>(s3);
  return word;
}

}  // namespace kelbo::lanes

#endif
