// The CSVs of any game's batch joined: shards in any order give the report
// the whole batch gives; a row checked against its seed (its tickets, its
// jackpot's numbers, its money, its savings) and against the batch's game,
// tickets and options; --verify plays rows again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runs/csv.h"
#include "runs/game_fingerprint.h"
#include "runs/game_run.h"
#include "runs/join.h"
#include "runs/report.h"
#include "runs/statistics.h"

namespace kelbo {
namespace {

// 5 of 20 and 1 of 3 from a bonus drum: a jackpot in 46,512 drawings.
Lottery SmallGame() {
  // The drums give C(20,5) * 3 = 15,504 * 3 drawings, few enough that a run without a cap can be
  // played to its jackpot in a test.
  Lottery g;
  g.name = "small";
  g.currency = "\u00A3";
  g.units = 100;
  g.price = 150;
  g.draws_per_week = 3;
  g.drums = {20, 5, BonusKind::kDrum, 3, 1};
  // Amounts are in pence, as `units` is 100. The four rows become the CSV's fields 5 to 8 in this
  // order, and one 5+0 pays as much as a hundred 4+0 (100,000 = 100 * 1,000); the edits by column
  // number and the swap of tallies in the verify test rest on both.
  g.prizes = {{{5, 1}, {PrizeKind::kJackpot}},
              {{5, 0}, {PrizeKind::kAmount, 100'000, false}},
              {{4, 1}, {PrizeKind::kAmount, 2'525, true}},
              {{4, 0}, {PrizeKind::kAmount, 1'000}}};
  return g;
}

// What one played batch should come back as: its rows to cut into shards, and the report that
// joining them must reproduce.
struct Made {
  BatchShape shape;
  std::string header;
  std::vector<std::string> rows;
  std::string report;  // of the batch as played
};

// Plays a batch to its end and writes it out both ways, as CSV rows and as a report, so that the
// join has something independent of itself to be compared with.
Made Make(const Lottery& game, unsigned tickets, std::vector<GameTicket> typed, std::uint64_t years,
          std::optional<InterestRate> interest, std::uint64_t runs = 120) {
  GameBatchPlan plan;
  plan.game = game;
  plan.tickets = {tickets, typed};
  plan.seed = 11;
  plan.runs = runs;
  // Zero years gives a cap of zero, which lets each run go on to its jackpot; 40 years of the
  // small game is 40 * 52 * 3 = 6,240 draws.
  plan.max_draws = years * 52 * game.draws_per_week;
  plan.jobs = 3;
  GameBatch batch(plan);
  // The results are read only after this, when the three jobs have finished.
  batch.Join();
  Made m;
  m.shape.batch_seed = plan.seed;
  m.shape.runs = runs;
  m.shape.total = runs;
  m.shape.years = years;
  m.shape.jackpot = 2'000'000;
  GameShape g{game, tickets, typed.size(), "", interest};
  // Typed tickets are parted by semicolons, so the text stays one CSV field for `Edited`, which
  // splits at every comma. It must be complete before `g` goes into the shape and the rows.
  for (const GameTicket& t : typed) g.typed_text += (g.typed_text.empty() ? "" : ";") + TicketText(t);
  m.shape.game = g;
  const CsvBatch csv{plan.seed, runs, years, 2'000'000, g};
  m.header = GameCsvHeader(g);
  for (std::uint64_t i = 0; i < runs; ++i)
    m.rows.push_back(GameCsvRow(i, RunSeed(plan.seed, i), batch.Result(i), batch.Tallies(i), csv));
  // The time line is a fixed text, here and in `Join`, so that two reports can be compared as
  // whole strings.
  m.report = FormatReport(StatisticsOf(m.shape, batch), "Time: -\n", false, true);
  return m;
}

// Rows `lo` up to but not including `hi`, under a header of their own as each shard has; `hi` may
// not pass the number of rows.
std::string Text(const Made& m, std::size_t lo, std::size_t hi) {
  std::string out = m.header;
  for (std::size_t i = lo; i < hi; ++i) out += m.rows[i];
  return out;
}

struct Joined {
  bool ok = false;
  std::string problem, report;
};
// Reads the texts in the order given as f0.csv, f1.csv and so on, and stops at the first problem;
// the expected messages name files by these positions.
Joined Join(const std::vector<std::string>& files, std::uint64_t verify = 0, bool know_small = true) {
  CsvJoin join;
  if (know_small) join.KnowGame(SmallGame());
  join.KeepForVerify(verify);
  Joined out;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!join.ReadText(files[i], "f" + std::to_string(i) + ".csv")) {
      out.problem = join.problem();
      return out;
    }
  // Rows are played again only once `Finish` has accepted the batch, and not at all when `verify`
  // is 0.
  if (!join.Finish() || (verify != 0 && !join.Verify(2))) {
    out.problem = join.problem();
    return out;
  }
  out.ok = true;
  out.report = FormatReport(join.statistics(), "Time: -\n", false, true);
  return out;
}

TEST(GameJoinTest, ShardsInAnyOrderGiveTheWholeBatchsReport) {
  const GameTicket typed{(MainMask{1} << 1) | (MainMask{1} << 2) | (MainMask{1} << 3) | (MainMask{1} << 4) |
                             (MainMask{1} << 5),
                         1u << 2};
  const Made cases[] = {
      Make(SmallGame(), 3, {}, 0, std::nullopt),
      Make(SmallGame(), 4, {typed}, 40, InterestRate{3'000'000}),
      Make(*FindBuiltinLottery("powerball"), 10, {}, 2, InterestRate{2'500'000}),
      Make(*FindBuiltinLottery("uk-lotto"), 5, {}, 1, std::nullopt),
      Make(*FindBuiltinLottery("euromillions"), 7, {}, 1, InterestRate{1}),
      // The default game's rules with other tickets: format 3, in weeks.
      Make(KelboLottery(), 3, {}, 2, std::nullopt),
  };
  for (const Made& m : cases) {
    const Joined whole = Join({Text(m, 0, m.rows.size())}, CsvJoin::kAllRows);
    ASSERT_TRUE(whole.ok) << whole.problem;
    EXPECT_EQ(whole.report, m.report);
    // The 120 rows are cut into 50, 13 and 57, with the last ones read first.
    const Joined shards = Join({Text(m, 70, m.rows.size()), Text(m, 0, 13), Text(m, 13, 70)}, 5);
    ASSERT_TRUE(shards.ok) << shards.problem;
    EXPECT_EQ(shards.report, m.report);
  }
}

// The row of run `i` with field `column` (counted from the end when
// negative) set to `to`.
std::string Edited(const Made& m, std::size_t i, int column, const std::string& to) {
  std::vector<std::string> f;
  std::string row = m.rows[i].substr(0, m.rows[i].size() - 1);
  for (std::size_t from = 0;;) {
    const std::size_t comma = row.find(',', from);
    // At the last field `comma` is npos and the count is huge; substr cuts it to what is left of
    // the row.
    f.push_back(row.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // With the small game's 25 fields, -16 is field 9, spent_pence, and -1 is field 24, the format.
  f[column >= 0 ? static_cast<std::size_t>(column) : f.size() - static_cast<std::size_t>(-column)] = to;
  std::string out;
  // An empty `out` marks the first field, which works because the run number is never empty; later
  // empty fields keep their commas.
  for (const std::string& x : f) out += (out.empty() ? "" : ",") + x;
  return out + "\n";
}

TEST(GameJoinTest, ARowNotWhatItsSeedAndBatchSayIsRefusedWithItsLine) {
  const Made m = Make(SmallGame(), 3, {}, 0, std::nullopt, 20);
  // A cap and a rate fill saved_pence, which is empty in `m`, so there is a value to falsify.
  const Made saving = Make(SmallGame(), 3, {}, 30, InterestRate{3'000'000}, 20);
  const Made other_tickets = Make(SmallGame(), 2, {}, 0, std::nullopt, 20);
  const Made powerball = Make(*FindBuiltinLottery("powerball"), 3, {}, 1, std::nullopt, 20);
  const std::string whole = Text(m, 0, 10);
  auto with = [&](const Made& of, std::size_t i, int column, const std::string& to) {
    return of.header + Edited(of, i, column, to);
  };
  // Columns: run, seed, draws, jackpot_ticket, jackpot_numbers, the four
  // tiers, then spent_pence -16 ... format -1.
  const struct {
    std::vector<std::string> files;
    const char* says;
  } cases[] = {
      {{m.header + Edited(m, 0, 9, "1")}, "f0.csv:2: spent_pence \"1\" does not add up"},
      {{m.header + Edited(m, 0, 8, "999")}, "f0.csv:2: won_pence"},
      {{m.header + Edited(m, 0, 11, "-1")}, "net_pence"},
      {{m.header + Edited(m, 0, -12, "9")}, "jackpot_tickets is \"9\", but the tickets of seed"},
      {{m.header + Edited(m, 0, 4, "1 2 3 4 5 + 1")}, "are not those of ticket"},
      {{m.header + Edited(m, 0, 3, "0")}, "with no jackpot"},
      {{m.header + Edited(m, 0, 1, "12")}, "is not the seed of run 0"},
      {{with(saving, 0, 12, "5")}, "saved_pence \"5\" is not what"},
      {{Text(m, 0, 5), Text(other_tickets, 5, 10)}, "f1.csv:2: tickets \"2\", but f0.csv has \"3\": another batch"},
      {{Text(saving, 0, 5), Text(m, 5, 10)}, "f1.csv:2: interest \"\", but f0.csv has \"3\": another batch"},
      {{Text(m, 0, 5), Text(powerball, 5, 10)}, "f1.csv:2: game \"powerball\", but f0.csv has \"small\": another batch"},
      {{m.header + Edited(m, 0, -3, "0123")}, "not built in"},
      {{powerball.header + Edited(powerball, 0, -3, std::string(32, 'a'))}, "not this kelbo's built-in powerball"},
      {{Text(m, 0, 5), "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
                       "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format\n"},
       "f1.csv:1: a CSV of the default game's five random sets beside"},
      {{powerball.header + m.rows[0]}, "the header is not the columns of small's rows"},
      {{Text(m, 0, 5), Text(m, 4, 10)}, "run 4 appears twice"},
      {{whole + m.header}, "a second header"},
  };
  for (const auto& c : cases) {
    // No rows are played again here: each refusal must come from reading or finishing alone.
    // `says` need only be part of the message.
    const Joined j = Join(c.files);
    EXPECT_FALSE(j.ok) << c.says;
    EXPECT_NE(j.problem.find(c.says), std::string::npos) << j.problem << "\n  wanted: " << c.says;
  }
}

TEST(GameJoinTest, VerifyPlaysRowsAgainAndNamesTheFieldThatDiffers) {
  const Made m = Make(SmallGame(), 3, {}, 0, std::nullopt, 20);
  // A hundred "4" (10 pounds each) made one "5" (1,000 pounds): the money
  // still adds up and the row passes its checks; played again it does not.
  std::size_t i = 0;
  // Cuts off the fields before `column` and reads the next as a number, so it suits only fields
  // that hold one.
  auto field = [&](std::size_t row, int column) {
    std::string r = m.rows[row];
    for (int c = 0; c < column; ++c) r = r.substr(r.find(',') + 1);
    return std::stoull(r.substr(0, r.find(',')));
  };
  while (i < m.rows.size() && field(i, 8) < 100) ++i;
  ASSERT_LT(i, m.rows.size());
  const std::uint64_t five = field(i, 6), four = field(i, 8);
  // Each edit starts from the rows of the one before; starting the second from `m` would lose the
  // first.
  Made edited = m;
  edited.rows[i] = Edited(m, i, 6, std::to_string(five + 1));
  Made twice = edited;
  twice.rows[i] = Edited(edited, i, 8, std::to_string(four - 100));
  const std::string text = Text(twice, 0, twice.rows.size());
  const Joined unchecked = Join({text});
  EXPECT_TRUE(unchecked.ok) << unchecked.problem;
  const Joined verified = Join({text}, CsvJoin::kAllRows);
  EXPECT_FALSE(verified.ok);
  EXPECT_EQ(verified.problem, "f0.csv:" + std::to_string(i + 2) + ": 5 is " + std::to_string(five + 1) + ", but run " +
                                  std::to_string(i) + " played again from its seed gives " + std::to_string(five) +
                                  ": the row is not what its seed plays");
}

}  // namespace
}  // namespace kelbo
