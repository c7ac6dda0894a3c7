// Replays stored runs: for a few seeds, the random picks, the drawings of the
// first 10,000 weeks and the tallies after them must come out exactly as
// stored, whichever way the drawing reaches the generator. The files are not
// to be rewritten to suit a change of the rules (KELBO_UPDATE_FIXTURES=1
// writes them, for a run meant to differ); they were rewritten once, when a
// week's six came to be cut from one word of the generator (drawing 2,
// game/drawing_version.h), and tests/runs/replay_road_test.cpp holds them to
// the batch's own run function. A run of `KELBO_SEED=<seed> kelbo r` draws
// the same weeks.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "sim/program_state.h"
#include "tests/support/seeded_source.h"

#include "tests/support/fakes.h"

namespace kelbo {
namespace {

constexpr int kWeeks = 10000;
constexpr int kDrawingsPerLine = 10;
// A number 1..49 as one character: the alphabet's character n - 1.
constexpr std::string_view kAlphabet = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
static_assert(kAlphabet.size() == 49);

using testing::SeededSource;

// This week's drawing as six characters, read from DrawnNumbers; empty when
// DrawnFlags or DrawnText tell another story.
std::string DrawingCode() {
  std::string code, text;
  std::array<std::uint8_t, 50> flags{};
  for (std::size_t k = 1; k <= 6; ++k) {
    const Text& t = Game.DrawnNumbers[k];
    const int n = t.size() == 2 ? (t[0] == ' ' ? 0 : t[0] - '0') * 10 + (t[1] - '0') : 0;
    if (n < 1 || n > 49 || NumberText(n) != t) return {};
    code += kAlphabet[static_cast<std::size_t>(n - 1)];
    text += (k == 1 ? "" : "  ") + t.str();
    flags[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
  }
  if (Game.DrawnText != text || Game.DrawnFlags != flags) return {};
  return code;
}

// The whole run as the fixture holds it: random picks as the command line
// makes them, then the weeks, each spelled out as a pass shows it.
std::string Replay(RandomSource& source, std::uint64_t seed) {
  std::ostringstream out;
  SetRandomSource(&source);
  ClearDrawCounts();
  RandomPickSets();
  ResetTallies();
  out << "seed " << seed << "\n";
  for (int s = 1; s <= 5; ++s) out << "set " << s << " " << Game.PickSets[static_cast<std::size_t>(s)].SetText.view() << "\n";
  out << "drawings " << kWeeks << "\n";
  for (int week = 1; week <= kWeeks; ++week) {
    // The bare generator, as the fast weeks play, or the source itself, as a pass does.
    if (Xoshiro256* gen = source.Generator())
      PlayWeek(Game, *gen);
    else
      PlayWeek(Game, source);
    SpellOutDrawing(Game);
    out << DrawingCode() << (week % kDrawingsPerLine == 0 ? "\n" : " ");
  }
  out << "three " << Game.ThreeMatches << " four " << Game.FourMatches << " five " << Game.FiveMatches
      << " six " << Game.SixMatches << "\n";
  out << "won " << Game.BucksWon << " spent " << Game.BucksSpent << " games " << Game.GamesPlayed
      << " weeks " << Game.Weeks << " years " << Game.Years << "\n";
  out << "counts";
  for (int n = 1; n <= 49; ++n) out << " " << Game.DrawCounts[static_cast<std::size_t>(n)];
  out << "\n";
  // Where the generator stands: the drawing took exactly its numbers.
  out << "next " << source.Below(1'000'000'000) << "\n";
  return out.str();
}

std::string FixturePath(std::uint64_t seed) {
  return std::string(KELBO_SOURCE_DIR) + "/tests/sim/fixtures/seed-" + std::to_string(seed) + ".txt";
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string wl, gl;
  for (int line = 1;; ++line) {
    const bool more_w = static_cast<bool>(std::getline(w, wl));
    const bool more_g = static_cast<bool>(std::getline(g, gl));
    if (!more_w && !more_g) return {};
    if (!more_w) wl = "<none>";
    if (!more_g) gl = "<none>";
    if (wl != gl) return "line " + std::to_string(line) + "\n  want: " + wl + "\n  got:  " + gl;
  }
}

class SeedReplay : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override { ResetProgramState(fp.platform()); }
  void TearDown() override { SetRandomSource(&fp.random); }
  testing::FakePlatform fp;
};

TEST_P(SeedReplay, DrawsAndTalliesAsStored) {
  const std::uint64_t seed = GetParam();
  const std::string path = FixturePath(seed);
  const char* update = std::getenv("KELBO_UPDATE_FIXTURES");
  if (update != nullptr && std::string_view(update) == "1") {
    SeededSource source(seed, true);
    std::ofstream(path, std::ios::binary) << Replay(source, seed);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing fixture " << path;
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string want = buf.str();
  for (const bool expose : {true, false}) {
    ResetProgramState(fp.platform());
    SeededSource source(seed, expose);
    const std::string got = Replay(source, seed);
    EXPECT_EQ(FirstDifference(want, got), "") << (expose ? "on the bare generator" : "through the source");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedReplay, ::testing::Values(1u, 424242u, 18446744073709551615u),
                         [](const ::testing::TestParamInfo<std::uint64_t>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

}  // namespace
}  // namespace kelbo
