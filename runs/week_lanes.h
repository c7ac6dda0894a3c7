// Runs of the default game several at once, one in each lane of a vector
// register: each lane its own run's generator and five sets, drawing word by
// word exactly what that run draws alone (game/drawing.h) and keeping its
// tallies as the one-run weeks keep them (game/weeks.h).
//
// A step takes one word of every lane's generator. A lane whose word lies
// outside the zones of the cut (game/week_cut.h) plays a week with it; one
// whose word is in a zone throws it away and plays no week in that step, as
// DrawSix does. So the lanes' weeks drift apart by the words thrown away,
// about one in 47,000: the caller gives no more steps than the lane nearest
// its cap has weeks left.
#pragma once

#include <array>
#include <cstdint>

#include "game/drawing.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

// One run as a lane holds it.
struct LaneRun {
  Xoshiro256 gen;
  // The masks of its five sets; all 0 in a lane that holds no run (which
  // then matches nothing and never ends a step).
  std::array<NumberMask, 5> sets{};
  std::uint64_t weeks = 0;  // weeks played
  std::uint64_t three = 0;
  std::uint64_t four = 0;
  std::uint64_t five = 0;
  std::uint64_t six = 0;
  NumberMask drawn = 0;  // the drawing of its last week
};

// Up to `steps` steps of the runs of runs[0..lanes), ending after the first
// step in which any lane's six tally grows; the steps played. A lane's
// tallies after it are exactly those of its run played alone for its weeks.
using PlayLanesFn = std::uint64_t (*)(LaneRun* runs, std::uint64_t steps);

// The steps of `lanes` runs one lane after another, on the one-run drawing:
// what every vector form must give.
std::uint64_t PlayLanesPlainly(LaneRun* runs, unsigned lanes, std::uint64_t steps);

// The vector form of this many lanes (8: AVX-512 F, BW and VPOPCNTDQ; 4:
// AVX2), or null for a width with none. Only for a processor that runs the
// way of lanes that has the width (game/weeks.h).
PlayLanesFn PlayLanesOf(unsigned lanes);

}  // namespace kelbo
