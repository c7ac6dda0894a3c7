/*
 * Joins the CSVs of a batch's shards into one set of statistics, refusing a row that does not
 * agree with itself, its seed or the rows before it. Each file is cut into lines, and a line goes
 * by its file's header to one of two row checkers, for the default game or for another game. An
 * accepted row feeds the statistics, a span of run numbers and, if asked for, a store of rows to
 * replay. After the files are read, Finish proves from the spans that no run is missing or
 * doubled, and Verify plays the kept rows again. The first failure sets the problem text and
 * returns false up the chain.
 */
#include "runs/join.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "game/drawing_version.h"
#include "game/game_state.h"
#include "game/ticket_text.h"
#include "runs/csv.h"
#include "runs/game_fingerprint.h"
#include "runs/options.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

// The columns, in the order CsvHeader() names them.
enum Column : unsigned {
  kRun, kSeed, kWeeks, kSet, kNumbers, kThree, kFour, kFive, kSix, kSpent, kWon, kNet,
  kJackpotDrawings, kBatchSeed, kBatchRuns, kYears, kJackpot, kDrawingVer, kFormat, kColumns
};
// Indexed by Column, so a column added or moved in the enum must change here at the same place, or
// messages name the wrong field.
constexpr const char* kColumnNames[kColumns] = {
    "run", "seed", "weeks", "jackpot_set", "jackpot_numbers", "three", "four", "five", "six", "spent",
    "won", "net", "jackpot_drawings", "batch_seed", "batch_runs", "years", "jackpot_dollars",
    "drawing_version", "format"};

// The header of the CSVs from before the batch's columns.
constexpr std::string_view kOldHeader = "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net";

// The most weeks a run plays: under --years, 52 of kMaxRunYears; to the
// jackpot, a run of sets that win in one drawing goes on this long once in
// e^3718 runs. What passes it was made by hand, and the report's figures
// would not hold it.
constexpr std::uint64_t kMostWeeks = kMaxRunYears * 52;

// The shortest row: one digit a number field, the others empty.
constexpr std::uint64_t kShortestRow = 34;

// Points into the line being read and owns nothing. Read reuses its buffer for later lines, so
// what must outlive the row is copied out.
struct Field {
  const char* begin;
  const char* end;
  bool empty() const { return begin == end; }
  std::string text() const { return std::string(begin, static_cast<std::size_t>(end - begin)); }
};

// A field's whole number: at most 20 characters, the digits of 2^64 - 1.
bool Whole(Field f, std::uint64_t* out) {
  // On failure *out keeps its value, which is why callers can start it at 0 and still have a
  // defined number.
  const std::optional<std::uint64_t> v = WholeNumber({f.begin, static_cast<std::size_t>(f.end - f.begin)}, 20);
  if (v) *out = *v;
  return v.has_value();
}

// A field as a message shows it, cut to 24 characters.
std::string Quoted(Field f) { return QuotedText({f.begin, static_cast<std::size_t>(f.end - f.begin)}, 24); }

// The verb comes with the range so that a message can go straight on: 7 and 7 give "run 7 is", 7
// and 9 give "runs 7 to 9 are".
std::string Runs(std::uint64_t lo, std::uint64_t hi) {
  return lo == hi ? "run " + std::to_string(lo) + " is" : "runs " + std::to_string(lo) + " to " + std::to_string(hi) + " are";
}

}  // namespace

// The reading state of one file, made afresh for each, while what must agree across files lives in
// CsvJoin itself.
struct CsvJoin::Feed {
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  bool open = false;  // a span under way
  // Half open, lo to hi, with the file and the line of its first row. It moves to spans_ when the
  // run numbers break off or the file ends.
  Span span;
  std::uint64_t empty_line = 0;  // the first of the empty lines just read, or 0
  // A file of format 3, its header kept until its first row names the game.
  bool game = false;
  std::string header;
};

CsvJoin::CsvJoin(std::uint64_t expected_bytes) {
  // At most one row in kShortestRow bytes: reserved, not touched, so that
  // the memory holds what the rows fill and no doubling on growth.
  if (expected_bytes != 0) {
    // The reservation only saves time and memory, so a refusal is no error. The size may also be
    // unknown: 0 skips it.
    try {
      stats_.nets.reserve(expected_bytes / kShortestRow + 1);
      stats_.waits.reserve(expected_bytes / kShortestRow + 1);
    } catch (const std::exception&) {
      // Grown as the rows come.
    }
  }
}

// The file is an index into names_, so spans and kept rows carry a small number instead of a copy
// of the name.
std::string CsvJoin::Where(std::uint32_t file, std::uint64_t line) const {
  return names_[file] + ":" + std::to_string(line) + ": ";
}

// Returns false so that a check can set the problem and leave in one statement.
bool CsvJoin::FailAt(std::uint32_t file, std::uint64_t line, const std::string& what) {
  problem_ = Where(file, line) + what;
  return false;
}

bool CsvJoin::Fail(const Feed& f, const std::string& what) { return FailAt(f.file, f.line, what); }

// Takes one line without its newline. The order matters: the line ending and the byte-order mark
// go first, so that the tests for an empty line and for the header see bare text.
bool CsvJoin::Line(Feed& f, const char* begin, const char* end) {
  ++f.line;
  // A line that holds just a carriage return becomes empty here and is treated as an empty line
  // below.
  if (end != begin && end[-1] == '\r') --end;
  // Spreadsheets put a byte-order mark before what they save as UTF-8.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (f.line == 1 && std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kByteOrderMark))
    begin += kByteOrderMark.size();
  const std::string_view text(begin, static_cast<std::size_t>(end - begin));
  // Empty lines at the end are skipped (an editor's last newline); one
  // among the rows is named when the next row comes.
  if (text.empty() && f.line > 1) {
    // Only the first of several empty lines is remembered, since that is the one a later row's
    // message points to. An empty first line does not come here; it fails as a missing header.
    if (f.empty_line == 0) f.empty_line = f.line;
    return true;
  }
  if (f.empty_line != 0) return FailAt(f.file, f.empty_line, "an empty line");
  static const std::string kHeaderLine = CsvHeader();
  // The last character of CsvHeader() is its newline, which the lines handed to this method no
  // longer have.
  const std::string_view header(kHeaderLine.data(), kHeaderLine.size() - 1);
  if (f.line == 1) {
    // The prefix is all that can be tested now, because the tier columns after it depend on a game
    // that no row has named yet. GameRow compares the whole header later.
    const bool game = text.substr(0, 15) == "run,seed,draws,";
    if (text == header || game) {
      const int format = game ? 3 : 2;
      // format_ is 0 until the first header of the first file, and from then on binds the files
      // that follow.
      if (format_ != 0 && format_ != format)
        return Fail(f, format == 3 ? "a CSV of another game, other tickets or --interest (format 3) beside a CSV of "
                                     "the default game's five random sets: another batch"
                                   : "a CSV of the default game's five random sets beside a CSV of another game, "
                                     "other tickets or --interest (format 3): another batch");
      format_ = format;
      f.game = game;
      if (game) f.header = std::string(text);
      return true;
    }
    // This must come before the test of the first 15 characters, which the older header passes as
    // well and which would give the less helpful message.
    if (text == kOldHeader)
      return Fail(f, "a CSV of an older kelbo, without the batch's columns: make it anew with this kelbo "
                     "(kelbo runs N --seed S --first K --of TOTAL --csv FILE plays the same runs)");
    if (text.substr(0, 15) == "run,seed,weeks,")
      return Fail(f, "a KELBO CSV of another format: this kelbo reads format " + std::to_string(kCsvFormat) +
                         "; make it anew with this kelbo");
    return Fail(f, "not a KELBO CSV (its first line is not the header kelbo runs writes)");
  }
  // f.header holds the text until the first row is checked, and game_header_ serves after that.
  // While either is empty it cannot match, because an empty line has already returned above.
  if (text == header || (f.game && (text == f.header || text == game_header_)))
    return Fail(f, "a second header: give each CSV as a file of its own");
  return f.game ? GameRow(f, begin, end) : Row(f, begin, end);
}

// Checks one row of the default game in stages: shape, format, batch, the run's own limits, then
// the money. Nothing reaches stats_ or the spans until the last check has passed.
bool CsvJoin::Row(Feed& f, const char* begin, const char* end) {
  Field field[kColumns];
  unsigned n = 0;
  const char* from = begin;
  for (const char* p = begin;; ++p) {
    // The end of the line closes a field just as a comma does, so "a,,b" gives three fields with
    // the middle one empty. It is tested first, as end itself must not be read.
    if (p == end || *p == ',') {
      // Fields past the last column are counted but not stored, so that the message can give the
      // row's true number of fields.
      if (n < kColumns) field[n] = {from, p};
      ++n;
      from = p + 1;
      if (p == end) break;
    }
  }
  if (n != kColumns)
    return Fail(f, "a row of " + std::to_string(n) + (n == 1 ? " field" : " fields") + "; kelbo runs writes " +
                       std::to_string(unsigned{kColumns}));

  std::uint64_t v[kColumns] = {};
  bool given[kColumns] = {};
  for (unsigned c = 0; c < kColumns; ++c) {
    // These two are no plain whole numbers, one a list and the other signed, and are read further
    // down.
    if (c == kNumbers || c == kNet) continue;
    // An empty field leaves v at 0 and given false. The difference matters for the jackpot, where
    // a stated 0 and no statement are different batches.
    const bool may_be_empty = c == kBatchRuns || c == kYears || c == kJackpot;
    if (may_be_empty && field[c].empty()) continue;
    if (!Whole(field[c], &v[c]))
      return Fail(f, std::string(kColumnNames[c]) + " is not a whole number: " + Quoted(field[c]));
    given[c] = true;
  }
  if (v[kFormat] != kCsvFormat)
    return Fail(f, "a row of format " + std::to_string(v[kFormat]) + "; this kelbo reads format " +
                       std::to_string(kCsvFormat) + ": make it anew with this kelbo");
  // The drawing version has to match before the seed is used to replay anything, because another
  // version draws other sets from the same seed.
  if (v[kDrawingVer] != kDrawingVersion)
    return Fail(f, "runs of drawing version " + std::to_string(v[kDrawingVer]) + ", but this kelbo draws version " +
                       std::to_string(kDrawingVersion) + ": their seeds give other drawings now; make it anew");

  const std::uint64_t run = v[kRun];
  const std::optional<std::uint64_t> total = given[kBatchRuns] ? std::optional(v[kBatchRuns]) : std::nullopt;
  const std::optional<std::uint64_t> jackpot = given[kJackpot] ? std::optional(v[kJackpot]) : std::nullopt;
  // A stated 0 is refused just below, so from there on 0 years means that none were given.
  const std::uint64_t years = v[kYears];
  if (given[kYears] && (years == 0 || years > kMaxRunYears))
    return Fail(f, "years " + std::to_string(years) + " lies outside 1 to " + std::to_string(kMaxRunYears));
  if (jackpot && *jackpot > kMaxJackpot) return Fail(f, "a jackpot of more than 10^15 dollars");
  if (total && *total == 0) return Fail(f, "a batch of 0 runs");

  // One batch: what the first row says, every row says.
  if (!have_batch_) {
    // Set together with the file's name index, which later messages use to say which file stated
    // the batch first.
    have_batch_ = true;
    batch_file_ = f.file;
    stats_.shape.batch_seed = v[kBatchSeed];
    stats_.shape.years = years;
    stats_.shape.jackpot = jackpot;
    // Ten years give a cap of 520 weeks. Without years the cap is 0, which the checks below read
    // as no cap.
    stats_.cap_weeks = years * 52;
  } else {
    const std::string& first = names_[batch_file_];
    // Words a value for both sides of a message, so that a missing one reads "no years" and not
    // "years 0".
    auto said = [](const std::optional<std::uint64_t>& x, const char* what) {
      return x ? std::string(what) + " " + std::to_string(*x) : std::string("no ") + what;
    };
    if (v[kBatchSeed] != stats_.shape.batch_seed)
      return Fail(f, "batch seed " + std::to_string(v[kBatchSeed]) + ", but " + first + " has batch seed " +
                         std::to_string(stats_.shape.batch_seed) + ": another batch");
    if (years != stats_.shape.years)
      return Fail(f, said(given[kYears] ? std::optional(years) : std::nullopt, "years") + ", but " + first +
                         " has " + said(stats_.shape.years ? std::optional(stats_.shape.years) : std::nullopt, "years"));
    if (jackpot != stats_.shape.jackpot)
      return Fail(f, said(jackpot, "jackpot_dollars") + ", but " + first + " has " +
                         said(stats_.shape.jackpot, "jackpot_dollars"));
  }
  // Both row formats share this check of the run number, its seed and the batch's size.
  if (!RunOfBatch(f, v[kRun], v[kSeed], v[kBatchSeed], total)) return false;

  // The run itself, within what a run can play.
  const std::uint64_t weeks = v[kWeeks], six = v[kSix];
  const std::uint64_t cap = years * 52;
  if (weeks == 0) return Fail(f, "a run of 0 weeks");
  if (weeks > kMostWeeks)
    return Fail(f, std::to_string(weeks) + " weeks, more than any run plays (" + GroupedNumber(kMostWeeks) +
                       ", " + GroupedNumber(kMaxRunYears) + " years)");
  // This range must hold before the next test, whose unsigned subtraction would wrap for a value
  // above 6 and let any count of sixes through.
  if (v[kJackpotDrawings] < 1 || v[kJackpotDrawings] > 5)
    return Fail(f, "jackpot_drawings is " + std::to_string(v[kJackpotDrawings]) + "; it lies from 1 to 5");
  // A run ends at its first jackpot, which gives six to every set that is
  // the one drawn: to more than one only where sets coincide, to at most
  // the five less the other sets among the jackpot_drawings different ones.
  if (six > 6 - v[kJackpotDrawings])
    return Fail(f, "six is " + std::to_string(six) + " with jackpot_drawings " + std::to_string(v[kJackpotDrawings]) +
                       ": a run ends at its first jackpot");
  // The sets are the first thing a run draws: replayed, they tell the
  // drawings that give one of them its jackpot.
  if (const unsigned drawings = RunJackpotDrawings(v[kSeed]); v[kJackpotDrawings] != drawings)
    return Fail(f, "jackpot_drawings is " + std::to_string(v[kJackpotDrawings]) + ", but the sets of seed " +
                       std::to_string(v[kSeed]) + " win in " + std::to_string(drawings) + " drawings");
  // The winning set counts from 1, and 0 stands for none, so it must be nonzero exactly when six
  // is.
  if (six != 0 ? (v[kSet] < 1 || v[kSet] > 5) : v[kSet] != 0)
    return Fail(f, "jackpot_set " + std::to_string(v[kSet]) + " with six " + std::to_string(six));
  // A run stops early only for a jackpot. With ten years a row without one must show exactly 520
  // weeks, and with no years given such a row cannot exist.
  if (six == 0 && (cap == 0 || weeks != cap))
    return Fail(f, "a run without its jackpot that did not play its " +
                       (cap != 0 ? std::to_string(cap) + " weeks" : std::string("way to one (no years given)")));
  // A run with its jackpot may end in any week up to the cap, the last one included.
  if (cap != 0 && weeks > cap)
    return Fail(f, std::to_string(weeks) + " weeks, past the " + std::to_string(cap) + " of " +
                       std::to_string(years) + " years");
  // The run's record holds these two in 32 bits, so the limit is tested before the casts below
  // could cut them.
  for (unsigned c : {kFour, kFive})
    if (v[c] > UINT32_MAX) return Fail(f, std::string(kColumnNames[c]) + " is more than a run's tally holds");
  // Each set matches once a week: three, four, five or six, or fewer.
  if (WideSum{v[kThree]} + v[kFour] + v[kFive] + six > WideSum{weeks} * 5)
    return Fail(f, "three, four, five and six add up to " +
                       DecimalNumber(WideSum{v[kThree]} + v[kFour] + v[kFive] + six) + ", more than five sets match in " +
                       std::to_string(weeks) + " weeks");
  // The jackpot's numbers: six of 1 to 49 in rising order, or none.
  NumberMask numbers = 0;
  {
    // With last starting at 0, one comparison demands rising order, no repeats and no number 0.
    unsigned count = 0, last = 0;
    bool good = true;
    for (const char* p = field[kNumbers].begin; p < field[kNumbers].end && good;) {
      const char* q = p;
      while (q != field[kNumbers].end && *q != ' ') ++q;
      std::uint64_t number = 0;
      // For "5 12" the tests are 5 > 0 and 12 > 5, which set bits 5 and 12, while "12 5" stops at
      // the second. The upper limit also keeps the shift below within the mask.
      good = Whole({p, q}, &number) && number > last && number <= 49;
      if (good) numbers |= NumberMask{1} << number;
      last = static_cast<unsigned>(number);
      ++count;
      p = q == field[kNumbers].end ? q : q + 1;
    }
    // The loop stops at the first bad part, so the count means something only while good holds; a
    // run without a jackpot must have no numbers at all.
    if (!good || count != (six != 0 ? 6u : 0u))
      return Fail(f, "jackpot_numbers " + Quoted(field[kNumbers]) +
                         (six != 0 ? " are not six numbers from 1 to 49 in rising order" : " with no jackpot"));
  }
  // The money: spent and won follow from the tallies, net from both.
  const WideSum spent = Spending(WideSum{weeks});
  // Where no jackpot was stated its amount counts as 0, so the row's won must leave it out too.
  const WideSum won = Winnings<WideSum>(v[kThree], v[kFour], v[kFive], six, jackpot.value_or(0));
  if (WideSum{v[kSpent]} != spent)
    return Fail(f, "spent " + std::to_string(v[kSpent]) + " does not add up: " + std::to_string(weeks) +
                       " weeks cost " + DecimalNumber(spent));
  if (WideSum{v[kWon]} != won)
    return Fail(f, "won " + std::to_string(v[kWon]) + " does not add up: the matches win " + DecimalNumber(won));
  {
    // A copy loses the minus sign, while the message still quotes the field as it stands in the
    // file.
    Field net = field[kNet];
    const bool negative = !net.empty() && *net.begin == '-';
    if (negative) ++net.begin;
    std::uint64_t magnitude = 0;
    if (!Whole(net, &magnitude)) return Fail(f, "net is not a whole number: " + Quoted(field[kNet]));
    // The larger amount is always the one subtracted from, as WideSum has no negative values. With
    // 30 won and 100 spent the field must be -70, and with equal amounts it must be 0 without a
    // sign.
    const bool right = won >= spent ? !negative && WideSum{magnitude} == won - spent
                                    : negative && WideSum{magnitude} == spent - won;
    if (!right) return Fail(f, "net " + field[kNet].text() + " does not add up: won less spent");
  }

  // The narrowing casts lose nothing: four and five were held to 32 bits above, and six, the
  // drawings and the set are each at most 5.
  RunResult r;
  r.weeks = weeks;
  r.three = v[kThree];
  r.four = static_cast<std::uint32_t>(v[kFour]);
  r.five = static_cast<std::uint32_t>(v[kFive]);
  r.six = static_cast<std::uint16_t>(six);
  r.jackpot_drawings = static_cast<std::uint8_t>(v[kJackpotDrawings]);
  r.winning_set = static_cast<std::uint8_t>(v[kSet]);
  // The CSV does not state how a run ended. It follows from six, since a row without a jackpot has
  // been shown to fill its years.
  r.end = six != 0 ? RunEnd::kJackpot : RunEnd::kYearsUp;
  r.jackpot_numbers = numbers;
  stats_.Add(run, r);
  ++rows_;
  // The line and the file go along so that Verify can point to the row after the files are read.
  // The null pointer marks a row without game data.
  if (keep_ != 0) Keep({run, v[kSeed], f.line, f.file, r, nullptr});

  AddSpan(f, run);
  return true;
}

// Tests a row's run number against what earlier rows said of the batch's size. Shards may come in
// any order, so each conflict is looked for from both sides, whichever row is read first.
bool CsvJoin::RunOfBatch(Feed& f, std::uint64_t run, std::uint64_t seed, std::uint64_t batch_seed,
                         std::optional<std::uint64_t> total) {
  // The batch's size: one stated by every row, or none; or a whole batch
  // of a stated size grown by later runs that state none (--first past it,
  // no --of), which join as a batch of unstated size.
  static const std::string kHowToJoin =
      ": shards join when each has the same --of TOTAL, or as a whole batch and runs after it made with "
      "--first and no --of";
  if (total) {
    // The first stated size is kept with its file, and each later one must equal it.
    if (!stated_) {
      stated_ = total;
      stated_file_ = f.file;
    } else if (*total != *stated_) {
      return Fail(f, "batch_runs " + std::to_string(*total) + ", but " + names_[stated_file_] + " has batch_runs " +
                         std::to_string(*stated_) + kHowToJoin);
    }
    // Runs count from 0, so a batch of 100 holds 0 to 99 and run 100 already lies outside.
    if (run >= *total)
      return Fail(f, "run " + std::to_string(run) + " lies past the batch of " + std::to_string(*total) + " runs");
    // Looks back at rows read earlier without a size. With a stated size of 100, an earlier run 40
    // without one is refused, while run 100 or later is allowed.
    if (unstated_ && unstated_->run < *total)
      return Fail(f, "batch_runs " + std::to_string(*total) + ", but run " + std::to_string(unstated_->run) + " in " +
                         names_[unstated_->file] + " (line " + std::to_string(unstated_->line) +
                         ") has no batch_runs and lies within them" + kHowToJoin);
  } else {
    // The same rule for the other order of reading, where the size was known before this row came.
    if (stated_ && run < *stated_)
      return Fail(f, "no batch_runs, but " + names_[stated_file_] + " has batch_runs " + std::to_string(*stated_) +
                         " and this run " + std::to_string(run) + " lies within them" + kHowToJoin);
    // The lowest such run is enough to keep: if it lies past a stated size, the others do too.
    if (!unstated_ || run < unstated_->run) unstated_ = RowAt{run, f.line, f.file};
  }
  // No batch reaches it: a batch has at most 2^64 - 1 runs, 0 to 2^64 - 2.
  if (run == UINT64_MAX) return Fail(f, "run " + std::to_string(run) + " lies past any batch");
  // The seed follows from the batch seed and the run number, so a change to either in the row
  // shows here. It also lets Verify replay by run number alone.
  if (seed != RunSeed(batch_seed, run))
    return Fail(f, "seed " + std::to_string(seed) + " is not the seed of run " + std::to_string(run) +
                       " of batch seed " + std::to_string(batch_seed));

  return true;
}

// Run 2^64 - 1 was refused in RunOfBatch, so run + 1 cannot wrap. Runs 0, 1, 2, 5 give the spans 0
// to 3 and 5 to 6, each without its end.
void CsvJoin::AddSpan(Feed& f, std::uint64_t run) {
  // Consecutive rows of consecutive runs make one span.
  if (f.open && run == f.span.hi) {
    // Only the end moves; line stays that of the first row. As empty lines among rows are refused,
    // run r of a span stands on line + (r - lo), which Finish relies on.
    ++f.span.hi;
  } else {
    // The span still open at the end of a file is pushed by the reading method, not here.
    if (f.open) spans_.push_back(f.span);
    f.open = true;
    f.span = {run, run + 1, f.line, f.file};
  }
}

namespace {

// A format-3 row's fields; a field in quotes may hold commas, its "" a quote.
bool SplitFields(const char* begin, const char* end, std::vector<std::string>* out) {
  // Returns false if a quoted field never closes or if something other than a comma follows its
  // closing quote. The output may then hold some fields already and is not to be used.
  out->clear();
  const char* p = begin;
  for (;;) {
    std::string field;
    if (p != end && *p == '"') {
      for (++p;; ++p) {
        if (p == end) return false;
        if (*p == '"') {
          // A doubled quote is one quote of the text, a single one closes the field: "a,""b""" is
          // read as a,"b". The test against end comes before the look at the next character.
          if (p + 1 != end && p[1] == '"') {
            field += '"';
            ++p;
            continue;
          }
          ++p;
          break;
        }
        field += *p;
      }
      if (p != end && *p != ',') return false;
    } else {
      // In a field that does not begin with a quote, a quote further on is an ordinary character.
      const char* q = p;
      while (q != end && *q != ',') ++q;
      field.assign(p, q);
      p = q;
    }
    out->push_back(std::move(field));
    // Tested before stepping over the comma, so a line that ends in a comma goes round once more
    // and yields a last, empty field.
    if (p == end) return true;
    ++p;
  }
}

std::optional<std::uint64_t> WholeText(const std::string& text) { return WholeNumber(text, 20); }

std::string QuotedText24(const std::string& text) { return QuotedText(text, 24); }

// The columns of a format-3 row around its tiers: before, then after them.
enum : unsigned { gRun, gSeed, gDraws, gTicket, gNumbers };
// Must equal the number of names in the enum above, since the tiers' tallies start at this index.
constexpr unsigned kGameLead = 5;
// These count from the start of the tail and not of the row, because the number of tiers between
// the two parts differs by game.
enum : unsigned {
  gSpent, gWon, gNet, gSaved, gJackpotTickets, gBatchSeed, gBatchRuns, gYears, gJackpot, gInterest, gTickets,
  gTyped, gGame, gFingerprint, gDrawingVer, gFormat
};
// Must equal the number of names in the enum above; the tail is found by counting this many fields
// back from the row's end.
constexpr unsigned kGameTail = 16;

}  // namespace

// Checks one row of a game other than the default. The first such row also settles the batch: it
// finds the game, rebuilds the tickets and sets up the player that replays them. Later rows are
// compared with it.
bool CsvJoin::GameRow(Feed& f, const char* begin, const char* end) {
  std::vector<std::string> field;
  if (!SplitFields(begin, end, &field)) return Fail(f, "a quoted field that does not end where its field does");
  // Without this the subtraction below would wrap for a short row.
  if (field.size() < kGameLead + kGameTail)
    return Fail(f, "a row of " + std::to_string(field.size()) + " fields, fewer than any game's");
  // Counting from the end lets the row name its game before the number of tiers is known. A row of
  // 28 fields has its tail at 12 and so 7 tiers.
  const std::size_t tail = field.size() - kGameTail;
  auto at = [&](unsigned c) -> const std::string& { return field[tail + c]; };
  if (at(gFormat) != std::to_string(kGameCsvFormat))
    return Fail(f, "a row of format " + QuotedText24(at(gFormat)) + " under a header of format " +
                       std::to_string(kGameCsvFormat));
  if (at(gDrawingVer) != std::to_string(kDrawingVersion))
    return Fail(f, "runs of drawing version " + QuotedText24(at(gDrawingVer)) + ", but this kelbo draws version " +
                       std::to_string(kDrawingVersion) + ": their seeds give other drawings now; make it anew");
  // The batch: its game, tickets and options, as the first row states them.
  const unsigned stated[] = {gGame, gFingerprint, gTickets, gTyped, gInterest, gYears, gJackpot, gBatchSeed};
  static const char* const kStatedNames[] = {"game", "game_fingerprint", "tickets", "typed_tickets", "interest",
                                             "years", "jackpot", "batch_seed"};
  // An empty player_ means that no game row has settled the batch yet.
  if (!player_) {
    const std::string& name = at(gGame);
    // The rules decide, not the name: a game given by the caller matches on its fingerprint alone
    // and goes before a built-in one, which must match on both name and fingerprint.
    const std::string& print = at(gFingerprint);
    const Lottery* game = nullptr;
    for (const Lottery& g : known_)
      if (RulesFingerprint(g) == print) game = &g;
    const Lottery* builtin = FindBuiltinLottery(name);
    if (!game && builtin && RulesFingerprint(*builtin) == print) game = builtin;
    if (!game) {
      // A known name with other rules and an unknown name get different messages, as only the
      // second is cured by giving the game's file.
      if (builtin)
        return Fail(f, "the game " + QuotedText24(name) + " with rules of fingerprint " + QuotedText24(print) +
                           ", not this kelbo's built-in " + name + ": runs of other rules");
      return Fail(f, "the game " + QuotedText24(name) + " is not built in: give its file with --game");
    }
    GameShape g;
    g.game = *game;
    // The row's name is used even where a given game with the same rules bears another.
    g.game.name = name;
    const std::optional<std::uint64_t> tickets = WholeText(at(gTickets));
    // The range is tested before the count is cut to unsigned below.
    if (!tickets || *tickets == 0 || *tickets > kMaxTicketsPerDraw)
      return Fail(f, "tickets is " + QuotedText24(at(gTickets)) + "; it lies from 1 to " +
                         std::to_string(kMaxTicketsPerDraw));
    TicketPlan plan;
    plan.count = static_cast<unsigned>(*tickets);
    // Typed tickets are parted by semicolons. For a text of 3 characters with one at index 1, the
    // pieces are 0 to 1 and 2 to 3, then from is 4 and the loop ends. An empty text gives no typed
    // tickets.
    for (std::size_t from = 0; !at(gTyped).empty() && from <= at(gTyped).size();) {
      const std::size_t to = std::min(at(gTyped).find(';', from), at(gTyped).size());
      const TicketRead t = ParseTicket(g.game, std::string_view(at(gTyped)).substr(from, to - from));
      if (!t.ticket) return Fail(f, "typed_tickets: " + t.problem);
      plan.typed.push_back(*t.ticket);
      from = to + 1;
    }
    // The typed tickets are part of the count, so there can be as many as that but not more.
    if (plan.typed.size() > plan.count) return Fail(f, "more typed_tickets than tickets");
    g.tickets = plan.count;
    g.typed = plan.typed.size();
    g.typed_text = at(gTyped);
    if (!at(gInterest).empty()) {
      g.interest = ParseInterestRate(at(gInterest));
      if (!g.interest) return Fail(f, "interest is not a rate: " + QuotedText24(at(gInterest)));
    }
    std::uint64_t years = 0;
    if (!at(gYears).empty()) {
      const auto y = WholeText(at(gYears));
      if (!y || *y == 0 || *y > kMaxRunYears)
        return Fail(f, "years " + QuotedText24(at(gYears)) + " lies outside 1 to " + std::to_string(kMaxRunYears));
      years = *y;
    }
    if (g.interest && years == 0) return Fail(f, "interest without years: no batch plays so");
    std::optional<std::uint64_t> jackpot;
    if (!at(gJackpot).empty()) {
      jackpot = WholeText(at(gJackpot));
      if (!jackpot || *jackpot > kMaxJackpot)
        return Fail(f, "a jackpot of more than 10^15 " + CurrencyName(g.game) + ": " + QuotedText24(at(gJackpot)));
    }
    const auto batch_seed = WholeText(at(gBatchSeed));
    if (!batch_seed) return Fail(f, "batch_seed is not a whole number: " + QuotedText24(at(gBatchSeed)));
    // The batch is recorded only once its fields have been read without fault, so no half-filled
    // shape is left by a row that fails above.
    have_batch_ = true;
    batch_file_ = f.file;
    stats_.shape.batch_seed = *batch_seed;
    stats_.shape.years = years;
    stats_.shape.jackpot = jackpot;
    stats_.shape.game = g;
    // CapOf reads the shape, so years and game must be in it by now. For these games the cap is
    // held against draws, in spite of the field's name.
    stats_.cap_weeks = CapOf(stats_.shape);
    stats_.exact = ExactWaits(Drawings(g.game.drums));
    // Built from the game and its tickets. From here on player_ marks the batch as settled and
    // tells Verify which kind of rows it has.
    player_.emplace(g.game, plan);
    game_header_ = GameCsvHeader(g);
    // Drops the final newline, to compare with header lines that come without one.
    game_header_.pop_back();
    // The texts are kept as written, because later rows are compared character by character.
    for (unsigned c : stated) game_fields_.push_back(at(c));
  } else {
    // Compared as text, so later rows need no parsing of these fields and the checks made on the
    // first row hold for them too.
    for (std::size_t i = 0; i < std::size(stated); ++i)
      if (at(stated[i]) != game_fields_[i])
        return Fail(f, std::string(kStatedNames[i]) + " " + QuotedText24(at(stated[i])) + ", but " +
                           names_[batch_file_] + " has " + QuotedText24(game_fields_[i]) + ": another batch");
  }
  // Done at the first row of each file, when the game is known at last. Clearing the text
  // afterwards keeps it to one comparison a file.
  if (!f.header.empty()) {
    if (f.header != game_header_)
      return Fail(f, "the header is not the columns of " + stats_.shape.game->game.name + "'s rows: another game's");
    f.header.clear();
  }
  const GameShape& g = *stats_.shape.game;
  const std::size_t tiers = g.game.prizes.size();
  // Must pass before the tallies are read by index. With 7 tiers a row has 5 + 7 + 16 = 28 fields.
  if (field.size() != kGameLead + tiers + kGameTail)
    return Fail(f, "a row of " + std::to_string(field.size()) + " fields; " + g.game.name + "'s rows have " +
                       std::to_string(kGameLead + tiers + kGameTail));

  // Whole numbers where they are.
  std::uint64_t v[kGameLead] = {};
  // The jackpot's numbers, the fifth of the leading fields, are text and are compared with the
  // winning ticket below.
  for (unsigned c : {gRun, gSeed, gDraws, gTicket}) {
    const auto x = WholeText(field[c]);
    static const char* const kLead[] = {"run", "seed", "draws", "jackpot_ticket"};
    if (!x) return Fail(f, std::string(kLead[c]) + " is not a whole number: " + QuotedText24(field[c]));
    v[c] = *x;
  }
  // In the order of the game's prizes, which is also how the tier names are found for messages.
  std::vector<std::uint64_t> tallies(tiers);
  for (std::size_t i = 0; i < tiers; ++i) {
    const auto x = WholeText(field[kGameLead + i]);
    if (!x)
      return Fail(f, OutcomeText(g.game.drums, g.game.prizes[i].outcome) + " is not a whole number: " +
                         QuotedText24(field[kGameLead + i]));
    tallies[i] = *x;
  }
  std::optional<std::uint64_t> total;
  if (!at(gBatchRuns).empty()) {
    total = WholeText(at(gBatchRuns));
    if (!total) return Fail(f, "batch_runs is not a whole number: " + QuotedText24(at(gBatchRuns)));
    if (*total == 0) return Fail(f, "a batch of 0 runs");
  }
  const std::uint64_t run = v[gRun], seed = v[gSeed], draws = v[gDraws];
  // The batch seed comes from the first row; the comparison above has shown this row's to be the
  // same text.
  if (!RunOfBatch(f, run, seed, stats_.shape.batch_seed, total)) return false;

  // The run itself, within what a run can play, and its tickets replayed.
  const std::uint64_t cap = stats_.cap_weeks;
  // A game with two draws a week allows 104 for each year, where the default game's rows count 52
  // weeks.
  const std::uint64_t most = kMaxRunYears * 52 * g.game.draws_per_week;
  if (draws == 0) return Fail(f, "a run of 0 draws");
  if (draws > most) return Fail(f, std::to_string(draws) + " draws, more than any run plays");
  if (cap != 0 && draws > cap)
    return Fail(f, std::to_string(draws) + " draws, past the " + std::to_string(cap) + " of " +
                       std::to_string(stats_.shape.years) + " years");
  const auto jackpot_tickets = WholeText(at(gJackpotTickets));
  // The seed gives back the very tickets the run held, which the checks of the count, the numbers
  // and the tallies below all use.
  const std::vector<GameTicket> held = player_->RunTickets(seed);
  const unsigned distinct = DistinctTickets(held);
  if (!jackpot_tickets || *jackpot_tickets != distinct)
    return Fail(f, "jackpot_tickets is " + QuotedText24(at(gJackpotTickets)) + ", but the tickets of seed " +
                       std::to_string(seed) + " are " + std::to_string(distinct) + " different ones");
  // Tickets count from 1, and 0 says that the run had no jackpot.
  const bool won = v[gTicket] != 0;
  std::size_t top = 0;
  for (std::size_t i = 0; i < tiers; ++i)
    if (g.game.prizes[i].prize.kind == PrizeKind::kJackpot) top = i;
  if (won) {
    // Tested before the number, less one, is used as an index into the tickets.
    if (v[gTicket] > held.size())
      return Fail(f, "jackpot_ticket " + std::to_string(v[gTicket]) + " of " + Plural(held.size(), "ticket", "tickets"));
    // The jackpot's numbers are the winning ticket's (and a bonus ball not on it).
    const GameTicket& t = held[v[gTicket] - 1];
    const std::string& numbers = field[gNumbers];
    bool right = false;
    // Here the bonus ball comes from the same drum as the main numbers, so the field holds the
    // ticket, " + " and a ball. The ball must be in range and not on the ticket, and the range is
    // tested before the shift.
    if (g.game.drums.bonus == BonusKind::kFromMain) {
      const std::string main = TicketText(t) + " + ";
      const auto ball = numbers.starts_with(main) ? WholeText(numbers.substr(main.size())) : std::nullopt;
      right = ball && *ball >= 1 && *ball <= g.game.drums.main_numbers && ((t.main >> *ball) & 1) == 0;
    } else {
      right = numbers == TicketText(t);
    }
    if (!right)
      return Fail(f, "jackpot_numbers " + QuotedText24(numbers) + " are not those of ticket " +
                         std::to_string(v[gTicket]) + " of seed " + std::to_string(seed) + ", " + TicketText(t));
    // Only tickets equal to the winning one share its jackpot. Of 5 tickets with 4 different ones
    // at most 5 - 4 + 1 = 2 can be the same.
    if (tallies[top] == 0 || tallies[top] > held.size() - distinct + 1)
      return Fail(f, "the jackpot's tally is " + std::to_string(tallies[top]) + " in a run that ends at its first");
  } else {
    if (!field[gNumbers].empty()) return Fail(f, "jackpot_numbers " + QuotedText24(field[gNumbers]) + " with no jackpot");
    if (tallies[top] != 0) return Fail(f, "a jackpot's tally with no jackpot_ticket");
    // As with the default game, only a jackpot ends a run early, so a row without one must show
    // exactly the cap.
    if (cap == 0 || draws != cap)
      return Fail(f, "a run without its jackpot that did not play its " +
                         (cap != 0 ? std::to_string(cap) + " draws" : std::string("way to one (no years given)")));
  }
  // The wide sum keeps large tallies from wrapping to a total that would pass. A ticket counts in
  // at most one tier a draw, which gives the limit of draws times tickets.
  WideSum sum = 0;
  for (std::uint64_t t : tallies) sum += t;
  if (sum > WideSum{draws} * held.size())
    return Fail(f, "the tallies add up to " + DecimalNumber(sum) + ", more than " +
                       Plural(held.size(), "ticket", "tickets") + " match in " + std::to_string(draws) + " draws");
  // The money, in smallest units: spent and won from the tallies, net from
  // both, the savings from the draws.
  const std::string unit = SmallestUnitName(g.game);
  const WideSum spent = GameSpending(g, draws);
  const WideSum gained = GameWinnings(g, tallies, stats_.shape.jackpot.value_or(0));
  // The money fields are compared as text with the sums worked out here, so a leading zero or a
  // plus sign is refused as well.
  if (at(gSpent) != DecimalNumber(spent))
    return Fail(f, "spent_" + unit + " " + QuotedText24(at(gSpent)) + " does not add up: " + std::to_string(draws) +
                       " draws cost " + DecimalNumber(spent));
  if (at(gWon) != DecimalNumber(gained))
    return Fail(f, "won_" + unit + " " + QuotedText24(at(gWon)) + " does not add up: the tallies win " +
                       DecimalNumber(gained));
  // The smaller is taken from the larger and the sign written by hand, as the unsigned sums cannot
  // go below 0. Equal sums get no minus sign.
  const std::string net = gained >= spent ? DecimalNumber(gained - spent) : "-" + DecimalNumber(spent - gained);
  if (at(gNet) != net) return Fail(f, "net_" + unit + " " + QuotedText24(at(gNet)) + " does not add up: won less spent");
  // Without interest the expected text is empty, so a row that states savings anyway is refused.
  const std::string saved = g.interest ? DecimalNumber(GameSaved(g, draws)) : std::string();
  if (at(gSaved) != saved)
    return Fail(f, "saved_" + unit + " " + QuotedText24(at(gSaved)) + " is not what " + std::to_string(draws) +
                       " draws saved at the interest come to: " + (saved.empty() ? "none" : saved));

  GameRunResult r;
  r.draws = draws;
  r.end = won ? RunEnd::kJackpot : RunEnd::kYearsUp;
  r.jackpot_tickets = static_cast<std::uint16_t>(distinct);
  r.winning_ticket = static_cast<std::uint16_t>(v[gTicket]);
  // Must come before the tallies are moved into the kept row below.
  stats_.AddGame(run, r, tallies);
  ++rows_;
  if (keep_ != 0) {
    Keep({run, seed, f.line, f.file, {}, std::make_unique<Kept::Game>(Kept::Game{r, field[gNumbers], std::move(tallies)})});
  }
  AddSpan(f, run);
  return true;
}

// Keeps rows for Verify by smallest seed, which picks the same rows whatever order the files come
// in. Once a trim has set the limit, rows above it are dropped at once.
void CsvJoin::Keep(Kept row) {
  if (row.seed > keep_up_to_) return;
  kept_.push_back(std::move(row));
  // Trimming waits until twice the wanted number is held, so that the sorting is spread over many
  // rows. With keep_ at 100 it happens at 200. Halving the size avoids doubling keep_, which could
  // overflow.
  if (keep_ != kAllRows && kept_.size() / 2 >= keep_) TrimKept();
}

void CsvJoin::TrimKept() {
  if (keep_ == kAllRows || kept_.size() <= keep_) return;
  // The rows of the keep_ smallest seeds (a batch's seeds all differ), and
  // later rows only below them.
  std::vector<std::uint64_t> seeds;
  // The seeds are sorted in a copy, so the kept rows stay in the order they were read.
  seeds.reserve(kept_.size());
  for (const Kept& k : kept_) seeds.push_back(k.seed);
  std::sort(seeds.begin(), seeds.end());
  // keep_ is at least 1 here: with 0 no row is kept, and the test at the top has returned.
  keep_up_to_ = seeds[keep_ - 1];
  std::size_t n = 0;
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (kept_[i].seed <= keep_up_to_) {
      // Packs the remaining rows to the front in place. The index test spares a row from being
      // moved onto itself.
      if (n != i) kept_[n] = std::move(kept_[i]);
      ++n;
    }
  kept_.resize(n);
}

namespace {

// A field that a run's play decides, as the row writes it.
std::string Played(const RunResult& r, Column c) {
  switch (c) {
    case kWeeks: return std::to_string(r.weeks);
    case kSet: return std::to_string(r.winning_set);
    case kThree: return std::to_string(r.three);
    case kFour: return std::to_string(r.four);
    case kFive: return std::to_string(r.five);
    case kSix: return std::to_string(r.six);
    // The numbers column is the one the callers pass that is not handled above; it is built below.
    default: break;
  }
  std::string out;
  // Each round writes the lowest set bit and clears it, so bits 3 and 17 give "3 17" in rising
  // order. No bits give an empty text, as in a row without a jackpot.
  for (NumberMask m = r.jackpot_numbers & ~NumberMask{1}; m != 0; m &= m - 1)
    out += (out.empty() ? "" : " ") + std::to_string(std::countr_zero(m));
  return out;
}

}  // namespace

// Plays the kept runs of a game again and compares them field by field with their rows. Of several
// wrong rows it reports the one with the lowest run number.
bool CsvJoin::VerifyGame(unsigned jobs) {
  const GameShape& g = *stats_.shape.game;
  GameBatchPlan plan;
  plan.game = g.game;
  plan.tickets = player_->tickets();
  plan.seed = stats_.shape.batch_seed;
  plan.runs = kept_.size();
  plan.max_draws = stats_.cap_weeks;
  plan.jobs = jobs;
  // The batch plays these runs in this order, so Result(i) and Tallies(i) belong to kept_[i].
  for (const Kept& k : kept_) plan.picked.push_back(k.run);
  GameBatch batch(plan);
  // The results are read only after this.
  batch.Join();
  // A field of a row as written, and as its seed plays it.
  auto fields = [&](const GameRunResult& r, const std::string& numbers, std::span<const std::uint64_t> tallies) {
    std::vector<std::pair<std::string, std::string>> out = {
        {"draws", std::to_string(r.draws)}, {"jackpot_ticket", std::to_string(r.winning_ticket)}, {"jackpot_numbers", numbers}};
    for (std::size_t i = 0; i < tallies.size(); ++i)
      out.emplace_back(OutcomeText(g.game.drums, g.game.prizes[i].outcome), std::to_string(tallies[i]));
    return out;
  };
  const Kept* wrong = nullptr;
  std::string name, said, plays;
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    // Kept rows stand in reading order, not run order. Passing over runs above the wrong one
    // already found leaves the lowest at the end, whatever order the files came in.
    if (wrong && wrong->run < kept_[i].run) continue;
    const GameRunResult& p = batch.Result(i);
    // Empty unless the replay ended at a jackpot, which is also how a row without one writes the
    // field.
    const std::string numbers = p.end == RunEnd::kJackpot ? DrawingText(g.game.drums, p.JackpotDrawing()) : std::string();
    const Kept::Game& kept = *kept_[i].game;
    const auto a = fields(kept.result, kept.numbers, kept.tallies);
    const auto b = fields(p, numbers, batch.Tallies(i));
    for (std::size_t c = 0; c < a.size(); ++c)
      if (a[c].second != b[c].second) {
        // The pointer stays good because kept_ does not change from here to the message.
        wrong = &kept_[i];
        name = a[c].first;
        said = a[c].second;
        plays = b[c].second;
        break;
      }
  }
  if (!wrong) return true;
  return FailAt(wrong->file, wrong->line,
                name + " is " + (said.empty() ? "empty" : said) + ", but run " + std::to_string(wrong->run) +
                    " played again from its seed gives " + (plays.empty() ? "none" : plays) +
                    ": the row is not what its seed plays");
}

// To be called after the files are read. With no row kept it returns true without playing
// anything.
bool CsvJoin::Verify(unsigned jobs) {
  // Up to nearly twice the wanted rows may have gathered since the last trim, and without this
  // they would all be played.
  TrimKept();
  if (kept_.empty()) return true;
  // Only a game row sets player_, and the two formats cannot mix, so it decides for the kept rows
  // as a whole.
  if (player_) return VerifyGame(jobs);
  BatchPlan plan;
  plan.seed = stats_.shape.batch_seed;
  plan.runs = kept_.size();
  plan.max_weeks = stats_.cap_weeks;
  plan.jobs = jobs;
  plan.picked.reserve(kept_.size());
  // In the order of kept_, so that a row and its replay share an index.
  for (const Kept& k : kept_) plan.picked.push_back(k.run);
  Batch batch(plan);
  batch.Join();
  // The first row in run order that differs, and its first field.
  const Kept* wrong = nullptr;
  Column field = kWeeks;
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (wrong && wrong->run < kept_[i].run) continue;
    for (Column c : {kWeeks, kSet, kNumbers, kThree, kFour, kFive, kSix})
      if (Played(kept_[i].result, c) != Played(batch.Result(i), c)) {
        wrong = &kept_[i];
        field = c;
        break;
      }
  }
  if (!wrong) return true;
  const std::string said = Played(wrong->result, field);
  // The row's place in kept_ is also its index in the batch, so the pointer difference finds its
  // replay again.
  const std::string plays = Played(batch.Result(static_cast<std::size_t>(wrong - kept_.data())), field);
  return FailAt(wrong->file, wrong->line,
                std::string(kColumnNames[field]) + " is " + (said.empty() ? "empty" : said) + ", but run " +
                    std::to_string(wrong->run) + " played again from its seed gives " +
                    (plays.empty() ? "none" : plays) + ": the row is not what its seed plays");
}

// Does for a text in memory what Read does for a descriptor, with the same line handling and the
// same messages.
bool CsvJoin::ReadText(const std::string& text, const std::string& name) {
  Feed f;
  // Taken before the name is pushed, so it is the index the name is about to get.
  f.file = static_cast<std::uint32_t>(names_.size());
  names_.push_back(name);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) {
      // The unfinished line was not passed to Line, so it is counted here for the message to name
      // it.
      ++f.line;
      return Fail(f, "the last line ends without a newline: the file is cut short");
    }
    if (!Line(f, p, nl)) return false;
    p = nl + 1;
  }
  // No line at all was read. A file with just a header passes here, and Finish complains if no
  // file held a run.
  if (f.line == 0) return FailAt(f.file, 1, "an empty file, not a KELBO CSV");
  if (f.open) spans_.push_back(f.span);
  return true;
}

// Reads in blocks of a megabyte and hands on the complete lines of each. The descriptor is left
// open for the caller to close.
bool CsvJoin::Read(int fd, const std::string& name) {
  Feed f;
  f.file = static_cast<std::uint32_t>(names_.size());
  names_.push_back(name);
  constexpr std::size_t kBuffer = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  // The bytes of an unfinished line at the front of the buffer, waiting for the next block to
  // complete it.
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get() + have, kBuffer - have);
    if (got < 0) {
      // A signal that interrupts the call is no failure, and the read is simply made again.
      if (errno == EINTR) continue;
      problem_ = names_[f.file] + ": cannot read it: " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    const char* p = buffer.get();
    const char* const end = p + have + static_cast<std::size_t>(got);
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!nl) break;
      if (!Line(f, p, nl)) return false;
      p = nl + 1;
    }
    have = static_cast<std::size_t>(end - p);
    // A full buffer with no newline must be refused here: the next read would have room for 0
    // bytes, return 0 and look like the end of the file.
    if (have == kBuffer) return FailAt(f.file, f.line + 1, "a line of more than a megabyte: not a KELBO CSV");
    // The leftover may overlap its new place, which memmove allows and memcpy does not.
    std::memmove(buffer.get(), p, have);
  }
  if (have != 0) return FailAt(f.file, f.line + 1, "the last line ends without a newline: the file is cut short");
  if (f.line == 0) return FailAt(f.file, 1, "an empty file, not a KELBO CSV");
  if (f.open) spans_.push_back(f.span);
  return true;
}

// Call it once the files are read. It checks that the spans cover the runs from 0 on without gap
// or overlap, then fills in the batch's extent and closes the statistics.
bool CsvJoin::Finish() {
  if (!have_batch_) {
    problem_ = (names_.empty() ? std::string("no file") : names_.back()) + ": no runs in " +
               (names_.size() == 1 ? "it" : "these files");
    return false;
  }
  // Stable, so of two spans that start at the same run the one read first stays first and the
  // later one is reported as the repeat.
  std::stable_sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  std::uint64_t next = 0;  // the first run not yet covered
  const Span* cover = nullptr;  // the span that reaches furthest so far
  for (const Span& s : spans_) {
    // After a span 0 to 100 the next must start at 100. One that starts at 150 means that runs 100
    // to 149 are missing.
    if (s.lo > next)
      return FailAt(s.file, s.line,
                    Runs(next, s.lo - 1) + " missing before this run " + std::to_string(s.lo) +
                        ": no file holds them");
    if (s.lo < next)
      return FailAt(s.file, s.line,
                    "run " + std::to_string(s.lo) + " appears twice, here and in " + names_[cover->file] +
                        " (line " + std::to_string(cover->line + (s.lo - cover->lo)) + ")");
    next = s.hi;
    cover = &s;
  }
  // Needed only when each row states the size. Rows without one lie at or past the stated size, so
  // the unbroken cover up to them already includes the whole batch.
  if (stated_ && !unstated_ && next < *stated_)
    return FailAt(cover->file, cover->line + (cover->hi - 1 - cover->lo),
                  Runs(next, *stated_ - 1) + " missing after this run " + std::to_string(next - 1) +
                      ": the batch has " + std::to_string(*stated_) + " runs (a last shard not given?)");
  // A note and not a problem: the join succeeds, but the reader should know that the end of the
  // batch rests on the files given.
  if (stated_ && unstated_)
    note_ = "the runs after the whole batch of " + std::to_string(*stated_) + " in " + names_[stated_file_] +
            " do not state the batch's size (made without --of): a missing last shard could not be checked";
  else if (!stated_)
    note_ = "the files do not state the batch's size (made without --of): a missing last shard could not be "
            "checked";
  stats_.shape.first = 0;
  // The spans cover 0 up to next without a gap, so next is the number of runs as well as the end.
  stats_.shape.runs = next;
  stats_.shape.total = next;
  // Comes last, after the shape holds its number of runs.
  stats_.Finish();
  return true;
}

}  // namespace kelbo
