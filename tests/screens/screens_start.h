// The start of the screens layer's tests: the toolkit, the game record and the screens reset onto the fakes.
#pragma once

#include "screens/screens.h"
#include "game/game_state.h"
#include "tests/support/fakes.h"

namespace kelbo::testing {

inline void StartScreensLayer(FakePlatform& fp) {
  fp.Start();
  ResetGameState();
  SetRandomSource(&fp.random);
  ResetScreens();
}

}  // namespace kelbo::testing
