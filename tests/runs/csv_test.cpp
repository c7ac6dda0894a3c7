// A CSV row per run under the header of its columns: the run, its seed, its
// jackpot, its money and its batch, and the versions of the drawing and of
// the CSV.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/drawing_version.h"
#include "runs/csv.h"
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

}  // namespace
}  // namespace kelbo
