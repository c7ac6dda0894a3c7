// Runs of any game several at once, one in each lane of a vector register
// (the Lanes of runs/lanes.h): each lane its own run's generator and
// tickets, drawing exactly what its run draws alone (game/any_drawing.h)
// and keeping its tallies as GamePlayer::Finish keeps them.
//
// A step plays one draw in every lane. Each word of the draw is taken for
// every lane at once; a lane whose word has a half in its zone takes its
// next word for the same groups while the others wait (about one step in a
// few thousand), as DrawGame throws the word away. So every lane plays as
// many draws as there are steps, and none plays past its cap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/any_drawing.h"
#include "game/lottery.h"
#include "runs/game_run.h"

namespace kelbo {

namespace game_lanes_detail {
struct Block;
using PlayFn = std::uint64_t (*)(Block& block, std::uint64_t steps);
}  // namespace game_lanes_detail

class GameLanes {
 public:
  // Lanes of this width for the player's runs: in the vector form of the
  // width (where GameLanesWidth gives it), or, plain, stepped one lane after
  // another on DrawGame and Match: the road the vector form is held to.
  GameLanes(const GamePlayer& player, unsigned width, bool plain);
  ~GameLanes();
  GameLanes(const GameLanes&) = delete;
  GameLanes& operator=(const GameLanes&) = delete;

  unsigned Width() const { return width_; }
  void Put(unsigned lane, GameRunInPlay&& run);
  GameRunInPlay Take(unsigned lane);
  std::uint64_t Played(unsigned lane) const;
  bool Jackpot(unsigned lane) const;
  // Up to steps draws in every lane, ending after the first draw that gives
  // a lane its jackpot; the draws each lane played.
  std::uint64_t Play(std::uint64_t steps);

 private:
  bool StepPlainly(GameRunInPlay& run) const;

  const GamePlayer& player_;
  unsigned width_;
  std::vector<GameRunInPlay> runs_;
  // The prize row of each outcome (main * 3 + bonus), or -1.
  std::vector<int> row_of_;
  int jackpot_row_ = -1;
  // The vector form's lanes; null when plain.
  std::unique_ptr<game_lanes_detail::Block> block_;
  game_lanes_detail::PlayFn play_ = nullptr;
};

// The lanes a job of a batch of this game plays at once, with this many
// tickets a run, on the way in use (game/weeks.h): its width where the
// vector form of the width is faster than the one-run engine, as
// bench/game_lanes_bench.cpp measures it, else 1 (the runs one by one on
// GamePlayer::Play). Eight lanes for every game within the limits
// (game/lottery.h) and every count of tickets (1 to kMaxTicketsPerDraw):
// three to ten times the one-run engine. Four lanes where they reach 1.2
// times: past 32 tickets, or 48 for a game of more than eight prize rows
// (where the one-run engine's counts leave the first-level cache: 1.5 to 6
// times), and up to 5 tickets for a game without a bonus drum (1.25 to 1.3
// times; 1.15 and 1.2 with one); none elsewhere.
unsigned GameLanesWidth(const Lottery& game, unsigned tickets);

}  // namespace kelbo
