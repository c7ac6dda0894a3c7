/*
 * Turns ended runs into CSV text and writes it in run order, whatever order the jobs finish in.
 * next_ marks the first run not yet handled: WriteReady moves it along while the batch runs and
 * halts at an unfinished run, and WriteRest carries on from there after the join, stepping over
 * gaps. Text goes out through Put, which keeps the first error and refuses whatever comes after
 * it.
 */
#include "sim/runs_csv.h"

#include <bit>
#include <cerrno>

namespace kelbo {

std::string CsvHeader() {
  return "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net\n";
}

std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, std::uint64_t jackpot) {
  std::string numbers;
  // Bit n stands for number n, and bit 0 is masked off as no number. m &= m - 1 clears the lowest
  // set bit, so the numbers come out ascending: bits 3 and 17 become "3 17", one field without a
  // comma.
  for (NumberMask m = r.jackpot_numbers & ~NumberMask{1}; m != 0; m &= m - 1) {
    if (!numbers.empty()) numbers += ' ';
    numbers += std::to_string(std::countr_zero(m));
  }
  __extension__ typedef unsigned __int128 Wide;
  const Wide spent = Wide{r.weeks} * 5;
  const Wide won = Wide{r.three} * 5 + Wide{r.four} * 150 + Wide{r.five} * 1000 + Wide{r.six} * jackpot;
  auto text = [](Wide n) {
    char digits[40];
    int len = 0;
    do {
      digits[len++] = static_cast<char>('0' + static_cast<int>(n % 10));
      n /= 10;
    } while (n != 0);
    std::string s;
    while (len > 0) s += digits[--len];
    return s;
  };
  // The sums are unsigned, so the smaller is taken from the larger and the sign put in front.
  const std::string net = won >= spent ? text(won - spent) : "-" + text(spent - won);
  return std::to_string(run) + "," + std::to_string(seed) + "," + std::to_string(r.weeks) + "," +
         std::to_string(r.winning_set) + "," + numbers + "," + std::to_string(r.three) + "," +
         std::to_string(r.four) + "," + std::to_string(r.five) + "," + std::to_string(r.six) + "," +
         text(spent) + "," + text(won) + "," + net + "\n";
}

bool CsvWriter::Put(const std::string& s) {
  if (error_ != 0) return false;
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool CsvWriter::WriteHeader() { return Put(CsvHeader()); }

bool CsvWriter::Row(const Batch& batch, std::uint64_t i) {
  const RunResult& r = batch.Result(i);
  if (r.end == RunEnd::kStopped || r.end == RunEnd::kNone) return true;
  return Put(CsvRow(first_ + i, RunSeed(seed_, first_ + i), r, jackpot_));
}

bool CsvWriter::WriteReady(const Batch& batch) {
  const std::uint64_t n = batch.plan().runs;
  bool wrote = false;
  // The acquire in Done pairs with the job's release store, so the result is complete before Row
  // reads it.
  for (; next_ < n && batch.Done(next_); ++next_) {
    if (!Row(batch, next_)) return false;
    wrote = true;
  }
  // Rows go out as they are made: a batch stopped by force leaves whole rows.
  if (wrote && std::fflush(out_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return ok();
}

bool CsvWriter::WriteRest(const Batch& batch) {
  const std::uint64_t n = batch.plan().runs;
  for (; next_ < n; ++next_)
    if (batch.Done(next_) && !Row(batch, next_)) return false;
  if (std::fflush(out_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return ok();
}

}  // namespace kelbo
