#include "runs/week_lanes.h"

#include <bit>

#include "game/week_cut.h"

namespace kelbo {

namespace {

// One step of one lane: its next word, and the week it gives when taken.
// True when one of its sets matched six.
bool StepPlainly(LaneRun& run) {
  const std::uint64_t word = run.gen.Next64();
  LowHalfCut::Indices low{};
  HighHalfCut::Indices high{};
  const bool taken = LowHalfCut::Cut(word & 0xFFFFFFFFu, low) & HighHalfCut::Cut(word >> 32, high);
  if (!taken) return false;
  drawing::PortablePlace place;
  place.Next<0>(low[0]);
  place.Next<1>(low[1]);
  place.Next<2>(low[2]);
  place.Next<3>(high[0]);
  place.Next<4>(high[1]);
  place.Next<5>(high[2]);
  run.drawn = place.Drawn();
  ++run.weeks;
  bool six = false;
  for (const NumberMask set : run.sets) {
    switch (std::popcount(run.drawn & set)) {
      case 3: ++run.three; break;
      case 4: ++run.four; break;
      case 5: ++run.five; break;
      case 6:
        ++run.six;
        six = true;
        break;
      default: break;
    }
  }
  return six;
}

}  // namespace

std::uint64_t PlayLanesPlainly(LaneRun* runs, unsigned lanes, std::uint64_t steps) {
  for (std::uint64_t s = 0; s < steps;) {
    ++s;
    bool six = false;
    for (unsigned l = 0; l < lanes; ++l) six |= StepPlainly(runs[l]);
    if (six) return s;
  }
  return steps;
}

PlayLanesFn PlayLanesOf(unsigned lanes) {
  (void)lanes;
  return nullptr;
}

}  // namespace kelbo
