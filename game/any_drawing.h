// The drawing of any game (game/lottery.h) from the generator's words, and
// the tickets a player holds in it: the 6-from-49 drawing of game/drawing.h
// generalised, so that the default game drawn here gives the same numbers
// from the same words.
//
// The rule. A draw's radices, in order, are n, n-1, ..., n-k+1 for the main
// drum, then m, m-1, ..., m-j+1 for a bonus drum or n-k for a bonus ball
// from the main drum. They are taken three at a time (the last group may
// hold fewer), and each group is cut from a 32-bit half of a generator word
// by WordCut (toolkit/core/word_cut.h): the first group from the low half of
// the draw's first word, the second from its high half, the third from the
// low half of the next word, and so on. A word is taken only when each of
// its halves that carries a group lies outside that group's biased zone
// (a half that carries none is not looked at); otherwise the word is thrown
// away whole and the next word cut for the same groups, the words already
// taken for the draw kept. Each index is placed as soon as it is cut: index
// i of the main drum as the i-th (from 0, ascending) of the main numbers not
// yet drawn, of the bonus drum as the i-th of its numbers not yet drawn, and
// a bonus ball's as the i-th of the main numbers left after the k main ones.
//
// Why every drawing is exactly as likely as every other:
// 1. Each accepted half gives a uniform tuple of its group's indices (the
//    argument is in toolkit/core/word_cut.h); three radices of at most 90
//    multiply to under 2^20, so a half is refused less than once in 6,000.
// 2. The accepted words are all combinations of accepted halves, so the
//    groups of one word are independent; the words of a draw are different
//    generator words, cut only once accepted, so every group is independent
//    of every other: the indices are uniform over the product of the radices.
// 3. Placing index i as the i-th number left maps the indices one to one
//    onto the ordered draws of distinct numbers (the inverse: each number's
//    rank among those left when it was drawn), drum by drum, as in
//    game/drawing.h; uniform indices give uniform ordered draws, and every
//    outcome keeps its exact law.
// For the 6-from-49 game the groups are (49, 48, 47) and (46, 45, 44) in the
// two halves of one word, both looked at: drawing 2 itself.
//
// Masks past 64 numbers: the main drum's numbers are the bits of a 128-bit
// mask (bit b for number b, bit 0 unused); the bonus drum's the bits 1..m of
// a 32-bit one.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "game/lottery.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

__extension__ typedef unsigned __int128 MainMask;
using BonusMask = std::uint32_t;

constexpr unsigned Popcount(MainMask m) {
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(m)) +
                               std::popcount(static_cast<std::uint64_t>(m >> 64)));
}

// A ticket of any game: its k main numbers, and its j bonus numbers for a
// game with a bonus drum (0 otherwise).
struct GameTicket {
  MainMask main = 0;
  BonusMask bonus = 0;
  friend constexpr bool operator==(const GameTicket&, const GameTicket&) = default;
};

// One draw: the k main numbers, the bonus drum's j, or the bonus ball's
// number (1..n) for a game that draws one from the main drum.
struct GameDrawing {
  MainMask main = 0;
  BonusMask bonus = 0;
  std::uint8_t ball = 0;
  friend constexpr bool operator==(const GameDrawing&, const GameDrawing&) = default;
};

// The outcome of a ticket in a draw.
constexpr Outcome Match(const Drums& d, const GameTicket& t, const GameDrawing& w) {
  Outcome o{Popcount(t.main & w.main), 0};
  if (d.bonus == BonusKind::kDrum) o.bonus = static_cast<unsigned>(std::popcount(t.bonus & w.bonus));
  if (d.bonus == BonusKind::kFromMain) o.bonus = static_cast<unsigned>((t.main >> w.ball) & 1);
  return o;
}

// The radices of a draw in the order they are cut (at most 7 + 2).
struct DrawRadices {
  std::array<std::uint32_t, kMaxMainDrawn + kMaxBonusDrawn> radix{};
  unsigned count = 0;
  // Groups of three; words of two groups.
  unsigned Groups() const { return (count + 2) / 3; }
  unsigned Words() const { return (Groups() + 1) / 2; }
};
DrawRadices RadicesOf(const Drums& d);

// One draw of the game from gen, by the rule above.
GameDrawing DrawGame(const Drums& d, Xoshiro256& gen);
// The same from a scripted source's words (NumberSource::Next64).
GameDrawing DrawGame(const Drums& d, NumberSource& source);

// The cut of one half: the indices of x (below 2^bits) in the given radices
// (their product at most 2^bits), as WordCut does it; false in the biased
// zone. For any radices known only at run time, and the reduced-width test.
bool CutHalf(std::uint64_t x, unsigned bits, std::span<const std::uint32_t> radices, std::span<std::uint32_t> out);

// A random ticket as a run draws it: k times Below(n) + 1, a number already
// on the ticket drawn again, then for a bonus drum j times Below(m) + 1 the
// same way (the default game's random sets exactly).
GameTicket RandomTicket(const Drums& d, Xoshiro256& gen);

// The tickets a draw is played with: the typed ones, held by every run,
// first; then count - typed.size() random ones, drawn per run.
struct TicketPlan {
  unsigned count = 0;
  std::vector<GameTicket> typed;
};

// The most tickets a draw.
inline constexpr unsigned kMaxTicketsPerDraw = 1000;

// The tickets of a run whose generator is gen: the typed ones, then the
// random ones drawn from gen, before any draw.
std::vector<GameTicket> RunTicketsFrom(const Drums& d, const TicketPlan& plan, Xoshiro256& gen);

// The different tickets among these that can win the jackpot (equal tickets
// count once): the jackpot's chance a draw is this times the top outcome's
// ways (OutcomeWays) over Drawings.
unsigned DistinctTickets(std::span<const GameTicket> tickets);

}  // namespace kelbo
