// The CSV of a batch: one row per run, in run order, each row written whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runs/batch.h"

namespace kelbo {

std::string CsvHeader();
// The row of run `run` (its number in the batch, --first counted in).
std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, std::uint64_t jackpot);

// Writes the rows of a batch's ended runs as they come, in run order.
class CsvWriter {
 public:
  CsvWriter(std::FILE* out, std::uint64_t batch_seed, std::uint64_t first, std::uint64_t jackpot)
      : out_(out), seed_(batch_seed), first_(first), jackpot_(jackpot) {}
  bool WriteHeader();
  // The rows from the last one written up to the first run still under way.
  bool WriteReady(const Batch& batch);
  // Once the batch is joined: every run that ended, in order, skipping those
  // stopped under way or never begun.
  bool WriteRest(const Batch& batch);
  // False once a write failed; errno_ tells why.
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

 private:
  bool Row(const Batch& batch, std::uint64_t i);
  bool Put(const std::string& s);

  std::FILE* out_;
  std::uint64_t seed_, first_, jackpot_;
  std::uint64_t next_ = 0;
  int error_ = 0;
};

}  // namespace kelbo
