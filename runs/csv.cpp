#include "runs/csv.h"

#include <limits.h>

#include <bit>
#include <cerrno>

#include "game/drawing_version.h"
#include "game/game_state.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

std::string CsvHeader() {
  return "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
         "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format\n";
}

std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, const CsvBatch& batch) {
  const std::uint64_t jackpot = batch.jackpot.value_or(0);
  std::string numbers;
  for (NumberMask m = r.jackpot_numbers & ~NumberMask{1}; m != 0; m &= m - 1) {
    if (!numbers.empty()) numbers += ' ';
    numbers += std::to_string(std::countr_zero(m));
  }
  const WideSum spent = Spending(WideSum{r.weeks});
  const WideSum won = Winnings<WideSum>(r.three, r.four, r.five, r.six, jackpot);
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
  if (piece_.size() + s.size() > PIPE_BUF && !Flush()) return false;
  piece_ += s;
  return true;
}

bool CsvWriter::Flush() {
  if (error_ != 0) return false;
  if (piece_.empty()) return true;
  if (out_.Write(piece_, give_up_))
    written_ += in_piece_;
  else
    error_ = errno != 0 ? errno : EIO;
  piece_.clear();
  in_piece_ = 0;
  return ok();
}

bool CsvWriter::WriteHeader() { return Put(CsvHeader()) && Flush(); }

bool CsvWriter::Row(const Batch& batch, std::uint64_t i) {
  const RunResult& r = batch.Result(i);
  if (r.end == RunEnd::kStopped || r.end == RunEnd::kNone) return true;
  if (!Put(CsvRow(first_ + i, RunSeed(batch_.batch_seed, first_ + i), r, batch_))) return false;
  ++in_piece_;
  return true;
}

bool CsvWriter::WriteReady(const Batch& batch) {
  const std::uint64_t n = batch.plan().runs;
  for (; next_ < n && batch.Done(next_); ++next_)
    if (!Row(batch, next_)) return false;
  // Rows go out as they are made: a batch stopped by force leaves whole rows.
  return Flush();
}

bool CsvWriter::WriteRest(const Batch& batch) {
  const std::uint64_t n = batch.plan().runs;
  for (; next_ < n; ++next_)
    if (batch.Done(next_) && !Row(batch, next_)) return false;
  return Flush();
}

}  // namespace kelbo
