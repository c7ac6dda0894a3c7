// A fresh game record and the fake random source at every FakePlatform::Start.
#include "sim/game_state.h"
#include "tests/support/fakes.h"

namespace kelbo::testing {
namespace {

[[maybe_unused]] const bool kRegistered = [] {
  StartHooks().push_back([](FakePlatform& fp) {
    Game = GameState{};
    SetRandomSource(&fp.random);
  });
  return true;
}();

}  // namespace
}  // namespace kelbo::testing
