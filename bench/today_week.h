// The week as it was before the six were cut from one word (drawing 1): one
// generator call per number, a number already drawn drawn again, the counts
// and figures stored into the record week by week; and the batch's run on
// it. Kept here, out of the program, as the baseline that every figure of
// `make bench` is a ratio to, measured in the same run.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/game_state.h"
#include "game/odds.h"
#include "runs/batch.h"
#include "toolkit/core/random_generator.h"

namespace kelbo::bench::today {

template <typename Gen>
inline NumberMask DrawOneNumber(GameState& game, Gen& gen, NumberMask drawn) {
  std::uint32_t n;
  do {
    n = gen.Below(49) + 1;
  } while ((drawn >> n) & 1);
  ++game.DrawCounts[n];
  return NumberMask{1} << n;
}

template <typename Gen>
inline void DrawSixNumbers(GameState& game, Gen& gen) {
  NumberMask drawn = 0;
  for (int i = 0; i < 6; ++i) drawn |= today::DrawOneNumber(game, gen, drawn);
  game.DrawnMask = drawn;
}

template <typename Gen>
inline void PlayWeek(GameState& game, Gen& gen) {
  today::DrawSixNumbers(game, gen);
  ScoreWeek(game);
  CountWeek(game);
  ComputeBucksWon(game);
  ChargeWeek(game);
}

// Up to n weeks, ending after a jackpot week, on a copy of the generator.
template <class Gen>
[[gnu::hot, gnu::noinline]] std::uint64_t PlayStretch(GameState& game, Gen& gen, std::uint64_t n) {
  Gen local = gen;
  std::uint64_t k = 0;
  while (k < n) {
    today::PlayWeek(game, local);
    ++k;
    if (game.SixMatches != 0) [[unlikely]]
      break;
  }
  gen = local;
  return k;
}

// The batch's run as it was: PlayRun's stretches of 65,536 weeks.
inline RunResult PlayRun(std::uint64_t seed, std::uint64_t max_weeks) {
  GameState game{};
  Xoshiro256 gen;
  gen.Seed(seed);
  RandomPickSets(game, gen);
  RunResult r;
  r.jackpot_drawings = static_cast<std::uint8_t>(JackpotDrawings(game.PickSets));
  const std::uint64_t limit = max_weeks != 0 ? max_weeks : UINT64_MAX;
  std::uint64_t played = 0;
  for (;;) {
    played += today::PlayStretch(game, gen, std::min<std::uint64_t>(limit - played, 1 << 16));
    if (game.SixMatches != 0) {
      r.end = RunEnd::kJackpot;
      r.jackpot_numbers = game.DrawnMask;
      break;
    }
    if (played == limit) {
      r.end = RunEnd::kYearsUp;
      break;
    }
  }
  r.weeks = played;
  r.three = static_cast<std::uint64_t>(game.ThreeMatches);
  r.four = static_cast<std::uint32_t>(game.FourMatches);
  r.five = static_cast<std::uint32_t>(game.FiveMatches);
  r.six = static_cast<std::uint16_t>(game.SixMatches);
  return r;
}

}  // namespace kelbo::bench::today
