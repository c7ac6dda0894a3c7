// The CSVs of one batch, split by --first any way and given in any order,
// read back into the batch's statistics record; whatever is not one whole
// batch is refused with the file, the line and the problem.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runs/game_run.h"
#include "runs/statistics.h"

namespace kelbo {

class CsvJoin {
 public:
  // `expected_bytes`: the files' total size when known, so that the runs'
  // figures are allocated once (0: grown as rows come).
  explicit CsvJoin(std::uint64_t expected_bytes = 0);

  // Reads one file from `fd` to its end; `name` is what messages call it.
  // False on the first problem, which problem() then tells.
  bool Read(int fd, const std::string& name);
  // The same from text in memory (tests; the whole file).
  bool ReadText(const std::string& text, const std::string& name);
  // A game that is not built in, so that rows of its batch (format 3, which
  // name a game and the fingerprint of its rules) join; before the first Read.
  void KnowGame(const Lottery& game) { known_.push_back(game); }
  // Keeps `rows` rows, those of the smallest seeds (a choice the batch seed
  // makes), or every row (kAllRows), for Verify; before the first Read.
  static constexpr std::uint64_t kAllRows = UINT64_MAX;
  void KeepForVerify(std::uint64_t rows) { keep_ = rows; }
  // Once every file is read: checks that the runs make one batch, with none
  // twice and none missing, and computes the figures.
  bool Finish();
  // After Finish: plays the kept rows again from their seeds on `jobs`
  // threads; false, problem() naming the first row in run order and the
  // field that differs, when one is not what its seed plays.
  bool Verify(unsigned jobs);
  // After Verify: the rows it played again.
  std::uint64_t kept() const { return kept_.size(); }

  // "FILE:LINE: what is wrong", one line.
  const std::string& problem() const { return problem_; }
  // A line that the join could not check everything, or empty.
  const std::string& note() const { return note_; }
  const BatchStatistics& statistics() const { return stats_; }
  std::uint64_t rows() const { return rows_; }

 private:
  // A stretch of runs found on consecutive rows of one file.
  struct Span {
    std::uint64_t lo = 0, hi = 0;  // runs lo <= run < hi
    std::uint64_t line = 0;        // the line of run lo
    std::uint32_t file = 0;
  };
  struct Feed;  // the state of the file being read
  struct Kept {
    std::uint64_t run = 0, seed = 0, line = 0;
    std::uint32_t file = 0;
    RunResult result;
    // A format-3 row: what its run played, as the row writes it; apart, so
    // that a format-2 row kept costs 80 bytes.
    struct Game {
      GameRunResult result;
      std::string numbers;
      std::vector<std::uint64_t> tallies;
    };
    std::unique_ptr<Game> game;
  };
  void Keep(Kept row);
  void TrimKept();

  bool Line(Feed& f, const char* begin, const char* end);
  bool Row(Feed& f, const char* begin, const char* end);
  bool GameRow(Feed& f, const char* begin, const char* end);
  // The checks every row's place in its batch passes, whatever its format.
  bool RunOfBatch(Feed& f, std::uint64_t run, std::uint64_t seed, std::uint64_t batch_seed,
                  std::optional<std::uint64_t> total);
  void AddSpan(Feed& f, std::uint64_t run);
  bool VerifyGame(unsigned jobs);
  bool Fail(const Feed& f, const std::string& what);
  bool FailAt(std::uint32_t file, std::uint64_t line, const std::string& what);
  std::string Where(std::uint32_t file, std::uint64_t line) const;

  std::vector<std::string> names_;
  std::vector<Lottery> known_;
  // Of format 3: the batch's game and the fields that state it, as its first
  // row wrote them; the player that replays its rows' tickets.
  int format_ = 0;  // of the files read so far: 2 or 3, 0 before the first
  std::vector<std::string> game_fields_;
  std::optional<GamePlayer> player_;
  std::string game_header_;
  std::vector<Span> spans_;
  BatchStatistics stats_;
  bool have_batch_ = false;
  // The batch_runs the rows state, and the file that stated it first.
  std::optional<std::uint64_t> stated_;
  std::uint32_t stated_file_ = 0;
  // The lowest run of the rows that state none.
  struct RowAt {
    std::uint64_t run = 0, line = 0;
    std::uint32_t file = 0;
  };
  std::optional<RowAt> unstated_;
  std::uint32_t batch_file_ = 0;  // the file whose first row set the batch
  std::uint64_t rows_ = 0;
  std::uint64_t keep_ = 0;
  // The rows kept, at most twice keep_ until trimmed; none of a seed past
  // keep_up_to_.
  std::vector<Kept> kept_;
  std::uint64_t keep_up_to_ = UINT64_MAX;
  std::string problem_, note_;
};

}  // namespace kelbo
