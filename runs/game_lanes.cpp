#include "runs/game_lanes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "game/weeks.h"
#include "runs/lane_generator.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelbo {

namespace game_lanes_detail {

constexpr unsigned kMaxWidth = 8;
// Every outcome a game can have: (main 0..7) × (bonus 0..2).
constexpr unsigned kMaxRows = (kMaxMainDrawn + 1) * (kMaxBonusDrawn + 1);
// Tickets counted between two emptyings of the byte counters, at most.
constexpr unsigned kByteCount = 255;

// The words of a ticket of these drums in the lanes: its main numbers' low
// word, their high word past 63 numbers, its bonus drum's numbers.
constexpr unsigned PartsOf(const Drums& d) {
  return 1 + (d.main_numbers > 63 ? 1 : 0) + (d.bonus == BonusKind::kDrum ? 1 : 0);
}

struct alignas(64) Lanes8 {
  std::uint64_t lane[kMaxWidth];
};

// What the vector form reads and keeps: lane l of each array is lane l's
// run. The counts of each prize row are kept by slot, the jackpot's row in
// slot 0 and the others after it in the table's order.
struct Block {
  Lanes8 gen[4];
  Lanes8 played;
  Lanes8 slots[kMaxRows];
  // The last draw: main numbers' words, bonus drum's mask, bonus ball.
  Lanes8 main_low, main_high, bonus, ball;
  std::uint8_t jackpot = 0;  // bit l: lane l's last draw was its jackpot
  // tickets[t * parts + part]: ticket t of every lane (PartsOf).
  std::vector<Lanes8> tickets;
  unsigned ticket_count = 0;
  unsigned parts = 1;
  unsigned slot_count = 0;
  std::array<unsigned, kMaxRows> slot_of_row{};
  // The draw's radices, and each group's zone shifted up 32 bits.
  std::array<std::uint64_t, kMaxMainDrawn + kMaxBonusDrawn> radix{};
  std::array<std::uint64_t, 4> zone{};
  // shift[a][4 main + bonus + 1]: where the count of that outcome's slot s
  // lies in counter a, 8 (s - 8 a), for a slot of it; 64 (no count) for
  // another slot or none. Entry 0 is 0: the lookup's upper words read it.
  alignas(64) std::uint16_t shift[3][32] = {};
  // The same as bytes for the four lanes' pshufb: entries 0..15, then
  // 16..31, each in both halves of a 256-bit register.
  alignas(32) std::uint8_t shift_bytes[3][2][32] = {};
  // Draws between two emptyings of the byte counters: 1 past 255 tickets,
  // emptied too after each 255 tickets of a draw.
  unsigned flush_every = 1;
};

// The slot of each prize row.
std::vector<unsigned> SlotsOf(const Lottery& game) {
  const Outcome top = TopOutcome(game.drums);
  std::vector<unsigned> slot(game.prizes.size());
  unsigned next = 1;
  for (std::size_t r = 0; r < game.prizes.size(); ++r) slot[r] = game.prizes[r].outcome == top ? 0 : next++;
  return slot;
}

#if defined(__x86_64__)

#define KELBO_GAME_LANES8 "avx512f,avx512bw,avx512vpopcntdq"

using lanes::Gen8;
using lanes::Next8;

// Indices kFrom..kTo-1 cut from the low 32 bits of x in every lane (the
// multiply reads only them); the lanes outside the group's zone.
template <unsigned kFrom, unsigned kTo>
[[gnu::target(KELBO_GAME_LANES8), gnu::always_inline]] inline __mmask8 CutHalf8(__m512i x, const __m512i* radix,
                                                                               __m512i zone, __m512i* index) {
  __m512i p = x;
#pragma GCC unroll 3
  for (unsigned i = kFrom; i < kTo; ++i) {
    p = _mm512_mul_epu32(p, radix[i]);
    index[i] = _mm512_srli_epi64(p, 32);
  }
  return _mm512_cmpge_epu64_mask(_mm512_slli_epi64(p, 32), zone);
}

template <unsigned kCount, unsigned kWord>
struct WordGroups {
  static constexpr unsigned kLowFrom = 6 * kWord;
  static constexpr unsigned kLowTo = kLowFrom + 3 < kCount ? kLowFrom + 3 : kCount;
  static constexpr unsigned kHighTo = kLowTo + 3 < kCount ? kLowTo + 3 : kCount;
};

template <unsigned kCount, unsigned kWord>
[[gnu::target(KELBO_GAME_LANES8), gnu::always_inline]] inline __mmask8 CutWord8(__m512i word, const __m512i* radix,
                                                                               const __m512i* zone, __m512i* index) {
  using G = WordGroups<kCount, kWord>;
  __mmask8 ok = CutHalf8<G::kLowFrom, G::kLowTo>(word, radix, zone[2 * kWord], index);
  if constexpr (G::kLowTo < G::kHighTo)
    ok &= CutHalf8<G::kLowTo, G::kHighTo>(_mm512_srli_epi64(word, 32), radix, zone[2 * kWord + 1], index);
  return ok;
}

// Word kWord of every lane's draw: a lane whose word lies in a zone takes
// its next word for the same groups, the other lanes' generators held.
template <unsigned kCount, unsigned kWord>
[[gnu::target(KELBO_GAME_LANES8), gnu::always_inline]] inline void TakeWord8(Gen8& g, const __m512i* radix,
                                                                            const __m512i* zone, __m512i* index) {
  using G = WordGroups<kCount, kWord>;
  __mmask8 ok = CutWord8<kCount, kWord>(Next8(g), radix, zone, index);
  while (ok != 0xFF) [[unlikely]] {
    const auto again = static_cast<__mmask8>(~ok);
    Gen8 next = g;
    const __m512i word = Next8(next);
    g.s0 = _mm512_mask_mov_epi64(g.s0, again, next.s0);
    g.s1 = _mm512_mask_mov_epi64(g.s1, again, next.s1);
    g.s2 = _mm512_mask_mov_epi64(g.s2, again, next.s2);
    g.s3 = _mm512_mask_mov_epi64(g.s3, again, next.s3);
    __m512i fresh[kCount];
    const __mmask8 fresh_ok = CutWord8<kCount, kWord>(word, radix, zone, fresh);
    for (unsigned i = G::kLowFrom; i < G::kHighTo; ++i) index[i] = _mm512_mask_mov_epi64(index[i], again, fresh[i]);
    ok = static_cast<__mmask8>(ok | fresh_ok);
  }
}

// The byte counters added into the slots' counts, and back to 0.
template <unsigned kCounters>
[[gnu::target(KELBO_GAME_LANES8), gnu::always_inline]] inline void Flush8(Block& b, __m512i* counter) {
  const __m512i byte = _mm512_set1_epi64(0xFF);
#pragma GCC unroll 3
  for (unsigned a = 0; a < kCounters; ++a) {
#pragma GCC unroll 8
    for (unsigned p = 0; p < 8; ++p) {
      const unsigned s = 8 * a + p;
      if (s >= b.slot_count) break;
      const __m512i bytes = _mm512_and_si512(_mm512_srli_epi64(counter[a], 8 * p), byte);
      _mm512_store_si512(b.slots[s].lane, _mm512_add_epi64(_mm512_load_si512(b.slots[s].lane), bytes));
    }
    counter[a] = _mm512_setzero_si512();
  }
}

// Up to steps draws of a game of shape (kMain, kBonus, kBonusDrawn) in
// eight lanes, main numbers in two words when kWide, kCounters byte
// counters of eight slots each. The indices are placed from the last to the
// first: the last pick's index is its rank among the numbers left before
// it, and each earlier pick k moves every later rank at or above k up by
// one, so that each ends as its number's rank among all (the number less
// one). A ticket's main and bonus matches are popcounts; its outcome's slot
// counter, looked up by vpermw, gets one in its byte. The jackpot's slot is
// 0: its byte is the draw's test.
template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn, bool kWide, unsigned kCounters>
[[gnu::target(KELBO_GAME_LANES8), gnu::flatten]] std::uint64_t Play8(Block& b, std::uint64_t steps) {
  constexpr bool kBall = kBonus == BonusKind::kFromMain;
  constexpr bool kDrum = kBonus == BonusKind::kDrum;
  constexpr unsigned kCount = kMain + (kDrum ? kBonusDrawn : kBall ? 1 : 0);
  constexpr unsigned kWords = ((kCount + 2) / 3 + 1) / 2;
  constexpr unsigned kPicks = kMain + (kBall ? 1 : 0);
  constexpr unsigned kHighPart = 1, kBonusPart = kWide ? 2 : 1, kParts = 1 + (kWide ? 1 : 0) + (kDrum ? 1 : 0);
  Gen8 g{_mm512_load_si512(b.gen[0].lane), _mm512_load_si512(b.gen[1].lane), _mm512_load_si512(b.gen[2].lane),
         _mm512_load_si512(b.gen[3].lane)};
  __m512i radix[kCount];
  for (unsigned i = 0; i < kCount; ++i) radix[i] = _mm512_set1_epi64(static_cast<long long>(b.radix[i]));
  __m512i zone[2 * kWords];
  for (unsigned i = 0; i < 2 * kWords; ++i) zone[i] = _mm512_set1_epi64(static_cast<long long>(b.zone[i]));
  __m512i shift[kCounters], counter[kCounters];
  for (unsigned a = 0; a < kCounters; ++a) {
    shift[a] = _mm512_load_si512(b.shift[a]);
    counter[a] = _mm512_setzero_si512();
  }
  const __m512i one = _mm512_set1_epi64(1), sixty_four = _mm512_set1_epi64(64);
  const __m512i jackpot_byte = _mm512_set1_epi64(0xFF);
  const Lanes8* const tickets = b.tickets.data();
  const unsigned ticket_count = b.ticket_count, flush_every = b.flush_every;
  __m512i main_low = _mm512_setzero_si512(), main_high = main_low, bonus = main_low, ball = main_low;
  std::uint64_t k = 0;
  unsigned since = 0;
  __mmask8 jackpot = 0;
  while (k < steps) {
    __m512i index[kCount];
    TakeWord8<kCount, 0>(g, radix, zone, index);
    if constexpr (kWords > 1) TakeWord8<kCount, 1>(g, radix, zone, index);
    __m512i rank[kPicks];
    rank[kPicks - 1] = index[kPicks - 1];
#pragma GCC unroll 8
    for (unsigned back = 1; back < kPicks; ++back) {
      const unsigned j = kPicks - 1 - back;
      rank[j] = index[j];
#pragma GCC unroll 8
      for (unsigned i = j + 1; i < kPicks; ++i)
        rank[i] = _mm512_mask_add_epi64(rank[i], _mm512_cmpge_epu64_mask(rank[i], index[j]), rank[i], one);
    }
    main_low = _mm512_setzero_si512();
    main_high = _mm512_setzero_si512();
#pragma GCC unroll 8
    for (unsigned i = 0; i < kMain; ++i) {
      // A shift of 64 or more (a number past 63, or below 64 less 64) is 0.
      const __m512i number = _mm512_add_epi64(rank[i], one);
      main_low = _mm512_or_si512(main_low, _mm512_sllv_epi64(one, number));
      if constexpr (kWide) main_high = _mm512_or_si512(main_high, _mm512_sllv_epi64(one, _mm512_sub_epi64(number, sixty_four)));
    }
    __m512i ball_low = _mm512_setzero_si512(), ball_high = ball_low;
    if constexpr (kBall) {
      ball = _mm512_add_epi64(rank[kMain], one);
      ball_low = _mm512_sllv_epi64(one, ball);
      if constexpr (kWide) ball_high = _mm512_sllv_epi64(one, _mm512_sub_epi64(ball, sixty_four));
    }
    if constexpr (kDrum) {
      bonus = _mm512_sllv_epi64(one, _mm512_add_epi64(index[kMain], one));
      if constexpr (kBonusDrawn == 2) {
        const __m512i second = _mm512_mask_add_epi64(
            index[kMain + 1], _mm512_cmpge_epu64_mask(index[kMain + 1], index[kMain]), index[kMain + 1], one);
        bonus = _mm512_or_si512(bonus, _mm512_sllv_epi64(one, _mm512_add_epi64(second, one)));
      }
    }
    for (unsigned t = 0; t < ticket_count; ++t) {
      // Past 255 tickets, the counters emptied after each 255: no byte
      // counts past 255.
      if (t % kByteCount == 0 && t != 0) [[unlikely]] {
        jackpot = static_cast<__mmask8>(jackpot | _mm512_test_epi64_mask(counter[0], jackpot_byte));
        Flush8<kCounters>(b, counter);
      }
      const Lanes8* const ticket = tickets + t * kParts;
      const __m512i low = _mm512_load_si512(ticket[0].lane);
      __m512i main = _mm512_popcnt_epi64(_mm512_and_si512(low, main_low));
      __m512i high = _mm512_setzero_si512();
      if constexpr (kWide) {
        high = _mm512_load_si512(ticket[kHighPart].lane);
        main = _mm512_add_epi64(main, _mm512_popcnt_epi64(_mm512_and_si512(high, main_high)));
      }
      __m512i slot = _mm512_add_epi64(_mm512_slli_epi64(main, 2), one);
      if constexpr (kBall) {
        __m512i in = _mm512_and_si512(low, ball_low);
        if constexpr (kWide) in = _mm512_or_si512(in, _mm512_and_si512(high, ball_high));
        slot = _mm512_mask_add_epi64(slot, _mm512_test_epi64_mask(in, in), slot, one);
      }
      if constexpr (kDrum)
        slot = _mm512_add_epi64(
            slot, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_load_si512(ticket[kBonusPart].lane), bonus)));
#pragma GCC unroll 3
      for (unsigned a = 0; a < kCounters; ++a)
        counter[a] = _mm512_add_epi64(counter[a], _mm512_sllv_epi64(one, _mm512_permutexvar_epi16(slot, shift[a])));
    }
    ++k;
    jackpot = static_cast<__mmask8>(jackpot | _mm512_test_epi64_mask(counter[0], jackpot_byte));
    if (jackpot != 0) [[unlikely]]
      break;
    if (++since == flush_every) {
      Flush8<kCounters>(b, counter);
      since = 0;
    }
  }
  Flush8<kCounters>(b, counter);
  _mm512_store_si512(b.gen[0].lane, g.s0);
  _mm512_store_si512(b.gen[1].lane, g.s1);
  _mm512_store_si512(b.gen[2].lane, g.s2);
  _mm512_store_si512(b.gen[3].lane, g.s3);
  _mm512_store_si512(b.played.lane, _mm512_add_epi64(_mm512_load_si512(b.played.lane), _mm512_set1_epi64(static_cast<long long>(k))));
  _mm512_store_si512(b.main_low.lane, main_low);
  _mm512_store_si512(b.main_high.lane, main_high);
  _mm512_store_si512(b.bonus.lane, bonus);
  _mm512_store_si512(b.ball.lane, ball);
  b.jackpot = jackpot;
  return k;
}

#define KELBO_GAME_LANES4 "avx2"

using lanes::Gen4;
using lanes::Next4;

// As CutHalf8, the rest and the zone both below 2^32: the lanes in the
// zone as all ones.
template <unsigned kFrom, unsigned kTo>
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline __m256i CutHalf4(__m256i x, const __m256i* radix,
                                                                              __m256i zone, __m256i* index) {
  __m256i p = x;
#pragma GCC unroll 3
  for (unsigned i = kFrom; i < kTo; ++i) {
    p = _mm256_mul_epu32(p, radix[i]);
    index[i] = _mm256_srli_epi64(p, 32);
  }
  return _mm256_cmpgt_epi64(zone, _mm256_and_si256(p, _mm256_set1_epi64x(0xFFFFFFFF)));
}

template <unsigned kCount, unsigned kWord>
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline __m256i CutWord4(__m256i word, const __m256i* radix,
                                                                              const __m256i* zone, __m256i* index) {
  using G = WordGroups<kCount, kWord>;
  __m256i in_zone = CutHalf4<G::kLowFrom, G::kLowTo>(word, radix, zone[2 * kWord], index);
  if constexpr (G::kLowTo < G::kHighTo)
    in_zone = _mm256_or_si256(
        in_zone, CutHalf4<G::kLowTo, G::kHighTo>(_mm256_srli_epi64(word, 32), radix, zone[2 * kWord + 1], index));
  return in_zone;
}

template <unsigned kCount, unsigned kWord>
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline void TakeWord4(Gen4& g, const __m256i* radix,
                                                                            const __m256i* zone, __m256i* index) {
  using G = WordGroups<kCount, kWord>;
  __m256i again = CutWord4<kCount, kWord>(Next4(g), radix, zone, index);
  while (!_mm256_testz_si256(again, again)) [[unlikely]] {
    Gen4 next = g;
    const __m256i word = Next4(next);
    g.s0 = _mm256_blendv_epi8(g.s0, next.s0, again);
    g.s1 = _mm256_blendv_epi8(g.s1, next.s1, again);
    g.s2 = _mm256_blendv_epi8(g.s2, next.s2, again);
    g.s3 = _mm256_blendv_epi8(g.s3, next.s3, again);
    __m256i fresh[kCount];
    const __m256i fresh_in_zone = CutWord4<kCount, kWord>(word, radix, zone, fresh);
    for (unsigned i = G::kLowFrom; i < G::kHighTo; ++i) index[i] = _mm256_blendv_epi8(index[i], fresh[i], again);
    again = _mm256_and_si256(again, fresh_in_zone);
  }
}

template <unsigned kCounters>
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline void Flush4(Block& b, __m256i* counter) {
  const __m256i byte = _mm256_set1_epi64x(0xFF);
#pragma GCC unroll 3
  for (unsigned a = 0; a < kCounters; ++a) {
#pragma GCC unroll 8
    for (unsigned p = 0; p < 8; ++p) {
      const unsigned s = 8 * a + p;
      if (s >= b.slot_count) break;
      const __m256i bytes = _mm256_and_si256(_mm256_srli_epi64(counter[a], static_cast<int>(8 * p)), byte);
      __m256i* const slot = reinterpret_cast<__m256i*>(b.slots[s].lane);
      _mm256_store_si256(slot, _mm256_add_epi64(_mm256_load_si256(slot), bytes));
    }
    counter[a] = _mm256_setzero_si256();
  }
}

[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline __m256i Load4(const Lanes8& v) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(v.lane));
}
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline void Store4(Lanes8& v, __m256i x) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(v.lane), x);
}

// The table's entries of each nibble of x, added in each byte.
[[gnu::target(KELBO_GAME_LANES4), gnu::always_inline]] inline __m256i Count4(__m256i table, __m256i nibble, __m256i x) {
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(x, nibble)),
                         _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
}

// The form of Play8 in four lanes of AVX2, which has no popcount, no
// opmasks and no word lookup: a ticket's matches are counted a nibble at a
// time by pshufb, from a table of four times the bits for the main numbers
// and of the bits for the bonus's, so that the bytes' sum (psadbw) is
// 4 main + bonus at once; a slot's shift is looked up by two pshufb, one
// for each half of the 32 outcomes.
template <unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn, bool kWide, unsigned kCounters>
[[gnu::target(KELBO_GAME_LANES4), gnu::flatten]] std::uint64_t Play4(Block& b, std::uint64_t steps) {
  constexpr bool kBall = kBonus == BonusKind::kFromMain;
  constexpr bool kDrum = kBonus == BonusKind::kDrum;
  constexpr unsigned kCount = kMain + (kDrum ? kBonusDrawn : kBall ? 1 : 0);
  constexpr unsigned kWords = ((kCount + 2) / 3 + 1) / 2;
  constexpr unsigned kPicks = kMain + (kBall ? 1 : 0);
  constexpr unsigned kHighPart = 1, kBonusPart = kWide ? 2 : 1, kParts = 1 + (kWide ? 1 : 0) + (kDrum ? 1 : 0);
  Gen4 g{Load4(b.gen[0]), Load4(b.gen[1]), Load4(b.gen[2]), Load4(b.gen[3])};
  __m256i radix[kCount];
  for (unsigned i = 0; i < kCount; ++i) radix[i] = _mm256_set1_epi64x(static_cast<long long>(b.radix[i]));
  __m256i zone[2 * kWords];
  for (unsigned i = 0; i < 2 * kWords; ++i) zone[i] = _mm256_set1_epi64x(static_cast<long long>(b.zone[i] >> 32));
  __m256i shift_low[kCounters], shift_high[kCounters], counter[kCounters];
  for (unsigned a = 0; a < kCounters; ++a) {
    shift_low[a] = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.shift_bytes[a][0]));
    shift_high[a] = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.shift_bytes[a][1]));
    counter[a] = _mm256_setzero_si256();
  }
  const __m256i one = _mm256_set1_epi64x(1), sixty_four = _mm256_set1_epi64x(64), zero = _mm256_setzero_si256();
  const __m256i nibble = _mm256_set1_epi8(0x0F), jackpot_byte = _mm256_set1_epi64x(0xFF);
  // The bits of each nibble, four times them.
  const __m256i bits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2,
                                        3, 2, 3, 3, 4);
  const __m256i bits4 = _mm256_slli_epi16(bits, 2);
  const Lanes8* const tickets = b.tickets.data();
  const unsigned ticket_count = b.ticket_count, flush_every = b.flush_every;
  __m256i main_low = zero, main_high = zero, bonus = zero, ball = zero;
  std::uint64_t k = 0;
  unsigned since = 0;
  // The jackpot bytes of the counters emptied within a draw (past 255
  // tickets).
  __m256i hits = zero;
  while (k < steps) {
    __m256i index[kCount];
    TakeWord4<kCount, 0>(g, radix, zone, index);
    if constexpr (kWords > 1) TakeWord4<kCount, 1>(g, radix, zone, index);
    // As Play8's: a rank at or above k (above k - 1) moves up one.
    __m256i rank[kPicks];
    rank[kPicks - 1] = index[kPicks - 1];
#pragma GCC unroll 8
    for (unsigned back = 1; back < kPicks; ++back) {
      const unsigned j = kPicks - 1 - back;
      rank[j] = index[j];
      const __m256i below = _mm256_sub_epi64(index[j], one);
#pragma GCC unroll 8
      for (unsigned i = j + 1; i < kPicks; ++i) rank[i] = _mm256_sub_epi64(rank[i], _mm256_cmpgt_epi64(rank[i], below));
    }
    main_low = zero;
    main_high = zero;
#pragma GCC unroll 8
    for (unsigned i = 0; i < kMain; ++i) {
      const __m256i number = _mm256_add_epi64(rank[i], one);
      main_low = _mm256_or_si256(main_low, _mm256_sllv_epi64(one, number));
      if constexpr (kWide) main_high = _mm256_or_si256(main_high, _mm256_sllv_epi64(one, _mm256_sub_epi64(number, sixty_four)));
    }
    __m256i ball_low = zero, ball_high = zero;
    if constexpr (kBall) {
      ball = _mm256_add_epi64(rank[kMain], one);
      ball_low = _mm256_sllv_epi64(one, ball);
      if constexpr (kWide) ball_high = _mm256_sllv_epi64(one, _mm256_sub_epi64(ball, sixty_four));
    }
    if constexpr (kDrum) {
      bonus = _mm256_sllv_epi64(one, _mm256_add_epi64(index[kMain], one));
      if constexpr (kBonusDrawn == 2) {
        const __m256i second = _mm256_sub_epi64(
            index[kMain + 1], _mm256_cmpgt_epi64(index[kMain + 1], _mm256_sub_epi64(index[kMain], one)));
        bonus = _mm256_or_si256(bonus, _mm256_sllv_epi64(one, _mm256_add_epi64(second, one)));
      }
    }
    for (unsigned t = 0; t < ticket_count; ++t) {
      if (t % kByteCount == 0 && t != 0) [[unlikely]] {
        hits = _mm256_or_si256(hits, _mm256_and_si256(counter[0], jackpot_byte));
        Flush4<kCounters>(b, counter);
      }
      const Lanes8* const ticket = tickets + t * kParts;
      const __m256i low = Load4(ticket[0]);
      __m256i bytes = Count4(bits4, nibble, _mm256_and_si256(low, main_low));
      __m256i high = zero;
      if constexpr (kWide) {
        high = Load4(ticket[kHighPart]);
        bytes = _mm256_add_epi8(bytes, Count4(bits4, nibble, _mm256_and_si256(high, main_high)));
      }
      if constexpr (kBall) {
        __m256i in = _mm256_and_si256(low, ball_low);
        if constexpr (kWide) in = _mm256_or_si256(in, _mm256_and_si256(high, ball_high));
        bytes = _mm256_add_epi8(bytes, Count4(bits, nibble, in));
      }
      if constexpr (kDrum) bytes = _mm256_add_epi8(bytes, Count4(bits, nibble, _mm256_and_si256(Load4(ticket[kBonusPart]), bonus)));
      // 4 main + bonus + 1 in each lane's low byte, its other bytes 0.
      const __m256i slot = _mm256_add_epi64(_mm256_sad_epu8(bytes, zero), one);
      // Bit 4 of the slot as each byte's top bit: the upper table for it.
      const __m256i upper = _mm256_slli_epi64(slot, 3);
#pragma GCC unroll 3
      for (unsigned a = 0; a < kCounters; ++a) {
        const __m256i by = _mm256_blendv_epi8(_mm256_shuffle_epi8(shift_low[a], slot),
                                              _mm256_shuffle_epi8(shift_high[a], slot), upper);
        counter[a] = _mm256_add_epi64(counter[a], _mm256_sllv_epi64(one, by));
      }
    }
    ++k;
    const __m256i won = _mm256_or_si256(hits, _mm256_and_si256(counter[0], jackpot_byte));
    if (!_mm256_testz_si256(won, won)) [[unlikely]]
      break;
    if (++since == flush_every) {
      Flush4<kCounters>(b, counter);
      since = 0;
    }
  }
  // The lanes whose jackpot byte is set.
  const __m256i won = _mm256_cmpeq_epi64(_mm256_or_si256(hits, _mm256_and_si256(counter[0], jackpot_byte)), zero);
  const auto lanes = static_cast<std::uint8_t>(~_mm256_movemask_pd(_mm256_castsi256_pd(won)) & 0xF);
  Flush4<kCounters>(b, counter);
  Store4(b.gen[0], g.s0);
  Store4(b.gen[1], g.s1);
  Store4(b.gen[2], g.s2);
  Store4(b.gen[3], g.s3);
  Store4(b.played, _mm256_add_epi64(Load4(b.played), _mm256_set1_epi64x(static_cast<long long>(k))));
  Store4(b.main_low, main_low);
  Store4(b.main_high, main_high);
  Store4(b.bonus, bonus);
  Store4(b.ball, ball);
  b.jackpot = lanes;
  return k;
}

template <unsigned kWidth, unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn, bool kWide, unsigned kCounters>
PlayFn FormOf() {
  if constexpr (kWidth == 8) return &Play8<kMain, kBonus, kBonusDrawn, kWide, kCounters>;
  return &Play4<kMain, kBonus, kBonusDrawn, kWide, kCounters>;
}

template <unsigned kWidth, unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn, bool kWide>
PlayFn FormOfCounters(unsigned counters) {
  switch (counters) {
    case 1: return FormOf<kWidth, kMain, kBonus, kBonusDrawn, kWide, 1>();
    case 2: return FormOf<kWidth, kMain, kBonus, kBonusDrawn, kWide, 2>();
    case 3: return FormOf<kWidth, kMain, kBonus, kBonusDrawn, kWide, 3>();
    default: break;
  }
  return nullptr;
}

template <unsigned kWidth, unsigned kMain, BonusKind kBonus, unsigned kBonusDrawn>
PlayFn FormOfWide(bool wide, unsigned counters) {
  return wide ? FormOfCounters<kWidth, kMain, kBonus, kBonusDrawn, true>(counters)
              : FormOfCounters<kWidth, kMain, kBonus, kBonusDrawn, false>(counters);
}

template <unsigned kWidth, unsigned kMain>
PlayFn FormOfBonus(const Drums& d, unsigned counters) {
  const bool wide = d.main_numbers > 63;
  switch (d.bonus) {
    case BonusKind::kNone: return FormOfWide<kWidth, kMain, BonusKind::kNone, 0>(wide, counters);
    case BonusKind::kFromMain: return FormOfWide<kWidth, kMain, BonusKind::kFromMain, 0>(wide, counters);
    case BonusKind::kDrum:
      if (d.bonus_drawn == 1) return FormOfWide<kWidth, kMain, BonusKind::kDrum, 1>(wide, counters);
      if (d.bonus_drawn == 2) return FormOfWide<kWidth, kMain, BonusKind::kDrum, 2>(wide, counters);
      break;
  }
  return nullptr;
}

template <unsigned kWidth>
PlayFn FormOfDrums(const Drums& d, unsigned counters) {
  switch (d.main_drawn) {
    case 1: return FormOfBonus<kWidth, 1>(d, counters);
    case 2: return FormOfBonus<kWidth, 2>(d, counters);
    case 3: return FormOfBonus<kWidth, 3>(d, counters);
    case 4: return FormOfBonus<kWidth, 4>(d, counters);
    case 5: return FormOfBonus<kWidth, 5>(d, counters);
    case 6: return FormOfBonus<kWidth, 6>(d, counters);
    case 7: return FormOfBonus<kWidth, 7>(d, counters);
    default: break;
  }
  return nullptr;
}

#endif

// The vector form of this width (8: AVX-512 F, BW and VPOPCNTDQ; 4: AVX2)
// for these drums and prize rows, or null.
PlayFn FormOf(const Drums& d, std::size_t rows, unsigned width) {
#if defined(__x86_64__)
  const unsigned counters = static_cast<unsigned>((rows + 7) / 8);
  if (width == 8) return FormOfDrums<8>(d, counters);
  if (width == 4) return FormOfDrums<4>(d, counters);
#else
  (void)d;
  (void)rows;
  (void)width;
#endif
  return nullptr;
}

}  // namespace game_lanes_detail

using game_lanes_detail::Block;
using game_lanes_detail::Lanes8;
using game_lanes_detail::kMaxWidth;

GameLanes::GameLanes(const GamePlayer& player, unsigned width, bool plain)
    : player_(player), width_(width), runs_(width) {
  const Lottery& game = player.game();
  const Drums& d = game.drums;
  row_of_.assign((kMaxMainDrawn + 1) * 3, -1);
  const Outcome top = TopOutcome(d);
  for (std::size_t r = 0; r < game.prizes.size(); ++r) {
    const Outcome o = game.prizes[r].outcome;
    row_of_[o.main * 3 + o.bonus] = static_cast<int>(r);
    if (o == top) jackpot_row_ = static_cast<int>(r);
  }
  if (plain) return;
  play_ = game_lanes_detail::FormOf(d, game.prizes.size(), width);
  if (play_ == nullptr) return;
  block_ = std::make_unique<Block>();
  Block& b = *block_;
  // Lanes without a run draw on a generator of their own and match nothing.
  for (unsigned l = 0; l < kMaxWidth; ++l) {
    Xoshiro256 gen;
    gen.Seed(l);
    const Xoshiro256::State s = gen.GetState();
    for (unsigned i = 0; i < 4; ++i) b.gen[i].lane[l] = s[i];
  }
  const DrawRadices radices = RadicesOf(d);
  for (unsigned i = 0; i < radices.count; ++i) b.radix[i] = radices.radix[i];
  for (unsigned g = 0; g < radices.Groups(); ++g) {
    std::uint64_t product = 1;
    for (unsigned i = 3 * g; i < std::min(radices.count, 3 * g + 3); ++i) product *= radices.radix[i];
    b.zone[g] = ((std::uint64_t{1} << 32) % product) << 32;
  }
  const GameRunInPlay sample = player.Begin(0);
  b.ticket_count = static_cast<unsigned>(sample.tickets.size());
  b.parts = game_lanes_detail::PartsOf(d);
  b.tickets.assign(std::size_t{b.ticket_count} * b.parts, {});
  b.flush_every = std::max(1u, game_lanes_detail::kByteCount / std::max(1u, b.ticket_count));
  b.slot_count = static_cast<unsigned>(game.prizes.size());
  const std::vector<unsigned> slots = game_lanes_detail::SlotsOf(game);
  std::copy(slots.begin(), slots.end(), b.slot_of_row.begin());
  for (auto& counter : b.shift) std::fill(std::begin(counter) + 1, std::end(counter), std::uint16_t{64});
  for (std::size_t r = 0; r < game.prizes.size(); ++r) {
    const Outcome o = game.prizes[r].outcome;
    const unsigned s = slots[r];
    b.shift[s / 8][4 * o.main + o.bonus + 1] = static_cast<std::uint16_t>(8 * (s % 8));
  }
  for (unsigned a = 0; a < 3; ++a)
    for (unsigned e = 0; e < 32; ++e) {
      b.shift_bytes[a][e / 16][e % 16] = static_cast<std::uint8_t>(b.shift[a][e]);
      b.shift_bytes[a][e / 16][e % 16 + 16] = static_cast<std::uint8_t>(b.shift[a][e]);
    }
}

GameLanes::~GameLanes() = default;

void GameLanes::Put(unsigned l, GameRunInPlay&& run) {
  runs_[l] = std::move(run);
  if (!block_) return;
  Block& b = *block_;
  const GameRunInPlay& r = runs_[l];
  const Xoshiro256::State s = r.gen.GetState();
  for (unsigned i = 0; i < 4; ++i) b.gen[i].lane[l] = s[i];
  b.played.lane[l] = r.played;
  const Drums& d = player_.game().drums;
  for (unsigned t = 0; t < b.ticket_count; ++t) {
    Lanes8* const ticket = &b.tickets[t * b.parts];
    unsigned part = 0;
    ticket[part++].lane[l] = static_cast<std::uint64_t>(r.tickets[t].main);
    if (d.main_numbers > 63) ticket[part++].lane[l] = static_cast<std::uint64_t>(r.tickets[t].main >> 64);
    if (d.bonus == BonusKind::kDrum) ticket[part].lane[l] = r.tickets[t].bonus;
  }
  for (std::size_t row = 0; row < b.slot_count; ++row) b.slots[b.slot_of_row[row]].lane[l] = r.tallies[row];
  b.jackpot = static_cast<std::uint8_t>(b.jackpot & ~(1u << l));
}

GameRunInPlay GameLanes::Take(unsigned l) {
  GameRunInPlay run = std::move(runs_[l]);
  runs_[l] = GameRunInPlay{};
  if (!block_) return run;
  Block& b = *block_;
  Xoshiro256::State s{};
  for (unsigned i = 0; i < 4; ++i) s[i] = b.gen[i].lane[l];
  run.gen.SetState(s);
  run.played = b.played.lane[l];
  for (std::size_t row = 0; row < b.slot_count; ++row) run.tallies[row] = b.slots[b.slot_of_row[row]].lane[l];
  if ((b.jackpot >> l) & 1) {
    run.jackpot = true;
    run.drawing.main = static_cast<MainMask>(b.main_high.lane[l]) << 64 | b.main_low.lane[l];
    const Drums& d = player_.game().drums;
    if (d.bonus == BonusKind::kDrum) run.drawing.bonus = static_cast<BonusMask>(b.bonus.lane[l]);
    if (d.bonus == BonusKind::kFromMain) run.drawing.ball = static_cast<std::uint8_t>(b.ball.lane[l]);
  }
  // A free lane matches nothing.
  for (unsigned t = 0; t < b.ticket_count; ++t)
    for (unsigned p = 0; p < b.parts; ++p) b.tickets[t * b.parts + p].lane[l] = 0;
  b.jackpot = static_cast<std::uint8_t>(b.jackpot & ~(1u << l));
  return run;
}

std::uint64_t GameLanes::Played(unsigned l) const { return block_ ? block_->played.lane[l] : runs_[l].played; }

bool GameLanes::Jackpot(unsigned l) const { return block_ ? ((block_->jackpot >> l) & 1) != 0 : runs_[l].jackpot; }

bool GameLanes::StepPlainly(GameRunInPlay& run) const {
  const Drums& d = player_.game().drums;
  const GameDrawing w = DrawGame(d, run.gen);
  ++run.played;
  for (const GameTicket& ticket : run.tickets) {
    const Outcome o = Match(d, ticket, w);
    const int row = row_of_[o.main * 3 + o.bonus];
    if (row < 0) continue;
    ++run.tallies[static_cast<std::size_t>(row)];
    if (row == jackpot_row_ && !run.jackpot) {
      run.jackpot = true;
      run.drawing = w;
    }
  }
  return run.jackpot;
}

std::uint64_t GameLanes::Play(std::uint64_t steps) {
  if (block_) return play_(*block_, steps);
  for (std::uint64_t s = 0; s < steps;) {
    ++s;
    bool jackpot = false;
    // A lane without a run holds no tickets: it is not stepped.
    for (GameRunInPlay& run : runs_)
      if (!run.tallies.empty()) jackpot |= StepPlainly(run);
    if (jackpot) return s;
  }
  return steps;
}

unsigned GameLanesWidth(const Lottery& game, unsigned tickets) {
  const WeekWay& way = WeekWayInUse();
  if (way.lanes <= 1 || tickets > kMaxTicketsPerDraw) return 1;
  // Four lanes are kept where they reach 1.2 times the one-run engine. They
  // lose to it from 6 tickets on, until its counts leave the first-level
  // cache: past 32 tickets, or past 48 where the lanes count more than eight
  // prize rows (a second byte counter). Up to 5 tickets they win by 1.25 to
  // 1.3 times, but a bonus drum's draws bring them to 1.15 (EuroMillions)
  // and 1.2 (Powerball).
  const unsigned many = game.prizes.size() <= 8 ? 32 : 48;
  const bool few_win = game.drums.bonus != BonusKind::kDrum;
  if (way.lanes == 4 && tickets <= many && (tickets > 5 || !few_win)) return 1;
  if (game_lanes_detail::FormOf(game.drums, game.prizes.size(), way.lanes) == nullptr) return 1;
  return way.lanes;
}

}  // namespace kelbo
