/*
 * Turns the results of ended runs into CSV text and hands it to an output file. The default game's
 * batches and all other batches have separate header and row builders, and CsvWriter picks between
 * them by the batch type and by whether its CsvBatch holds a game. A row passes from Ready or Rest
 * through Row and Put into a shared piece, which Flush writes out. The position in the batch
 * carries over between calls, so WriteReady can be repeated while jobs run and WriteRest finishes
 * after the join. The first write error sticks and fails all later output.
 */
#include "runs/csv.h"

#include <limits.h>

#include <bit>
#include <cerrno>

#include "game/drawing_version.h"
#include "game/game_state.h"
#include "runs/game_fingerprint.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

// The names stand in the order in which CsvRow joins its fields; change both together.
std::string CsvHeader() {
  return "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
         "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format\n";
}

std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, const CsvBatch& batch) {
  // Without a stated jackpot the winnings count it as 0, while the jackpot_dollars column stays
  // empty.
  const std::uint64_t jackpot = batch.jackpot.value_or(0);
  std::string numbers;
  // Bit n stands for number n, so bit 0 is masked off. Clearing the lowest set bit each time gives
  // ascending numbers: bits 3 and 14 become "3 14".
  for (NumberMask m = r.jackpot_numbers & ~NumberMask{1}; m != 0; m &= m - 1) {
    if (!numbers.empty()) numbers += ' ';
    numbers += std::to_string(std::countr_zero(m));
  }
  const WideSum spent = Spending(WideSum{r.weeks});
  const WideSum won = Winnings<WideSum>(r.three, r.four, r.five, r.six, jackpot);
  // The smaller sum is taken from the larger and the sign written by hand: won 3, spent 10 gives
  // "-7".
  const std::string net = won >= spent ? DecimalNumber(won - spent) : "-" + DecimalNumber(spent - won);
  return std::to_string(run) + "," + std::to_string(seed) + "," + std::to_string(r.weeks) + "," +
         std::to_string(r.winning_set) + "," + numbers + "," + std::to_string(r.three) + "," +
         std::to_string(r.four) + "," + std::to_string(r.five) + "," + std::to_string(r.six) + "," +
         DecimalNumber(spent) + "," + DecimalNumber(won) + "," + net + "," +
         std::to_string(r.jackpot_drawings) + "," + std::to_string(batch.batch_seed) + "," +
         (batch.total ? std::to_string(*batch.total) : "") + "," +
         (batch.years != 0 ? std::to_string(batch.years) : "") + "," +
         (batch.jackpot ? std::to_string(*batch.jackpot) : "") + "," + std::to_string(kDrawingVersion) + "," +
         std::to_string(kCsvFormat) + "\n";
}

bool CsvWriter::Put(const std::string& s) {
  if (error_ != 0) return false;
  // A row that would overfill the piece sends the piece out first and then starts the next one, so
  // no row is split between two.
  if (piece_.size() + s.size() > PIPE_BUF && !Flush()) return false;
  piece_ += s;
  return true;
}

bool CsvWriter::Flush() {
  if (error_ != 0) return false;
  if (piece_.empty()) return true;
  // Rows count as written only once their whole piece is out. A failure that left errno at 0
  // becomes EIO, since an error_ of 0 would read as success.
  if (out_.Write(piece_, give_up_))
    written_ += in_piece_;
  else
    error_ = errno != 0 ? errno : EIO;
  piece_.clear();
  in_piece_ = 0;
  return ok();
}

// Flushed on its own while in_piece_ is still 0, so the header never counts as a row.
bool CsvWriter::WriteHeader() { return Put(batch_.game ? GameCsvHeader(*batch_.game) : CsvHeader()) && Flush(); }

bool IsDefaultBatch(const Lottery& game, const TicketPlan& tickets, const std::optional<InterestRate>& interest) {
  return HasDefaultRules(game) && tickets.count == 5 && tickets.typed.empty() && !interest;
}

std::string CurrencyName(const Lottery& game) {
  if (game.currency == "$") return "dollars";
  if (game.currency == "\u00A3") return "pounds";
  if (game.currency == "\u20AC") return "euros";
  return "units";
}

std::string SmallestUnitName(const Lottery& game) {
  switch (game.units) {
    case 1: return CurrencyName(game);
    case 10: return "tenths";
    case 100:
      if (game.currency == "\u00A3") return "pence";
      return game.currency == "$" || game.currency == "\u20AC" ? "cents" : "hundredths";
    default: break;
  }
  return "thousandths";
}

// Inner quotes are doubled: a "b" becomes "a ""b""". Empty text is quoted too.
std::string CsvField(const std::string& text) {
  const bool plain = text.find_first_of(",\"") == std::string::npos && !text.empty() && text.front() != ' ' &&
                     text.back() != ' ';
  if (plain) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string DrawingText(const Drums& d, const GameDrawing& w) {
  std::string out;
  for (unsigned n = 1; n < 128; ++n)
    if ((w.main >> n) & 1) out += (out.empty() ? "" : " ") + std::to_string(n);
  // A drum's bonus numbers come from a mask and may be several; a bonus from the main drum is the
  // single ball. Any other kind adds nothing after the main numbers.
  if (d.bonus == BonusKind::kDrum) {
    out += " +";
    for (unsigned n = 1; n < 32; ++n)
      if ((w.bonus >> n) & 1) out += " " + std::to_string(n);
  } else if (d.bonus == BonusKind::kFromMain) {
    out += " + " + std::to_string(w.ball);
  }
  return out;
}

std::string GameCsvHeader(const GameShape& g) {
  std::string out = "run,seed,draws,jackpot_ticket,jackpot_numbers,";
  // One column per prize row, in the order in which GameCsvRow expects its tallies.
  for (const PrizeRow& row : g.game.prizes) out += OutcomeText(g.game.drums, row.outcome) + ",";
  const std::string unit = SmallestUnitName(g.game);
  return out + "spent_" + unit + ",won_" + unit + ",net_" + unit + ",saved_" + unit +
         ",jackpot_tickets,batch_seed,batch_runs,years,jackpot_" + CurrencyName(g.game) +
         ",interest,tickets,typed_tickets,game,game_fingerprint,drawing_version,format\n";
}

// Needs batch.game to be set. The text starts without a comma because GameCsvRow's part ends with
// one, and it closes the row with the newline.
std::string GameCsvTail(const CsvBatch& batch) {
  const GameShape& g = *batch.game;
  return std::to_string(batch.batch_seed) + "," + (batch.total ? std::to_string(*batch.total) : "") + "," +
         (batch.years != 0 ? std::to_string(batch.years) : "") + "," +
         (batch.jackpot ? std::to_string(*batch.jackpot) : "") + "," +
         (g.interest ? InterestRateText(*g.interest) : std::string()) + "," + std::to_string(g.tickets) + "," +
         g.typed_text + "," + CsvField(g.game.name) + "," + RulesFingerprint(g.game) + "," +
         std::to_string(kDrawingVersion) + "," + std::to_string(kGameCsvFormat) + "\n";
}

std::string GameCsvRow(std::uint64_t run, std::uint64_t seed, const GameRunResult& r,
                       std::span<const std::uint64_t> tallies, const CsvBatch& batch) {
  return GameCsvRow(run, seed, r, tallies, batch, GameCsvTail(batch));
}

std::string GameCsvRow(std::uint64_t run, std::uint64_t seed, const GameRunResult& r,
                       std::span<const std::uint64_t> tallies, const CsvBatch& batch, const std::string& tail) {
  const GameShape& g = *batch.game;
  const WideSum spent = GameSpending(g, r.draws);
  const WideSum won = GameWinnings(g, tallies, batch.jackpot.value_or(0));
  std::string out = std::to_string(run) + "," + std::to_string(seed) + "," + std::to_string(r.draws) + "," +
                    std::to_string(r.winning_ticket) + "," +
                    (r.end == RunEnd::kJackpot ? DrawingText(g.game.drums, r.JackpotDrawing()) : std::string()) + ",";
  for (std::uint64_t t : tallies) out += std::to_string(t) + ",";
  out += DecimalNumber(spent) + "," + DecimalNumber(won) + "," +
         (won >= spent ? DecimalNumber(won - spent) : "-" + DecimalNumber(spent - won)) + "," +
         (g.interest ? DecimalNumber(GameSaved(g, r.draws)) : std::string()) + ",";
  out += std::to_string(r.jackpot_tickets) + ",";
  return out += tail;
}

bool CsvWriter::Row(const GameBatch& batch, std::uint64_t i) {
  const GameRunResult& r = batch.Result(i);
  // True here means go on, not that a row was written: a run cut short is passed over.
  if (r.end == RunEnd::kStopped || r.end == RunEnd::kNone) return true;
  // The tail ends in a newline and so is never empty once made; it is built for the first row
  // only.
  if (tail_.empty()) tail_ = GameCsvTail(batch_);
  if (!Put(GameCsvRow(first_ + i, RunSeed(batch_.batch_seed, first_ + i), r, batch.Tallies(i), batch_, tail_)))
    return false;
  ++in_piece_;
  return true;
}

bool CsvWriter::Row(const Batch& batch, std::uint64_t i) {
  const RunResult& r = batch.Result(i);
  if (r.end == RunEnd::kStopped || r.end == RunEnd::kNone) return true;
  if (!Put(CsvRow(first_ + i, RunSeed(batch_.batch_seed, first_ + i), r, batch_))) return false;
  // Counted after Put, which may have flushed the earlier rows; counting sooner would credit this
  // row to their piece.
  ++in_piece_;
  return true;
}

template <class B>
bool CsvWriter::Ready(const B& batch) {
  // Stops at the first run not done, to keep run order: with runs 0, 1 and 3 done it writes 0 and
  // 1 and waits at 2.
  const std::uint64_t n = batch.plan().runs;
  for (; next_ < n && batch.Done(next_); ++next_)
    if (!Row(batch, next_)) return false;
  // Rows go out as they are made: a batch stopped by force leaves whole rows.
  return Flush();
}

template <class B>
bool CsvWriter::Rest(const B& batch) {
  // Steps over unfinished runs instead of waiting and never returns to them, hence the join
  // beforehand.
  const std::uint64_t n = batch.plan().runs;
  for (; next_ < n; ++next_)
    if (batch.Done(next_) && !Row(batch, next_)) return false;
  return Flush();
}

bool CsvWriter::WriteReady(const Batch& batch) { return Ready(batch); }
bool CsvWriter::WriteReady(const GameBatch& batch) { return Ready(batch); }
bool CsvWriter::WriteRest(const Batch& batch) { return Rest(batch); }
bool CsvWriter::WriteRest(const GameBatch& batch) { return Rest(batch); }

}  // namespace kelbo
