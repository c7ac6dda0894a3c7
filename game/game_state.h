// The one record of the simulation and the rules of one week.
// Arrays are indexed from 1 (numbers 1..49, sets 1..5, entries 1..6); index 0 is unused.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>

#include "game/drawing.h"
#include "toolkit/core/random_generator.h"
#include "toolkit/core/text.h"

namespace kelbo {

// The two-character text of a number 1..49: a blank in front of 1..9.
Text NumberText(int n);

struct PickSet {
  std::array<Text, 7> Numbers;  // 1..6
  Text SetText;
  bool SetEmpty = true;
};

struct GameState {
  // This week's drawing. The mask is where it is kept; the flags and texts
  // are made from it (SpellOutDrawing) whenever the week is shown.
  NumberMask DrawnMask = 0;
  std::array<std::uint8_t, 50> DrawnFlags{};
  std::array<std::uint8_t, 50> PickFlags{};
  std::array<Text, 7> DrawnNumbers;  // 1..6
  Text DrawnText;

  // Counts since start-up; 64-bit so the graph never shows a wrapped count.
  std::array<std::uint64_t, 50> DrawCounts{};
  std::array<PickSet, 6> PickSets;  // 1..5

  // Tallies and money. 64-bit: a run whose sets cannot win goes on for ever.
  std::int64_t ThreeMatches = 0;
  std::int64_t FourMatches = 0;
  std::int64_t FiveMatches = 0;
  std::int16_t SixMatches = 0;
  std::int64_t GamesPlayed = 0;
  std::int16_t Weeks = 0;
  std::int64_t Years = 0;
  std::int64_t BucksSpent = 0;
  std::int64_t BucksWon = 0;
  std::int64_t WonAtReselect = 0;

  // Run control.
  bool Running = false;
  std::int16_t SpeedDelay = 0;
  bool SpeedRising = false;
  bool SpeedFalling = true;
  bool KeyDuringDelay = false;
  std::uint8_t LastKey = 0;
  std::bitset<256> DelayBreakKeys;
  bool RandomMode = false;
  bool MusicOn = true;
  Text StatusLine;
  std::int16_t CurrentSet = 1;

  // Scoring's view of the five sets, beside the texts it is made from: for
  // every number n, byte s - 1 of PickCounts[n] holds how many entries of set
  // s are NumberText(n). BuildSetText and ClearPickSets keep it; after any
  // other write to Numbers, CountPickSets. Every bit of a mask indexes it;
  // the entries of no number (0 and 50 to 63) stay 0.
  std::array<std::uint64_t, 64> PickCounts{};
  // The same counts as masks, for scoring by popcount: bit n of lane s - 1
  // is set when one entry of set s is NumberText(n); lanes 5 to 7 stay 0.
  // They score as PickCounts do while SetsByMask holds, that is while no set
  // holds a number twice (CountPickSets keeps both).
  alignas(64) std::array<std::uint64_t, 8> SetMasks{};
  bool SetsByMask = true;
};

// The program's record.
extern GameState Game;

// Where the program's drawings and random picks come from.
void SetRandomSource(NumberSource* source);
NumberSource* GetRandomSource();

// The game layer's one reset: a fresh Game and no random source.
void ResetGameState();

// ---- The rules on a record given, drawing from a generator given (anything
// with Below(n), uniform over 0..n-1, and Next64(), a uniform 64-bit word) ----

void ClearDrawFlags(GameState& game);
void ClearPickSets(GameState& game);
void BuildSetText(GameState& game, std::int16_t set);
void CountPickSets(GameState& game);
// DrawnNumbers and DrawnText from the mask.
void BuildDrawnText(GameState& game);
// The flags and texts of the drawing in the mask, as DrawSixNumbers and
// BuildDrawnText leave them: every flag cleared, the six marked, the texts.
void SpellOutDrawing(GameState& game);

// One more number for a drawing that holds those of drawn, uniform over the
// numbers not in it (0..48 drawn again until one not in it comes), counted;
// its bit. The week's drawing takes its six at once (DrawSixNumbers).
template <typename Gen>
inline NumberMask DrawOneNumber(GameState& game, Gen& gen, NumberMask drawn) {
  std::uint32_t n;
  do {
    n = gen.Below(49) + 1;
  } while ((drawn >> n) & 1);
  ++game.DrawCounts[n];
  return NumberMask{1} << n;
}

namespace game_detail {
inline void Tally(GameState& game, unsigned m) {
  if (m == 3) ++game.ThreeMatches;
  if (m == 4) ++game.FourMatches;
  if (m == 5) ++game.FiveMatches;
  if (m == 6) game.SixMatches = static_cast<std::int16_t>(game.SixMatches + 1);
}
// Out of the weekly road: most weeks no set matches three. Byte s - 1 of
// matches is set s's count.
[[gnu::noinline]] void TallySets(GameState& game, std::uint64_t matches);
}  // namespace game_detail

// The drawing into the record: its mask, and one more count for each of its
// numbers.
inline void KeepDrawing(GameState& game, const drawing::Six& six) {
  game.DrawnMask = six.mask;
#pragma GCC unroll 6
  for (const unsigned n : six.numbers) ++game.DrawCounts[n];
}

// This week's six numbers into the mask (the flags and texts wait for
// SpellOutDrawing), each counted; cut from one word of the generator and
// placed among the numbers left (game/drawing.h says why that keeps the law
// of drawing one number after another). Which Place places them changes
// nothing but the time it takes.
template <typename Place = drawing::PortablePlace, typename Gen>
inline drawing::Six DrawSixNumbers(GameState& game, Gen& gen) {
  const drawing::Six six = drawing::DrawSix<Place>(gen);
  KeepDrawing(game, six);
  return six;
}

template <typename Gen>
inline void PickOneNumber(GameState& game, Gen& gen) {
  std::uint32_t n;
  do {
    n = gen.Below(49) + 1;
  } while (game.PickFlags[n] != 0);
  game.PickFlags[n] = static_cast<std::uint8_t>(n);
}

template <typename Gen>
inline void PickSixNumbers(GameState& game, Gen& gen) {
  ClearDrawFlags(game);
  for (int i = 0; i < 6; ++i) PickOneNumber(game, gen);
}

template <typename Gen>
void RandomPickSets(GameState& game, Gen& gen) {
  ClearPickSets(game);
  for (std::int16_t s = 1; s <= 5; ++s) {
    PickSixNumbers(game, gen);
    BuildSetText(game, s);
  }
}

// Each set's matches with the drawing in the mask, from PickCounts: byte
// s - 1 counts the entries of set s that are drawn numbers. A byte of 3 or
// more gets its top bit from the sum, so one test tells the common week.
inline void ScoreWeek(GameState& game) {
  NumberMask drawn = game.DrawnMask;
  std::uint64_t m = 0;
#pragma GCC unroll 6
  for (int k = 0; k < 6; ++k) {
    // A mask of fewer numbers runs out: countr_zero(0) & 63 is 0.
    m += game.PickCounts[static_cast<unsigned>(std::countr_zero(drawn)) & 63];
    drawn &= drawn - 1;
  }
  if (((m + 0x7D7D7D7D7DULL) & 0x8080808080ULL) != 0) [[unlikely]]
    game_detail::TallySets(game, m);
}

// The six numbers drawn scored as ScoreWeek scores their mask, from the
// sets' PickCounts of each number.
inline void ScoreSix(GameState& game, const drawing::Six& six) {
  std::uint64_t m = 0;
#pragma GCC unroll 6
  for (const unsigned n : six.numbers) m += game.PickCounts[n];
  if (((m + 0x7D7D7D7D7DULL) & 0x8080808080ULL) != 0) [[unlikely]]
    game_detail::TallySets(game, m);
}

inline void CountWeek(GameState& game) {
  game.Weeks = static_cast<std::int16_t>(game.Weeks + 1);
  ++game.GamesPlayed;
  if (game.Weeks == 52) {
    game.Weeks = 0;
    ++game.Years;
  }
}

// The prize table: the dollars three, four and five matches of one set
// bring. The jackpot's worth is the caller's to say (the screen counts it as
// nothing).
inline constexpr std::int64_t kPrizeThree = 5;
inline constexpr std::int64_t kPrizeFour = 150;
inline constexpr std::int64_t kPrizeFive = 1000;
// A ticket is one set for one week; a week's five tickets cost kWeekCharge.
inline constexpr std::int64_t kTicketPrice = 1;
inline constexpr std::int64_t kSetsPerWeek = 5;
inline constexpr std::int64_t kWeekCharge = kTicketPrice * kSetsPerWeek;

// The winnings of these tallies, in the caller's type so that each keeps its
// width (64 bits on the screen, 128 in a batch's sums, double for odds).
template <typename Sum>
constexpr Sum Winnings(Sum three, Sum four, Sum five, Sum six = Sum(0), Sum jackpot = Sum(0)) {
  return three * Sum(kPrizeThree) + four * Sum(kPrizeFour) + five * Sum(kPrizeFive) + six * jackpot;
}
// What `weeks` weeks of the five tickets cost.
template <typename Sum>
constexpr Sum Spending(Sum weeks) {
  return weeks * Sum(kWeekCharge);
}

inline void ComputeBucksWon(GameState& game) {
  game.BucksWon = Winnings(game.ThreeMatches, game.FourMatches, game.FiveMatches);
}

inline void ChargeWeek(GameState& game) { game.BucksSpent += kWeekCharge; }

// Where a week's figures go as it is played: here straight into a record of
// the game, week by week. A stretch of weeks (game/weeks.cpp) may keep them
// in registers instead, told every so many weeks (kWeeksAtOnce, Keep) and
// at the stretch's end (Finish), when the record is whole again; it comes
// out the same.
struct RecordKeeping {
  static constexpr std::uint64_t kWeeksAtOnce = UINT64_MAX;
  // Whether the stretch may look at Jackpot only at each Keep, playing the
  // weeks since the last again, one by one, when one came (a keeping that can
  // be copied and put back); else after every week.
  static constexpr bool kLooksAtTheJackpotAtKeep = false;
  GameState& game;
  void Draw(const drawing::Six& six) { KeepDrawing(game, six); }
  void Score(const drawing::Six& six) { ScoreSix(game, six); }
  void EndWeek() {
    CountWeek(game);
    ComputeBucksWon(game);
    ChargeWeek(game);
  }
  // Whether a jackpot has been won (a set matched six), up to the last week.
  bool Jackpot() const { return game.SixMatches != 0; }
  // The weeks played since the last Keep; the stretch's end.
  void Keep(std::uint64_t /*weeks*/) {}
  void Finish() {}
};

// One week: the drawing, its scoring, the count of weeks and games, the
// winnings and the charge. Every road that plays a week plays it here, on
// the record itself or on a stretch's keeping, with the place that this
// processor runs fastest (game/weeks.h chooses it).
template <typename Place, typename Keeping, typename Gen>
inline void PlayWeek(Keeping& keep, Gen& gen) {
  const drawing::Six six = drawing::DrawSix<Place>(gen);
  keep.Draw(six);
  keep.Score(six);
  keep.EndWeek();
}

template <typename Place = drawing::PortablePlace, typename Gen>
inline void PlayWeek(GameState& game, Gen& gen) {
  RecordKeeping keep{game};
  PlayWeek<Place>(keep, gen);
}

// The first set all of whose six entries are numbers of the drawing in the
// mask (the set that won the jackpot), or 0.
int WinningSet(const GameState& game);

// ---- The same operations on Game, drawing from the program's source ----

void ClearDrawFlags();
void ClearPickSets();
void ClearDrawCounts();
void ResetTallies();
void DrawOneNumber();
void DrawSixNumbers();
void BuildDrawnText();
// DrawSixNumbers, then BuildDrawnText.
void DrawWeek();
void PickOneNumber();
void PickSixNumbers();
void BuildSetText(std::int16_t set);
void CountPickSets();
void RandomPickSets();
void ScoreWeek();
void CountWeek();
void ComputeBucksWon();
void ChargeWeek();

// The DrawnText that BuildDrawnText makes of these numbers.
Text DrawnTextOf(NumberMask numbers);

}  // namespace kelbo
