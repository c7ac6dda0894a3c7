// The CSV of a batch: one row per run, in run order, each row written whole.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "runs/batch.h"
#include "runs/output_file.h"

namespace kelbo {

std::string CsvHeader();
// The row of run `run` (its number in the batch, --first counted in).
std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, std::uint64_t jackpot);

// Writes the rows of a batch's ended runs as they come, in run order, in
// pieces of whole rows of at most PIPE_BUF bytes: a reader never sees a cut
// row, even when a stop drops the rows not yet written.
class CsvWriter {
 public:
  CsvWriter(OutputFile& out, std::uint64_t batch_seed, std::uint64_t first, std::uint64_t jackpot,
            OutputFile::GiveUp give_up = {})
      : out_(out), give_up_(std::move(give_up)), seed_(batch_seed), first_(first), jackpot_(jackpot) {}
  bool WriteHeader();
  // The rows from the last one written up to the first run still under way.
  bool WriteReady(const Batch& batch);
  // Once the batch is joined: every run that ended, in order, skipping those
  // stopped under way or never begun.
  bool WriteRest(const Batch& batch);
  // False once a write failed or was given up; error() tells why (ECANCELED:
  // given up on a stop, the rows after it dropped).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  // The rows that went out, the header not counted.
  std::uint64_t rows_written() const { return written_; }

 private:
  bool Row(const Batch& batch, std::uint64_t i);
  bool Put(const std::string& s);
  bool Flush();

  OutputFile& out_;
  OutputFile::GiveUp give_up_;
  std::uint64_t seed_, first_, jackpot_;
  std::uint64_t next_ = 0;
  std::string piece_;
  std::uint64_t in_piece_ = 0, written_ = 0;
  int error_ = 0;
};

}  // namespace kelbo
