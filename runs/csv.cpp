#include "runs/csv.h"

#include <limits.h>

#include <bit>
#include <cerrno>

#include "game/game_state.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

std::string CsvHeader() {
  return "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net\n";
}

std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, std::uint64_t jackpot) {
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
         DecimalNumber(spent) + "," + DecimalNumber(won) + "," + net + "\n";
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
  if (!Put(CsvRow(first_ + i, RunSeed(seed_, first_ + i), r, jackpot_))) return false;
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
