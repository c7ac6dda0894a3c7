// The main screen in random mode right after start-up, with five known sets:
// the fixture of the main screen's own tests and of those of its panels.
#pragma once

#include <gtest/gtest.h>

#include "screens/main_screen.h"
#include "game/game_state.h"
#include "tests/screens/screens_start.h"
#include "tests/support/fakes.h"

namespace kelbo::testing {

class MainScreenTest : public ::testing::Test {
 protected:
  // The resets of the layers a test binary holds: a higher layer's tests
  // reset theirs too.
  virtual void StartLayers() { StartScreensLayer(fp); }
  void SetUp() override {
    StartLayers();
    fp.clock.local = {9, 5, 7, 3};
    Game.StatusLine = RandomStatusText;
    fp.random.QueueNumbers({40, 3, 49, 12, 7, 25,  //
                            1, 2, 3, 4, 5, 6,      //
                            44, 45, 46, 47, 48, 49,
                            10, 20, 30, 11, 21, 31,  //
                            9, 18, 27, 36, 45, 8});
    RandomPickSets();
    ResetTallies();
    DrawMainScreen();
    ShowPickSets();
  }
  FakePlatform fp;
};

}  // namespace kelbo::testing
