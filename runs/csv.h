// The CSV of a batch: one row per run, in run order, each row written whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "runs/batch.h"
#include "runs/output_file.h"

namespace kelbo {

// The version of the CSV's columns; a file of another version is not joined.
inline constexpr unsigned kCsvFormat = 2;

// What every row of a batch repeats, so that a file alone says which batch
// it belongs to and how its runs were played.
struct CsvBatch {
  std::uint64_t batch_seed = 0;
  std::optional<std::uint64_t> total;    // the whole batch's runs, if stated
  std::uint64_t years = 0;               // 0: to the jackpot
  std::optional<std::uint64_t> jackpot;  // dollars, if given
};

std::string CsvHeader();
// The row of run `run` (its number in the batch, --first counted in).
std::string CsvRow(std::uint64_t run, std::uint64_t seed, const RunResult& r, const CsvBatch& batch);

// Writes the rows of a batch's ended runs as they come, in run order, in
// pieces of whole rows of at most PIPE_BUF bytes: a reader never sees a cut
// row, even when a stop drops the rows not yet written.
class CsvWriter {
 public:
  CsvWriter(OutputFile& out, std::uint64_t first, const CsvBatch& batch, OutputFile::GiveUp give_up = {})
      : out_(out), give_up_(std::move(give_up)), first_(first), batch_(batch) {}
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
  std::uint64_t first_;
  CsvBatch batch_;
  std::uint64_t next_ = 0;
  std::string piece_;
  std::uint64_t in_piece_ = 0, written_ = 0;
  int error_ = 0;
};

}  // namespace kelbo
