// `kelbo odds` as a user meets it: without a terminal, a game by its name or
// by its file, and a file that is no game in one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

Options Odds(std::vector<std::string> args) {
  Options o;
  o.args = {"odds"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

TEST(OddsCommand, AGameByNameOrByFileWithoutATerminal) {
  const std::string file = std::string(KELBO_SOURCE_DIR) + "/examples/games/powerball.toml";
  const PlainResult named = RunPlain(Odds({"--game", "powerball"}), "", 10s);
  const PlainResult filed = RunPlain(Odds({"--game=" + file}), "", 10s);
  EXPECT_TRUE(named.status.ExitedWith(0)) << named.status.Describe() << named.err;
  EXPECT_TRUE(filed.status.ExitedWith(0)) << filed.status.Describe() << filed.err;
  EXPECT_EQ(named.out, filed.out);
  EXPECT_NE(named.out.find("5+1                  1  292,201,338.00     jackpot"), std::string::npos) << named.out;
  EXPECT_EQ(named.err, "");
  // The word in either case, as for runs; the default game is the program's own.
  Options upper = Odds({});
  upper.args[0] = "ODDS";
  const PlainResult own = RunPlain(upper, "", 10s);
  EXPECT_TRUE(own.status.ExitedWith(0)) << own.status.Describe();
  EXPECT_EQ(own.out.rfind("kelbo: 6 of 49; $1 a ticket", 0), 0u) << own.out;
}

TEST(OddsCommand, AFileThatIsNoGameGetsOneLineAndCodeTwo) {
  const std::string path = ::testing::TempDir() + "kelbo_e2e_" + std::to_string(getpid()) + ".toml";
  std::ofstream(path) << "name = \"mine\"\ncurrency = \"$\"\nsmallest_unit = 0.01\nprice = 1\n"
                         "draws_per_week = 1\n[main]\nnumbers = 49\ndrawn = 50\n[[prize]]\nmatch = \"6\"\njackpot = true\n";
  const PlainResult r = RunPlain(Odds({"--game", path}), "", 10s);
  std::remove(path.c_str());
  EXPECT_TRUE(r.status.ExitedWith(2)) << r.status.Describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelbo odds: " + path + ":8: the main drum may draw 1 to 7 numbers, not 50\n");
}

}  // namespace
}  // namespace kelbo::e2e
