// The fingerprint a CSV states its game by: SHA-256 against its published
// vectors, the same rules however a file writes them, and other rules never
// the same.
#include <gtest/gtest.h>

#include <string>

#include "gamefile/game_file.h"
#include "runs/game_fingerprint.h"

namespace kelbo {
namespace {

TEST(GameFingerprintTest, Sha256MatchesItsPublishedVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the padding takes a second block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1'000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

// The kelbo rules written another way: keys in another order, other
// spacing, comments, prize rows reversed, another name and default tickets.
constexpr const char* kKelboRewritten = R"(# the same game, said otherwise
[[prize]]
match = "3"
amount = 5
[[prize]]
match = "4"
amount    =   150
[[prize]]
match = "5"
amount = "1000"
[[prize]]
match = "6"
jackpot = true

[main]
drawn = 6
numbers = 49
[ignored_nowhere]
)";

TEST(GameFingerprintTest, TheSameRulesHoweverWrittenAndOtherRulesNever) {
  const Lottery& kelbo = KelboLottery();
  const std::string head = "draws_per_week = 1\nprice = 1.00\nname = \"mine\"\ntickets = 2\n"
                           "smallest_unit = 0.01\ncurrency = \"$\"\n";
  std::string text = head + kKelboRewritten;
  text = text.substr(0, text.find("[ignored_nowhere]"));
  const GameRead read = ParseGameFile(text, "mine.toml");
  ASSERT_TRUE(read.game) << read.problem;
  EXPECT_EQ(RulesFingerprint(*read.game), RulesFingerprint(kelbo));
  EXPECT_TRUE(HasDefaultRules(*read.game));
  EXPECT_EQ(RulesFingerprint(kelbo).size(), 32u);

  // Each rule changed on its own changes the fingerprint.
  const auto changed = [&](auto&& change) {
    Lottery g = kelbo;
    change(g);
    return RulesFingerprint(g);
  };
  const std::string other[] = {
      changed([](Lottery& g) { g.price = 200; }),
      changed([](Lottery& g) { g.currency = "\u20AC"; }),
      changed([](Lottery& g) { g.units = 1; g.price = 1; }),
      changed([](Lottery& g) { g.draws_per_week = 2; }),
      changed([](Lottery& g) { g.drums.main_numbers = 50; }),
      changed([](Lottery& g) { g.drums.bonus = BonusKind::kFromMain; }),
      changed([](Lottery& g) { g.prizes.back().prize.amount += 1; }),
      changed([](Lottery& g) { g.prizes.back().prize.kind = PrizeKind::kFreeTicket; }),
      changed([](Lottery& g) { g.prizes.pop_back(); }),
  };
  for (std::size_t i = 0; i < std::size(other); ++i) {
    EXPECT_NE(other[i], RulesFingerprint(kelbo)) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(other[i], other[j]) << i << " " << j;
  }
  // The built-in games are each their own.
  for (const Lottery& g : BuiltinLotteries())
    if (g.name != "kelbo") {
      EXPECT_FALSE(HasDefaultRules(g)) << g.name;
    }
}

}  // namespace
}  // namespace kelbo
