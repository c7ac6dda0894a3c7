// TEMPORARY: the week function on a record and a generator of its own, until
// the real one lands. Deleted before the merge.
#pragma once

#include <bit>

#include "sim/game_state.h"

namespace kelbo {

template <class Gen>
void RandomPickSets(GameState& game, Gen& gen) {
  game.PickCounts.fill(0);
  for (std::size_t s = 1; s <= 5; ++s) {
    std::array<std::uint8_t, 50> flags{};
    for (int i = 0; i < 6; ++i) {
      std::uint32_t n;
      // Draws again while the number is already flagged, so a set ends with six distinct numbers.
      do n = gen.Below(49) + 1;
      while (flags[n] != 0);
      flags[n] = static_cast<std::uint8_t>(n);
    }
    PickSet& p = game.PickSets[s];
    p.SetText.Clear();
    p.SetEmpty = false;
    std::size_t c = 0;
    for (int n = 1; n <= 49; ++n) {
      if (flags[static_cast<std::size_t>(n)] == 0) continue;
      if (!p.SetText.empty()) p.SetText += ' ';
      p.SetText += NumberText(n);
      p.Numbers[++c] = NumberText(n);
      // Each set counts in its own byte, set 1 lowest: a number in sets 1 and 3 holds 0x10001.
      game.PickCounts[static_cast<std::size_t>(n)] += std::uint64_t{1} << (8 * (s - 1));
    }
  }
}

inline thread_local NumberMask g_standin_drawn = 0;
// Ignores its argument: the mask is that of the last week played on this thread, whichever record
// it was played on.
inline NumberMask DrawnMaskOf(const GameState&) { return g_standin_drawn; }

template <class Gen>
void PlayWeek(GameState& game, Gen& gen) {
  NumberMask marks = 0;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t n;
    do n = gen.Below(49) + 1;
    while ((marks >> n) & 1);
    ++game.DrawCounts[n];
    marks |= NumberMask{1} << n;
  }
  std::uint64_t m = 0;
  // One sum counts the matches of all five sets at once. A byte reaches at most 6, so none carries
  // into the next; two drawn numbers in set 2 alone give 0x200, read below as k = 2 at s = 1.
  for (NumberMask d = marks; d != 0; d &= d - 1) m += game.PickCounts[static_cast<unsigned>(std::countr_zero(d))];
  for (int s = 0; s < 5; ++s) {
    const unsigned k = static_cast<unsigned>((m >> (8 * s)) & 0xFF);
    if (k == 3) ++game.ThreeMatches;
    if (k == 4) ++game.FourMatches;
    if (k == 5) ++game.FiveMatches;
    if (k == 6) game.SixMatches = static_cast<std::int16_t>(game.SixMatches + 1);
  }
  game.Weeks = static_cast<std::int16_t>(game.Weeks + 1);
  ++game.GamesPlayed;
  if (game.Weeks == 52) {
    game.Weeks = 0;
    ++game.Years;
  }
  // Recomputed from the running tallies, with SixMatches left out: two threes and one four give
  // 160.
  game.BucksWon = 5 * game.ThreeMatches + 150 * game.FourMatches + 1000 * game.FiveMatches;
  game.BucksSpent += 5;
  g_standin_drawn = marks;
}

}  // namespace kelbo
