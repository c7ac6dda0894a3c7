// The CSV of a batch: one row per run, in run order, each row written whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "runs/batch.h"
#include "runs/game_run.h"
#include "runs/output_file.h"
#include "runs/statistics.h"

namespace kelbo {

// The version of the CSV's columns; a file of another version is not joined.
// Format 2 is the default game's five random sets; every other batch (another
// game, other tickets, typed tickets, --interest) writes format 3.
inline constexpr unsigned kCsvFormat = 2;
inline constexpr unsigned kGameCsvFormat = 3;

// What every row of a batch repeats, so that a file alone says which batch
// it belongs to and how its runs were played.
struct CsvBatch {
  std::uint64_t batch_seed = 0;
  std::optional<std::uint64_t> total;    // the whole batch's runs, if stated
  std::uint64_t years = 0;               // 0: to the jackpot
  std::optional<std::uint64_t> jackpot;  // dollars (whole units of the game's currency), if given
  std::optional<GameShape> game = std::nullopt;  // format 3: any other batch
};

// A batch that writes format 2 and plays as runs/batch.h: the default
// game's rules, five random sets, no --interest.
bool IsDefaultBatch(const Lottery& game, const TicketPlan& tickets, const std::optional<InterestRate>& interest);

// The currency's name and its smallest unit's, as the CSV's columns and the
// messages name them: "dollars" and "cents", "pounds" and "pence".
std::string CurrencyName(const Lottery& game);
std::string SmallestUnitName(const Lottery& game);

// Format 3's columns for a game: its prize rows' tallies named by outcome,
// the money in whole smallest units named by them.
std::string GameCsvHeader(const GameShape& game);
std::string GameCsvRow(std::uint64_t run, std::uint64_t seed, const GameRunResult& r,
                       std::span<const std::uint64_t> tallies, const CsvBatch& batch);
// The same with the row's end, the batch's columns, made once (GameCsvTail).
std::string GameCsvRow(std::uint64_t run, std::uint64_t seed, const GameRunResult& r,
                       std::span<const std::uint64_t> tallies, const CsvBatch& batch, const std::string& tail);
std::string GameCsvTail(const CsvBatch& batch);
// A drawing as the CSV writes it: "3 14 15 92 + 6", the bonus after a +.
std::string DrawingText(const Drums& d, const GameDrawing& w);
// A field as CSV quotes it when it holds a comma, a quote or a blank at an end.
std::string CsvField(const std::string& text);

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
  bool WriteReady(const GameBatch& batch);
  // Once the batch is joined: every run that ended, in order, skipping those
  // stopped under way or never begun.
  bool WriteRest(const Batch& batch);
  bool WriteRest(const GameBatch& batch);
  // False once a write failed or was given up; error() tells why (ECANCELED:
  // given up on a stop, the rows after it dropped).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  // The rows that went out, the header not counted.
  std::uint64_t rows_written() const { return written_; }

 private:
  bool Row(const Batch& batch, std::uint64_t i);
  bool Row(const GameBatch& batch, std::uint64_t i);
  template <class B>
  bool Ready(const B& batch);
  template <class B>
  bool Rest(const B& batch);
  bool Put(const std::string& s);
  bool Flush();

  OutputFile& out_;
  OutputFile::GiveUp give_up_;
  std::uint64_t first_;
  CsvBatch batch_;
  std::uint64_t next_ = 0;
  std::string piece_;
  std::uint64_t in_piece_ = 0, written_ = 0;
  std::string tail_;  // a format-3 row's batch columns
  int error_ = 0;
};

}  // namespace kelbo
