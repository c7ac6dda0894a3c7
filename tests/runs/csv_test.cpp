// A CSV row per run under the header of its columns: the run, its seed, its
// jackpot, its money and its batch, and the versions of the drawing and of
// the CSV.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/drawing_version.h"
#include "runs/csv.h"
#include "runs/game_fingerprint.h"
#include "tests/runs/sample_run.h"

namespace kelbo {
namespace {

using sample_run::Won;

TEST(RunsCsvTest, ARowHoldsTheRunItsSeedItsJackpotItsMoneyAndItsBatch) {
  RunResult r = Won(639'743);
  r.three = 56'313;
  r.four = 3'161;
  r.five = 57;
  EXPECT_EQ(CsvHeader(),
            "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
            "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format\n");
  // The last two columns: the drawing's version and the CSV's.
  const std::string versions = "," + std::to_string(kDrawingVersion) + ",2\n";
  const CsvBatch plain{5, std::nullopt, 0, std::nullopt};
  const CsvBatch stated{5, 4000, 0, 10'000'000};
  EXPECT_EQ(CsvRow(7, 99, r, plain),
            "7,99,639743,2,4 8 20 26 29 35,56313,3161,57,1,3198715,812715,-2386000,5,5,,," + versions);
  EXPECT_EQ(CsvRow(7, 99, r, stated),
            "7,99,639743,2,4 8 20 26 29 35,56313,3161,57,1,3198715,10812715,7614000,5,5,4000,,10000000" + versions);
  r.end = RunEnd::kYearsUp;
  r.six = 0;
  r.winning_set = 0;
  r.jackpot_numbers = 0;
  r.jackpot_drawings = 4;
  EXPECT_EQ(CsvRow(8, 1, r, CsvBatch{5, 9, 12302, 0}),
            "8,1,639743,0,,56313,3161,57,0,3198715,812715,-2386000,4,5,9,12302,0" + versions);
}

// Format 3: the game's own tiers as columns named by their outcomes, money in
// whole smallest units named so, and the game, its tickets and --interest in
// every row.
TEST(RunsCsvTest, AnotherGamesRowStatesItsGameTicketsTiersAndMoneyInSmallestUnits) {
  GameShape g;
  g.game = *FindBuiltinLottery("euromillions");
  g.tickets = 3;
  g.typed = 1;
  g.typed_text = "1 2 3 4 5 + 6 7";
  const std::string header = GameCsvHeader(g);
  EXPECT_EQ(header.substr(0, header.find("spent")),
            "run,seed,draws,jackpot_ticket,jackpot_numbers,5+2,5+1,5,4+2,4+1,3+2,4,2+2,3+1,3,1+2,2+1,2,");
  EXPECT_NE(header.find(",spent_cents,won_cents,net_cents,saved_cents,jackpot_tickets,batch_seed,batch_runs,years,"
                        "jackpot_euros,interest,tickets,typed_tickets,game,game_fingerprint,drawing_version,format\n"),
            std::string::npos)
      << header;

  GameRunResult r;
  r.draws = 1'000;
  r.end = RunEnd::kJackpot;
  r.jackpot_low = std::uint64_t{1} << 3 | std::uint64_t{1} << 14 | std::uint64_t{1} << 15 | std::uint64_t{1} << 40 |
                  std::uint64_t{1} << 50;
  r.jackpot_bonus = 1u << 2 | 1u << 12;
  r.jackpot_tickets = 3;
  r.winning_ticket = 2;
  std::vector<std::uint64_t> tallies(g.game.prizes.size(), 0);
  tallies[0] = 1;       // the jackpot
  tallies.back() = 40;  // the lowest prize
  CsvBatch batch;
  batch.batch_seed = 5;
  batch.total = 10;
  batch.years = 0;
  batch.jackpot = 17'000'000;
  batch.game = g;
  const std::string row = GameCsvRow(4, 77, r, tallies, batch);
  const std::int64_t lowest = g.game.prizes.back().prize.amount;
  const std::string won = std::to_string(17'000'000LL * 100 + 40 * lowest);
  const std::string net = std::to_string(17'000'000LL * 100 + 40 * lowest - 3 * 1'000 * 250);
  std::string tiers = "1,";
  for (std::size_t i = 1; i + 1 < tallies.size(); ++i) tiers += "0,";
  tiers += "40,";
  EXPECT_EQ(row, "4,77,1000,2,3 14 15 40 50 + 2 12," + tiers + "750000," + won + "," + net +
                     ",,3,5,10,,17000000,,3,1 2 3 4 5 + 6 7,euromillions," + RulesFingerprint(g.game) + "," +
                     std::to_string(kDrawingVersion) + ",3\n");

  // Under --interest the savings in smallest units, the rate in its
  // shortest decimal; a run past its years has no jackpot numbers; a name
  // with a comma is quoted.
  g.interest = InterestRate{2'500'000};
  g.game.name = "my, \"own\" game";
  batch.game = g;
  batch.years = 1;
  batch.jackpot = std::nullopt;
  r.end = RunEnd::kYearsUp;
  r.draws = 104;
  r.winning_ticket = 0;
  tallies[0] = 0;
  const std::string saved = DecimalNumber(SavedValue(750, 104, InterestRate{2'500'000}, 104));
  EXPECT_NE(GameCsvRow(4, 77, r, tallies, batch)
                .find("4,77,104,0,,0,"),
            std::string::npos);
  EXPECT_NE(GameCsvRow(4, 77, r, tallies, batch)
                .find("," + saved + ",3,5,10,1,,2.5,3,1 2 3 4 5 + 6 7,\"my, \"\"own\"\" game\","),
            std::string::npos)
      << GameCsvRow(4, 77, r, tallies, batch);
  // The units named for each currency.
  EXPECT_EQ(SmallestUnitName(*FindBuiltinLottery("uk-lotto")), "pence");
  EXPECT_EQ(CurrencyName(*FindBuiltinLottery("uk-lotto")), "pounds");
  EXPECT_EQ(SmallestUnitName(*FindBuiltinLottery("powerball")), "cents");
}

TEST(RunsCsvTest, OnlyTheDefaultGamesFiveRandomSetsWithoutInterestWriteFormatTwo) {
  TicketPlan five{5, {}};
  EXPECT_TRUE(IsDefaultBatch(KelboLottery(), five, std::nullopt));
  Lottery renamed = KelboLottery();
  renamed.name = "mine";
  EXPECT_TRUE(IsDefaultBatch(renamed, five, std::nullopt));
  EXPECT_FALSE(IsDefaultBatch(KelboLottery(), five, InterestRate{0}));
  EXPECT_FALSE(IsDefaultBatch(KelboLottery(), TicketPlan{4, {}}, std::nullopt));
  EXPECT_FALSE(IsDefaultBatch(KelboLottery(), TicketPlan{5, {GameTicket{0b1111110, 0}}}, std::nullopt));
  EXPECT_FALSE(IsDefaultBatch(*FindBuiltinLottery("powerball"), five, std::nullopt));
}

}  // namespace
}  // namespace kelbo
