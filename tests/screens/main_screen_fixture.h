// The main screen in random mode right after start-up, with five known sets:
// the fixture of the main screen's own tests and of those of its panels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "screens/main_screen.h"
#include "sim/game_state.h"
#include "tests/support/fakes.h"

namespace kelbo::testing {

class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fp.Start();
    // The time line reads the time of day again when the clock goes back or
    // passes the second it read: a clock time of its own for every test.
    static std::int64_t next_us = 300'000'000;
    fp.clock.now_us = next_us += 10'000'000;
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
