// A game of given drums for the tests of the engines of any game.
#pragma once

#include <string>

#include "game/lottery.h"

namespace kelbo {

// A game of these drums that pays for every outcome it can have (one
// smallest unit, the top the jackpot), or for the jackpot alone: every
// outcome's byte is then tallied, or none but the top's.
inline Lottery GameOf(const std::string& name, const Drums& d, bool every_outcome) {
  Lottery g;
  g.name = name;
  g.currency = "$";
  g.units = 100;
  g.price = 100;
  g.drums = d;
  const Outcome top = TopOutcome(d);
  g.prizes.push_back({top, {PrizeKind::kJackpot, 0, false}});
  if (every_outcome)
    for (unsigned m = d.main_drawn + 1; m-- > 0;)
      for (unsigned b = MaxBonusMatches(d) + 1; b-- > 0;)
        if (OutcomeWays(d, m, b) != 0 && !(Outcome{m, b} == top)) g.prizes.push_back({{m, b}, {PrizeKind::kAmount, 1, false}});
  return g;
}

}  // namespace kelbo
