#include "game/weeks.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

// ---- Keeping a stretch's figures in registers ----
//
// A week that stores its figures into the record spends more on the stores
// than on its drawing: six counts and a few figures in one cache line, each
// read back the next week. A stretch keeps them in registers: the counts in
// bytes, carried into 16-bit lanes every 255 weeks (kWeeksAtOnce), and
// everything into the record at the stretch's end (Finish) or before a
// 16-bit lane could fill. What the record holds then is what a week at a
// time leaves: the tests hold every way to the record's own road
// (RecordKeeping).

// Weeks a keeping holds before its 16-bit lanes go into the record: below
// 65,536 by a carry's weeks.
constexpr std::uint64_t kWeeksInLanes = 65'535 - 255;

// The weeks' count, games, years and charge for weeks weeks, as CountWeek
// and ChargeWeek leave them week by week; the winnings of the tallies.
void KeepWeeks(GameState& game, std::uint64_t weeks) {
  game.GamesPlayed += static_cast<std::int64_t>(weeks);
  game.BucksSpent += static_cast<std::int64_t>(weeks) * kWeekCharge;
  if (game.Weeks >= 0 && game.Weeks < 52) {
    const std::uint64_t w = static_cast<std::uint64_t>(game.Weeks) + weeks;
    game.Years += static_cast<std::int64_t>(w / 52);
    game.Weeks = static_cast<std::int16_t>(w % 52);
  } else {
    // A count no week leaves, set by hand: as CountWeek takes it.
    for (std::uint64_t i = 0; i < weeks; ++i) {
      game.Weeks = static_cast<std::int16_t>(game.Weeks + 1);
      if (game.Weeks == 52) {
        game.Weeks = 0;
        ++game.Years;
      }
    }
  }
  ComputeBucksWon(game);
}

// The counts of the numbers drawn, one byte each in four vectors of 16
// (SSE on x86-64, NEON on arm64, through the compiler's vector types): a
// drawing adds one to its numbers' bytes without a store. Each vector holds
// the numbers 16·b to 16·b + 15, number 16·b + i in byte 2i for i below 8
// and in byte 2(i - 8) + 1 above: bytes 2b and 2b + 1 of the mask spread
// over the vector, each lane tested for its own bit.
class ByteCounts {
 public:
  void Add(NumberMask mask) {
    const Bytes m = std::bit_cast<Bytes>(Words64{mask, 0});
    Spread<0>(m);
    Spread<1>(m);
    Spread<2>(m);
    Spread<3>(m);
  }
  // The bytes (up to 255 weeks) carried into 16-bit lanes (up to 65,535).
  void Carry() {
    for (int b = 0; b < 4; ++b) {
      wide_[2 * b] += __builtin_convertvector(
          __builtin_shufflevector(counts_[b], counts_[b], 0, 1, 2, 3, 4, 5, 6, 7), Words16);
      wide_[2 * b + 1] += __builtin_convertvector(
          __builtin_shufflevector(counts_[b], counts_[b], 8, 9, 10, 11, 12, 13, 14, 15), Words16);
      counts_[b] = Bytes{};
    }
  }
  // The lanes added into the record's counts, and back to 0 (after Carry).
  void AddTo(std::array<std::uint64_t, 50>& counts) {
    for (unsigned n = 1; n <= 49; ++n) {
      const unsigned b = n / 16, i = n % 16;
      const unsigned lane = i < 8 ? 2 * i : 2 * (i - 8) + 1;
      counts[n] += wide_[2 * b + lane / 8][lane % 8];
    }
    for (Words16& w : wide_) w = Words16{};
  }

 private:
  typedef std::uint8_t Bytes __attribute__((vector_size(16)));
  typedef std::uint16_t Words16 __attribute__((vector_size(16)));
  typedef std::uint64_t Words64 __attribute__((vector_size(16)));
  static constexpr Bytes kBit = {1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64, 128, 128};
  template <int b>
  void Spread(Bytes m) {
    const Bytes bytes = __builtin_shufflevector(m, m, 2 * b, 2 * b + 1, 2 * b, 2 * b + 1, 2 * b, 2 * b + 1, 2 * b,
                                                2 * b + 1, 2 * b, 2 * b + 1, 2 * b, 2 * b + 1, 2 * b, 2 * b + 1,
                                                2 * b, 2 * b + 1);
    counts_[b] -= std::bit_cast<Bytes>((bytes & kBit) == kBit);
  }
  Bytes counts_[4] = {};
  Words16 wide_[8] = {};  // bytes 0..7 and 8..15 of each of the four
};

// What a set's matches add to the tallies, packed 16 bits each for three,
// four, five and six matches (the AVX-512 way looks the same up in a register).
constexpr std::uint64_t kTallyOfMatches[8] = {0, 0, 0, 1, std::uint64_t{1} << 16, std::uint64_t{1} << 32,
                                              std::uint64_t{1} << 48, 0};

// Adds packed tallies (16 bits each) into the record's.
void KeepTallies(GameState& game, std::uint64_t tallies) {
  game.ThreeMatches += static_cast<std::int64_t>(tallies & 0xFFFF);
  game.FourMatches += static_cast<std::int64_t>((tallies >> 16) & 0xFFFF);
  game.FiveMatches += static_cast<std::int64_t>((tallies >> 32) & 0xFFFF);
  game.SixMatches = static_cast<std::int16_t>(game.SixMatches + static_cast<int>(tallies >> 48));
}

// Any processor: the counts in ByteCounts; each set's matches looked up in
// kTallyOfMatches and added to the tallies in a register, so that no week
// branches on its matches (a week in eleven matches three somewhere, too
// many to predict). The matches by popcount of the sets' masks while they
// score as the counts do (kByMask, SetsByMask), else as ScoreSix scores them,
// from PickCounts.
template <bool kByMask>
class StretchKeeping {
 public:
  static constexpr std::uint64_t kWeeksAtOnce = 255;
  static constexpr bool kLooksAtTheJackpotAtKeep = true;
  explicit StretchKeeping(GameState& game) : game_(&game) { jackpot_ = game.SixMatches != 0; }
  void Draw(const drawing::Six& six) {
    mask_ = six.mask;
    counts_.Add(six.mask);
  }
  void Score(const drawing::Six& six) {
    if constexpr (kByMask) {
#pragma GCC unroll 5
      for (int s = 0; s < 5; ++s) tallies_ += kTallyOfMatches[std::popcount(six.mask & game_->SetMasks[s])];
    } else {
      std::uint64_t m = 0;
#pragma GCC unroll 6
      for (const unsigned n : six.numbers) m += game_->PickCounts[n];
      // Byte s - 1 of m is set s's matches, 0 to 6.
#pragma GCC unroll 5
      for (int s = 0; s < 5; ++s) tallies_ += kTallyOfMatches[(m >> (8 * s)) & 7];
    }
  }
  void EndWeek() {}
  bool Jackpot() const { return jackpot_ || tallies_ >= std::uint64_t{1} << 48; }
  void Keep(std::uint64_t weeks) {
    jackpot_ = Jackpot();
    counts_.Carry();
    // The tallies of five sets fill 16 bits in 13,107 weeks: each carry's
    // into the record.
    KeepTallies(*game_, tallies_);
    tallies_ = 0;
    weeks_ += weeks;
    if (weeks_ > kWeeksInLanes) Finish();
  }
  void Finish() {
    if (weeks_ == 0) return;
    game_->DrawnMask = mask_;
    counts_.AddTo(game_->DrawCounts);
    KeepWeeks(*game_, weeks_);
    weeks_ = 0;
  }

 private:
  GameState* game_;
  ByteCounts counts_;
  NumberMask mask_ = 0;
  std::uint64_t tallies_ = 0;
  std::uint64_t weeks_ = 0;  // played, not yet in the record
  bool jackpot_ = false;
};

// The stretch on Place and the keeping that scores the sets as they are.
template <typename Place>
inline std::uint64_t PlayKeptInRegisters(GameState& game, Xoshiro256& gen, std::uint64_t n) {
  if (game.SetsByMask) return PlayWeeksOn<Place, StretchKeeping<true>>(game, gen, n);
  return PlayWeeksOn<Place, StretchKeeping<false>>(game, gen, n);
}

// Each way's stretch, compiled for what it needs: the target attribute lets
// this function use BMI2 or AVX-512, and flatten inlines the whole week into
// it (the week function and its parts, compiled for the plain processor, take
// on this function's target where they are inlined). The rest of the program
// stays plain x86-64-v2 (or arm64).
[[gnu::flatten]] std::uint64_t PlayPortable(GameState& game, Xoshiro256& gen, std::uint64_t n) {
  return PlayKeptInRegisters<drawing::PortablePlace>(game, gen, n);
}

#if defined(__x86_64__)

#define KELBO_AVX512 "avx512f,avx512bw,avx512vpopcntdq"

// AVX-512: the counts as 64 bytes of one register, a drawing's mask turned
// into its bytes (vpmovm2b) and subtracted; the five sets' masks ANDed with
// the drawing and counted in one popcount; each lane's count looked up in
// kTallyOfMatches, held in a register, and added to that lane's tallies.
// While SetsByMask holds, each lane's count is the sum of its set's
// PickCounts bytes (the stretch asks before it starts).
class Avx512Keeping {
 public:
  static constexpr std::uint64_t kWeeksAtOnce = 255;
  static constexpr bool kLooksAtTheJackpotAtKeep = true;
  [[gnu::target(KELBO_AVX512)]] explicit Avx512Keeping(GameState& game)
      : game_(&game),
        sets_(_mm512_load_si512(game.SetMasks.data())),
        table_(_mm512_loadu_si512(kTallyOfMatches)),
        counts_(_mm512_setzero_si512()),
        low_(_mm512_setzero_si512()),
        high_(_mm512_setzero_si512()),
        tallies_(_mm512_setzero_si512()) {
    jackpot_ = game.SixMatches != 0;
  }
  [[gnu::target(KELBO_AVX512)]] void Draw(const drawing::Six& six) {
    mask_ = six.mask;
    counts_ = _mm512_sub_epi8(counts_, _mm512_movm_epi8(_cvtu64_mask64(six.mask)));
  }
  [[gnu::target(KELBO_AVX512)]] void Score(const drawing::Six& six) {
    const __m512i drawn = _mm512_set1_epi64(static_cast<long long>(six.mask));
    const __m512i m = _mm512_popcnt_epi64(_mm512_and_si512(sets_, drawn));
    tallies_ = _mm512_add_epi64(tallies_, _mm512_maskz_permutexvar_epi64(0xFF, m, table_));
  }
  void EndWeek() {}
  // A jackpot held before the stretch, or a six in a lane's top 16 bits.
  [[gnu::target(KELBO_AVX512)]] bool Jackpot() const {
    return jackpot_ || _mm512_test_epi64_mask(tallies_, _mm512_set1_epi64(static_cast<long long>(0xFFFFull << 48))) != 0;
  }
  // The bytes carried into 16-bit lanes: numbers 0 to 31 and 32 to 63. A
  // lane's tallies (one set's) grow by at most one a week.
  [[gnu::target(KELBO_AVX512)]] void Keep(std::uint64_t weeks) {
    // Held apart: a Finish below empties the lanes that show the six.
    jackpot_ = Jackpot();
    // (The masked extracts: the plain ones leave GCC seeing an undefined value.)
    low_ = _mm512_add_epi16(low_, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xFF, counts_, 0)));
    high_ = _mm512_add_epi16(high_, _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xFF, counts_, 1)));
    counts_ = _mm512_setzero_si512();
    weeks_ += weeks;
    if (weeks_ > kWeeksInLanes) Finish();
  }
  [[gnu::target(KELBO_AVX512)]] void Finish() {
    if (weeks_ == 0) return;
    game_->DrawnMask = mask_;
    alignas(64) std::uint16_t counts[64];
    _mm512_store_si512(counts, low_);
    _mm512_store_si512(counts + 32, high_);
    for (unsigned n = 1; n <= 49; ++n) game_->DrawCounts[n] += counts[n];
    alignas(64) std::uint64_t tallies[8];
    _mm512_store_si512(tallies, tallies_);
    for (const std::uint64_t t : tallies) KeepTallies(*game_, t);
    low_ = high_ = tallies_ = _mm512_setzero_si512();
    KeepWeeks(*game_, weeks_);
    weeks_ = 0;
  }

 private:
  GameState* game_;
  __m512i sets_, table_, counts_, low_, high_, tallies_;
  NumberMask mask_ = 0;
  std::uint64_t weeks_ = 0;  // played, not yet in the record
  bool jackpot_ = false;
};

[[gnu::target("bmi,bmi2"), gnu::flatten]] std::uint64_t PlayPdep(GameState& game, Xoshiro256& gen,
                                                                std::uint64_t n) {
  return PlayKeptInRegisters<drawing::PdepPlace>(game, gen, n);
}

// The masks score as the counts do only while no set holds a number twice
// (the entry form allows it): such sets are kept as the portable way keeps them.
[[gnu::target(KELBO_AVX512), gnu::flatten]] std::uint64_t PlayAvx512(GameState& game, Xoshiro256& gen,
                                                                     std::uint64_t n) {
  if (!game.SetsByMask) return PlayWeeksOn<drawing::PortablePlace, StretchKeeping<false>>(game, gen, n);
  return PlayWeeksOn<drawing::PortablePlace, Avx512Keeping>(game, gen, n);
}

[[gnu::target("bmi,bmi2," KELBO_AVX512), gnu::flatten]] std::uint64_t PlayPdepAvx512(GameState& game,
                                                                                   Xoshiro256& gen,
                                                                                   std::uint64_t n) {
  if (!game.SetsByMask) return PlayWeeksOn<drawing::PdepPlace, StretchKeeping<false>>(game, gen, n);
  return PlayWeeksOn<drawing::PdepPlace, Avx512Keeping>(game, gen, n);
}

#endif

// ---- Which ways a processor runs, and which it runs fast ----
//
// Pure functions of what the processor says (ProcessorFacts), so that the
// tests can put any processor to them; the start-up gives them this one's.

bool Everywhere(const ProcessorFacts&) { return true; }

#if defined(__x86_64__)

constexpr bool Bit(std::uint64_t word, unsigned bit) { return ((word >> bit) & 1) != 0; }

// BMI1 and BMI2: what the pdep way is compiled for.
bool HasBmi(const ProcessorFacts& cpu) { return cpu.x86_64 && Bit(cpu.leaf7_ebx, 3) && Bit(cpu.leaf7_ebx, 8); }

// The family of leaf 1's signature: the base family, plus the extended one
// when the base is 0xF.
unsigned Family(std::uint32_t signature) {
  const unsigned base = (signature >> 8) & 0xF;
  return base == 0xF ? base + ((signature >> 20) & 0xFF) : base;
}

// pdep is fast on Intel since Haswell and on AMD since Zen 3 (3 cycles).
// AMD's processors of a family below 0x19 (Excavator 0x15, Zen and Zen 2
// 0x17) and Hygon's (Zen, Dhyana 0x18) run it in microcode, from 18 to some
// 300 cycles by the bits of the mask: the feature bit alone cannot tell them.
bool FastPdep(const ProcessorFacts& cpu) {
  if (!HasBmi(cpu)) return false;
  const bool zen_like = cpu.vendor == "AuthenticAMD" || cpu.vendor == "HygonGenuine";
  return !zen_like || Family(cpu.signature) >= 0x19;
}

// XCR0's bits for the 512-bit registers: SSE (1), the upper halves of the YMM
// registers (2), the opmask registers (5), the upper halves of ZMM0 to 15
// (6) and ZMM16 to 31 (7).
constexpr std::uint64_t kZmmState = 0b1110'0110;

// AVX-512 as the AVX-512 keeping uses it: the Foundation, byte and word
// lanes (BW) and the popcount of 64-bit lanes (VPOPCNTDQ), which Intel's
// servers before Ice Lake (Skylake-SP, Cascade Lake) lack; with the
// operating system saving the registers (OSXSAVE, then XCR0), which a
// virtual machine or a kernel may not.
bool HasAvx512(const ProcessorFacts& cpu) {
  return cpu.x86_64 && Bit(cpu.leaf7_ebx, 16) && Bit(cpu.leaf7_ebx, 30) && Bit(cpu.leaf7_ecx, 14) &&
         Bit(cpu.features_ecx, 27) && (cpu.xcr0 & kZmmState) == kZmmState;
}

bool HasBmiAndAvx512(const ProcessorFacts& cpu) { return HasBmi(cpu) && HasAvx512(cpu); }
bool FastPdepAndAvx512(const ProcessorFacts& cpu) { return FastPdep(cpu) && HasAvx512(cpu); }

// XCR0's bits for the 256-bit registers: SSE (1) and the upper halves of the
// YMM registers (2).
constexpr std::uint64_t kYmmState = 0b110;

// AVX2, with the system saving the 256-bit registers: the four lanes.
bool HasAvx2(const ProcessorFacts& cpu) {
  return cpu.x86_64 && Bit(cpu.leaf7_ebx, 5) && Bit(cpu.features_ecx, 27) && (cpu.xcr0 & kYmmState) == kYmmState;
}
bool HasBmiAndAvx2(const ProcessorFacts& cpu) { return HasBmi(cpu) && HasAvx2(cpu); }
bool FastPdepAndAvx2(const ProcessorFacts& cpu) { return FastPdep(cpu) && HasAvx2(cpu); }

ProcessorFacts ReadThisProcessor() {
  ProcessorFacts cpu;
  cpu.x86_64 = true;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return cpu;
  const unsigned top_leaf = eax;
  // The vendor's twelve letters in EBX, EDX, ECX.
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  cpu.vendor.assign(vendor, sizeof vendor);
  if (top_leaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    cpu.signature = eax;
    cpu.features_ecx = ecx;
  }
  if (top_leaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    cpu.leaf7_ebx = ebx;
    cpu.leaf7_ecx = ecx;
  }
  // XGETBV faults where the system has not turned it on (OSXSAVE clear).
  if (Bit(cpu.features_ecx, 27)) {
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    cpu.xcr0 = std::uint64_t{high} << 32 | low;
  }
  return cpu;
}

#else

ProcessorFacts ReadThisProcessor() { return {}; }

#endif

// Portable first; a processor's way is the last that runs fast on it. A
// way's fast_on holds only where its runs_on does.
constexpr WeekWay kWays[] = {
    {"portable", Everywhere, Everywhere, PlayPortable},
#if defined(__x86_64__)
    {"avx512", HasAvx512, HasAvx512, PlayAvx512},
    {"pdep", HasBmi, FastPdep, PlayPdep},
    {"pdep+avx512", HasBmiAndAvx512, FastPdepAndAvx512, PlayPdepAvx512},
    // Each way of lanes after the ways of one run: where its lanes run, they
    // are the faster (measured in bench/runs_bench.cpp).
    {"lanes4", HasAvx2, HasAvx2, PlayPortable, 4},
    {"pdep+lanes4", HasBmiAndAvx2, FastPdepAndAvx2, PlayPdep, 4},
    {"avx512+lanes8", HasAvx512, HasAvx512, PlayAvx512, 8},
    {"pdep+avx512+lanes8", HasBmiAndAvx512, FastPdepAndAvx512, PlayPdepAvx512, 8},
#endif
};

std::string Names(const std::vector<const WeekWay*>& ways) {
  std::string out;
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (i > 0) out += i + 1 == ways.size() ? " or " : ", ";
    out += ways[i]->name;
  }
  return out;
}

std::atomic<const WeekWay*> g_in_use{nullptr};

}  // namespace

const ProcessorFacts& ThisProcessor() {
  static const ProcessorFacts cpu = ReadThisProcessor();
  return cpu;
}

std::span<const WeekWay> WeekWays() { return kWays; }

std::vector<const WeekWay*> WeekWaysOn(const ProcessorFacts& cpu) {
  std::vector<const WeekWay*> ways;
  for (const WeekWay& way : kWays)
    if (way.runs_on(cpu)) ways.push_back(&way);
  return ways;
}

std::vector<const WeekWay*> WeekWaysHere() { return WeekWaysOn(ThisProcessor()); }

const WeekWay& WeekWayFor(const ProcessorFacts& cpu) {
  const WeekWay* chosen = &kWays[0];
  for (const WeekWay& way : kWays)
    if (way.fast_on(cpu)) chosen = &way;
  return *chosen;
}

const WeekWay& ChosenWeekWay() {
  static const WeekWay& chosen = WeekWayFor(ThisProcessor());
  return chosen;
}

WeekWayChoice ChooseWeekWay(std::string_view name, const ProcessorFacts& cpu) {
  if (name.empty()) return {&WeekWayFor(cpu), ""};
  for (const WeekWay& way : kWays) {
    if (name != way.name) continue;
    if (way.runs_on(cpu)) return {&way, ""};
    return {nullptr, "KELBO_WAY=" + std::string(name) + " does not run on this processor, which runs " +
                         Names(WeekWaysOn(cpu))};
  }
  std::vector<const WeekWay*> all;
  for (const WeekWay& way : kWays) all.push_back(&way);
  return {nullptr, "KELBO_WAY must be " + Names(all) + ", not " + QuotedText(name)};
}

void UseWeekWay(const WeekWay* way) { g_in_use.store(way, std::memory_order_relaxed); }

const WeekWay& WeekWayInUse() {
  const WeekWay* way = g_in_use.load(std::memory_order_relaxed);
  return way != nullptr ? *way : ChosenWeekWay();
}

std::uint64_t PlayWeeks(GameState& game, Xoshiro256& gen, std::uint64_t n) {
  const WeekWay* way = g_in_use.load(std::memory_order_relaxed);
  return (way != nullptr ? *way : ChosenWeekWay()).play(game, gen, n);
}

}  // namespace kelbo
