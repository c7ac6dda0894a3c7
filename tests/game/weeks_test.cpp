// Every way of playing the weeks that this machine runs, against the
// portable drawing kept in the record week by week (PlayWeek on the game
// record, the road of the interactive program's passes): the same drawings,
// counts and tallies, the generator left in the same place, the same
// jackpot week.
#include "game/weeks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/drawing.h"
#include "game/game_state.h"

namespace kelbo {
namespace {

// The figures of a record that the weeks change.
struct Figures {
  NumberMask drawn;
  std::array<std::uint64_t, 50> counts;
  std::vector<std::int64_t> tallies;
  bool operator==(const Figures&) const = default;
};

Figures FiguresOf(const GameState& g) {
  return {g.DrawnMask,
          g.DrawCounts,
          {g.ThreeMatches, g.FourMatches, g.FiveMatches, g.SixMatches, g.GamesPlayed, g.Weeks, g.Years,
           g.BucksSpent, g.BucksWon}};
}

std::string Describe(const Figures& f) {
  std::string s = "drawn " + std::to_string(f.drawn) + ", tallies";
  for (const std::int64_t t : f.tallies) s += " " + std::to_string(t);
  return s;
}

GameState RecordWithRandomSets(std::uint64_t seed) {
  GameState game{};
  Xoshiro256 gen;
  gen.Seed(seed);
  RandomPickSets(game, gen);
  return game;
}

// Weeks in stretches of the given lengths (cycled), on a way or on the
// record's own road, to the jackpot or the weeks given; the stretch lengths
// returned, and the figures after each stretch.
struct Played {
  std::vector<std::uint64_t> stretches;
  std::vector<Figures> after;
  std::uint64_t next = 0;  // the generator's next output
};

Played Play(const WeekWay* way, GameState game, std::uint64_t seed, std::uint64_t weeks,
            const std::vector<std::uint64_t>& lengths) {
  Played p;
  Xoshiro256 gen;
  gen.Seed(seed);
  std::uint64_t done = 0;
  for (std::size_t i = 0; done < weeks; ++i) {
    const std::uint64_t n = std::min(lengths[i % lengths.size()], weeks - done);
    const std::uint64_t k = way != nullptr ? way->play(game, gen, n) : PlayWeeksOn(game, gen, n);
    p.stretches.push_back(k);
    p.after.push_back(FiguresOf(game));
    done += k;
    if (game.SixMatches != 0) break;
  }
  p.next = gen.Next();
  return p;
}

void ExpectSameAsTheRecordsRoad(const GameState& start, std::uint64_t seed, std::uint64_t weeks,
                                const std::vector<std::uint64_t>& lengths) {
  const Played want = Play(nullptr, start, seed, weeks, lengths);
  for (const WeekWay* way : WeekWaysHere()) {
    SCOPED_TRACE(way->name);
    const Played got = Play(way, start, seed, weeks, lengths);
    ASSERT_EQ(got.stretches, want.stretches);
    for (std::size_t i = 0; i < want.after.size(); ++i)
      ASSERT_TRUE(got.after[i] == want.after[i])
          << "after stretch " << i << ": " << Describe(got.after[i]) << " against " << Describe(want.after[i]);
    EXPECT_EQ(got.next, want.next) << "the generator stands where the record's road leaves it";
  }
}

TEST(WeekWaysTest, ThePortableWayRunsEverywhereAndOneIsChosen) {
  ASSERT_FALSE(WeekWays().empty());
  EXPECT_STREQ(WeekWays()[0].name, "portable");
  EXPECT_TRUE(WeekWays()[0].runs_on(ThisProcessor()));
  EXPECT_EQ(&ChosenWeekWay(), &WeekWayFor(ThisProcessor()));
  EXPECT_TRUE(ChosenWeekWay().runs_on(ThisProcessor()));
}

// ---- The ways a processor runs, and the one chosen for it ----

// CPUID's and XGETBV's bits as the processors' manuals number them.
constexpr std::uint32_t kOsxsave = 1u << 27;                // leaf 1, ECX
constexpr std::uint32_t kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8, kErms = 1u << 9;  // leaf 7, EBX
constexpr std::uint32_t kAvx512F = 1u << 16, kAvx512Dq = 1u << 17, kAvx512Cd = 1u << 28, kAvx512Bw = 1u << 30,
                        kAvx512Vl = 1u << 31;
constexpr std::uint32_t kVpopcntdq = 1u << 14;  // leaf 7, ECX
constexpr std::uint64_t kSavesAvx = 0x7, kSavesZmm = 0xE7;  // XCR0: x87, SSE, AVX; and the opmask and ZMM state

constexpr std::uint32_t kHaswell = kBmi1 | kAvx2 | kBmi2 | kErms;
constexpr std::uint32_t kSkylakeSp = kHaswell | kAvx512F | kAvx512Dq | kAvx512Cd | kAvx512Bw | kAvx512Vl;

ProcessorFacts X86(const char* vendor, std::uint32_t signature, std::uint32_t leaf7_ebx, std::uint32_t leaf7_ecx,
                   std::uint64_t xcr0) {
  return {true, vendor, signature, xcr0 != 0 ? kOsxsave : 0, leaf7_ebx, leaf7_ecx, xcr0};
}

const ProcessorFacts kIceLakeSp = X86("GenuineIntel", 0x000606A6, kSkylakeSp, kVpopcntdq, kSavesZmm);

std::vector<std::string> NamesOf(const std::vector<const WeekWay*>& ways) {
  std::vector<std::string> names;
  for (const WeekWay* way : ways) names.emplace_back(way->name);
  return names;
}

// Of the names given, those compiled in here (all on x86-64, the portable
// one elsewhere).
std::vector<std::string> CompiledOf(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names)
    for (const WeekWay& way : WeekWays())
      if (name == way.name) kept.push_back(name);
  return kept;
}

TEST(WeekWayRuleTest, EachProcessorRunsTheWaysItHasAndGetsTheFastestOfThem) {
  struct Case {
    const char* processor;
    ProcessorFacts cpu;
    std::vector<std::string> runs;  // in the table's order
    std::string chosen;
  };
  const std::vector<std::string> kAll = {"portable",      "avx512", "pdep", "pdep+avx512", "lanes4", "pdep+lanes4",
                                         "avx512+lanes8", "pdep+avx512+lanes8"};
  const std::vector<std::string> kAvx2Ways = {"portable", "pdep", "lanes4", "pdep+lanes4"};
  const std::vector<std::string> kPdep = {"portable", "pdep"};
  const std::vector<std::string> kPortable = {"portable"};
  const Case cases[] = {
      {"Intel Skylake-SP: AVX-512 F and BW, no VPOPCNTDQ", X86("GenuineIntel", 0x00050654, kSkylakeSp, 0, kSavesZmm),
       kAvx2Ways, "pdep+lanes4"},
      {"Intel Ice Lake-SP: VPOPCNTDQ too", kIceLakeSp, kAll, "pdep+avx512+lanes8"},
      {"Intel Haswell", X86("GenuineIntel", 0x000306C3, kHaswell, 0, kSavesAvx), kAvx2Ways, "pdep+lanes4"},
      {"Intel Ivy Bridge: x86-64 without BMI2", X86("GenuineIntel", 0x000306A9, kErms, 0, kSavesAvx), kPortable,
       "portable"},
      {"AMD Excavator (0x15): pdep in microcode", X86("AuthenticAMD", 0x00660F51, kHaswell, 0, kSavesAvx), kAvx2Ways,
       "lanes4"},
      {"AMD Zen 2 (0x17): pdep in microcode", X86("AuthenticAMD", 0x00870F10, kHaswell, 0, kSavesAvx), kAvx2Ways,
       "lanes4"},
      {"Hygon Dhyana (0x18): pdep in microcode", X86("HygonGenuine", 0x00900F01, kHaswell, 0, kSavesAvx), kAvx2Ways,
       "lanes4"},
      {"AMD Zen 3 (0x19) without AVX-512", X86("AuthenticAMD", 0x00A20F10, kHaswell, 0, kSavesAvx), kAvx2Ways,
       "pdep+lanes4"},
      {"AMD Zen 4 (0x19) with AVX-512", X86("AuthenticAMD", 0x00A60F12, kSkylakeSp, kVpopcntdq, kSavesZmm), kAll,
       "pdep+avx512+lanes8"},
      {"AMD Zen 5 (0x1A)", X86("AuthenticAMD", 0x00B40F40, kSkylakeSp, kVpopcntdq, kSavesZmm), kAll,
       "pdep+avx512+lanes8"},
      {"Ice Lake-SP whose system saves no 512-bit registers",
       X86("GenuineIntel", 0x000606A6, kSkylakeSp, kVpopcntdq, kSavesAvx), kAvx2Ways, "pdep+lanes4"},
      {"Zen 4 under a system that turned XSAVE off (OSXSAVE clear)",
       X86("AuthenticAMD", 0x00A60F12, kSkylakeSp, kVpopcntdq, 0), kPdep, "pdep"},
      {"AVX-512 with BMI2 hidden (a virtual machine)",
       X86("GenuineIntel", 0x000606A6, kSkylakeSp & ~kBmi2, kVpopcntdq, kSavesZmm),
       {"portable", "avx512", "lanes4", "avx512+lanes8"}, "avx512+lanes8"},
      {"arm64", ProcessorFacts{}, kPortable, "portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processor);
    EXPECT_EQ(NamesOf(WeekWaysOn(c.cpu)), CompiledOf(c.runs));
    const std::vector<std::string> chosen = CompiledOf({c.chosen});
    EXPECT_EQ(WeekWayFor(c.cpu).name, chosen.empty() ? "portable" : chosen[0]);
    EXPECT_EQ(ChooseWeekWay("", c.cpu).way, &WeekWayFor(c.cpu));
    for (const WeekWay& way : WeekWays())
      EXPECT_TRUE(!way.fast_on(c.cpu) || way.runs_on(c.cpu)) << way.name << " fast where it cannot run";
  }
}

// Each bit the AVX-512 ways need, taken away alone from a processor that has
// them all, takes them away; each the pdep ways need takes those.
TEST(WeekWayRuleTest, EveryBitTheWaysNeedIsLookedAt) {
  const std::vector<std::string> no_avx512 = CompiledOf({"portable", "pdep", "lanes4", "pdep+lanes4"});
  const std::vector<std::string> no_avx = CompiledOf({"portable", "pdep"});
  const std::vector<std::string> no_pdep = CompiledOf({"portable", "avx512", "lanes4", "avx512+lanes8"});
  const std::vector<std::string> no_avx2 =
      CompiledOf({"portable", "avx512", "pdep", "pdep+avx512", "avx512+lanes8", "pdep+avx512+lanes8"});
  struct Missing {
    const char* what;
    std::uint32_t ProcessorFacts::*word;
    std::uint32_t bit;
    const std::vector<std::string>* runs;
  };
  const Missing cases[] = {
      {"AVX512F", &ProcessorFacts::leaf7_ebx, kAvx512F, &no_avx512},
      {"AVX512BW", &ProcessorFacts::leaf7_ebx, kAvx512Bw, &no_avx512},
      {"AVX512_VPOPCNTDQ", &ProcessorFacts::leaf7_ecx, kVpopcntdq, &no_avx512},
      {"AVX2", &ProcessorFacts::leaf7_ebx, kAvx2, &no_avx2},
      {"OSXSAVE", &ProcessorFacts::features_ecx, kOsxsave, &no_avx},
      {"BMI1", &ProcessorFacts::leaf7_ebx, kBmi1, &no_pdep},
      {"BMI2", &ProcessorFacts::leaf7_ebx, kBmi2, &no_pdep},
  };
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorFacts cpu = kIceLakeSp;
    cpu.*c.word &= ~c.bit;
    EXPECT_EQ(NamesOf(WeekWaysOn(cpu)), *c.runs);
  }
  for (const unsigned bit : {1u, 2u, 5u, 6u, 7u}) {
    SCOPED_TRACE("XCR0 bit " + std::to_string(bit));
    ProcessorFacts cpu = kIceLakeSp;
    cpu.xcr0 &= ~(std::uint64_t{1} << bit);
    EXPECT_EQ(NamesOf(WeekWaysOn(cpu)), bit <= 2 ? no_avx : no_avx512);
  }
}

// KELBO_WAY: a name from the table that the processor runs, or one line why not.
TEST(WeekWayRuleTest, ANamedWayIsTakenOnlyWhereItRuns) {
  const ProcessorFacts skylake_sp = X86("GenuineIntel", 0x00050654, kSkylakeSp, 0, kSavesZmm);
  const ProcessorFacts zen2 = X86("AuthenticAMD", 0x00870F10, kHaswell, 0, kSavesAvx);
  const ProcessorFacts arm64{};
  struct Case {
    std::string name;
    const ProcessorFacts* cpu;
    std::string way;      // taken, or "" when refused
    std::string problem;  // the line, when refused
  };
  const std::string every = WeekWays().size() == 1 ? "portable"
                                                  : "portable, avx512, pdep, pdep+avx512, lanes4, pdep+lanes4, "
                                                    "avx512+lanes8 or pdep+avx512+lanes8";
  std::vector<Case> cases = {
      {"portable", &kIceLakeSp, "portable", ""},
      {"portable", &arm64, "portable", ""},
      {"sse9", &kIceLakeSp, "", "KELBO_WAY must be " + every + ", not \"sse9\""},
      {"PORTABLE", &kIceLakeSp, "", "not \"PORTABLE\""},
      {"pdep\n2", &kIceLakeSp, "", "not \"pdep?2\""},
      {" pdep", &kIceLakeSp, "", "not \" pdep\""},
  };
  if (WeekWays().size() > 1) {
    cases.push_back({"avx512", &kIceLakeSp, "avx512", ""});
    cases.push_back({"pdep", &skylake_sp, "pdep", ""});
    // pdep runs on Zen 2, slowly: a benchmark may ask for it.
    cases.push_back({"pdep", &zen2, "pdep", ""});
    cases.push_back({"avx512", &skylake_sp, "",
                     "KELBO_WAY=avx512 does not run on this processor, which runs portable, pdep, lanes4 or "
                     "pdep+lanes4"});
    cases.push_back({"lanes4", &skylake_sp, "lanes4", ""});
    cases.push_back({"avx512+lanes8", &skylake_sp, "", "KELBO_WAY=avx512+lanes8 does not run on this processor"});
    cases.push_back({"pdep+avx512", &skylake_sp, "", "KELBO_WAY=pdep+avx512 does not run on this processor"});
    cases.push_back({"pdep", &arm64, "", "KELBO_WAY=pdep does not run on this processor, which runs portable"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WeekWayChoice choice = ChooseWeekWay(c.name, *c.cpu);
    if (c.way.empty()) {
      EXPECT_EQ(choice.way, nullptr);
      EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
      EXPECT_EQ(choice.problem.find('\n'), std::string::npos) << "one line";
    } else {
      ASSERT_NE(choice.way, nullptr) << choice.problem;
      EXPECT_EQ(choice.way->name, c.way);
      EXPECT_EQ(choice.problem, "");
    }
  }
}

#if defined(__x86_64__)
// This machine's answers as the compiler's own reading of CPUID takes them.
TEST(WeekWayRuleTest, ThisProcessorIsReadAsTheCompilersRuntimeReadsIt) {
  __builtin_cpu_init();
  const ProcessorFacts& cpu = ThisProcessor();
  EXPECT_TRUE(cpu.x86_64);
  EXPECT_EQ(cpu.vendor == "AuthenticAMD", __builtin_cpu_is("amd") != 0) << cpu.vendor;
  EXPECT_EQ(cpu.vendor == "GenuineIntel", __builtin_cpu_is("intel") != 0) << cpu.vendor;
  EXPECT_EQ((cpu.leaf7_ebx & kBmi2) != 0, __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ((cpu.leaf7_ebx & kBmi1) != 0, __builtin_cpu_supports("bmi") != 0);
  const std::vector<std::string> here = NamesOf(WeekWaysHere());
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vpopcntdq");
  EXPECT_EQ(std::find(here.begin(), here.end(), "avx512") != here.end(), avx512);
}
#endif

// Week by week: every drawing the same.
TEST(WeekWaysTest, EveryWayDrawsTheSameWeekByWeek) {
  for (const std::uint64_t seed : {1u, 424242u, 77u})
    ExpectSameAsTheRecordsRoad(RecordWithRandomSets(seed), seed, 20'000, {1});
}

// Long stretches of odd lengths, across the keepings' 255 weeks: the same
// records after each, and the same jackpot week.
TEST(WeekWaysTest, EveryWayKeepsTheSameRecordOverLongStretchesToTheJackpot) {
  // Seed 1's sets win after 255,403 weeks.
  ExpectSameAsTheRecordsRoad(RecordWithRandomSets(1), 1, 2'000'000, {65'536, 254, 255, 256, 1, 100'003});
  for (const std::uint64_t seed : {424242u, 2026u})
    ExpectSameAsTheRecordsRoad(RecordWithRandomSets(seed), seed, 1'000'000, {100'000, 7, 1'023});
}

// A record whose set 1 holds the drawing of the given week of the seed's
// weeks, the other sets random; set 2 holds a number twice when asked (the
// sets then score by the counts).
GameState RecordWinningInWeek(std::uint64_t seed, std::uint64_t week, bool by_mask) {
  GameState game = RecordWithRandomSets(seed + 100);
  Xoshiro256 gen;
  gen.Seed(seed);
  for (std::uint64_t i = 1; i < week; ++i) drawing::DrawSix<drawing::PortablePlace>(gen);
  const drawing::Six six = drawing::DrawSix<drawing::PortablePlace>(gen);
  for (std::size_t j = 0; j < 6; ++j) game.PickSets[1].Numbers[j + 1] = NumberText(static_cast<int>(six.numbers[j]));
  if (!by_mask) game.PickSets[2].Numbers[2] = game.PickSets[2].Numbers[1];
  CountPickSets(game);
  EXPECT_EQ(game.SetsByMask, by_mask);
  return game;
}

// A jackpot where a keeping's block of 255 weeks, its lanes or a stretch
// begins or ends: in the first week of all, the first week of a later
// stretch, the last and the first week of a block, the last week of a
// stretch, the first week after the lanes went into the record. A keeping
// that saw a six only beside other tallies missed one that came first.
TEST(WeekWaysTest, EveryWayEndsOnAJackpotAtTheEdgesOfItsBlocksAndStretches) {
  struct Case {
    const char* where;
    std::uint64_t week;
    std::vector<std::uint64_t> lengths;
  };
  const Case cases[] = {
      {"the first week", 1, {1'000}},
      {"the first week of a stretch of one", 1, {1}},
      {"the first week of the second stretch", 101, {100, 1'000}},
      {"the last week of the first block", 255, {1'000}},
      {"the first week of the second block", 256, {1'000}},
      {"the last week of a stretch", 300, {300}},
      {"the last week of a stretch that ends a block", 510, {510, 7}},
      {"the last week of a stretch of 255", 255, {255}},
      {"the first week after the lanes went into the record", 65'536, {100'000}},
  };
  for (const Case& c : cases) {
    for (const bool by_mask : {true, false}) {
      for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(std::string(c.where) + (by_mask ? ", sets by mask" : ", a set with a number twice") +
                     ", seed " + std::to_string(seed));
        const GameState start = RecordWinningInWeek(seed, c.week, by_mask);
        const Played road = Play(nullptr, start, seed, c.week + 1'000, c.lengths);
        std::uint64_t weeks = 0;
        for (const std::uint64_t k : road.stretches) weeks += k;
        ASSERT_EQ(weeks, c.week) << "the record's road wins in the week given";
        ASSERT_EQ(road.after.back().tallies[3], 1);
        ExpectSameAsTheRecordsRoad(start, seed, c.week + 1'000, c.lengths);
      }
    }
  }
}

// Sets that hold a number twice score by the counts (an AVX-512 way falls
// back to them), entries that are no number score nothing, and figures set by
// hand (a count of weeks no week leaves) go on as CountWeek takes them.
TEST(WeekWaysTest, EveryWayScoresOddSetsAndFiguresAsTheRecordDoes) {
  GameState game = RecordWithRandomSets(5);
  game.PickSets[2].Numbers[2] = game.PickSets[2].Numbers[1];  // set 2 holds a number twice
  game.PickSets[3].Numbers[4] = "x1";
  game.PickSets[4].Numbers[6] = "5";
  game.PickSets[5].Numbers[1] = "";
  CountPickSets(game);
  ASSERT_FALSE(game.SetsByMask);
  ExpectSameAsTheRecordsRoad(game, 5, 300'000, {1'000, 1, 4'096});

  GameState by_hand = RecordWithRandomSets(6);
  by_hand.ThreeMatches = 1'999;
  by_hand.GamesPlayed = 99'990;
  by_hand.BucksSpent = 99'960;
  by_hand.Years = 9;
  by_hand.Weeks = 40;
  ExpectSameAsTheRecordsRoad(by_hand, 6, 50'000, {300});
  by_hand.Weeks = 60;  // no week leaves this: CountWeek goes on from it
  ExpectSameAsTheRecordsRoad(by_hand, 6, 2'000, {300});
}

// A record that already holds a jackpot plays one week, as the record's road does.
TEST(WeekWaysTest, AJackpotAlreadyHeldEndsTheStretchAfterOneWeek) {
  GameState game = RecordWithRandomSets(8);
  game.SixMatches = 1;
  for (const WeekWay* way : WeekWaysHere()) {
    GameState g = game;
    Xoshiro256 gen;
    gen.Seed(8);
    EXPECT_EQ(way->play(g, gen, 1'000), 1u) << way->name;
    EXPECT_EQ(g.GamesPlayed, 1) << way->name;
  }
}

TEST(WeekWaysTest, UseWeekWayPlaysEveryStretchOnTheWayGiven) {
  for (const WeekWay* way : WeekWaysHere()) {
    UseWeekWay(way);
    GameState a = RecordWithRandomSets(3), b = a;
    Xoshiro256 ga, gb;
    ga.Seed(3);
    gb.Seed(3);
    EXPECT_EQ(PlayWeeks(a, ga, 10'000), way->play(b, gb, 10'000));
    EXPECT_TRUE(FiguresOf(a) == FiguresOf(b)) << way->name;
  }
  UseWeekWay(nullptr);
}

}  // namespace
}  // namespace kelbo
