#include "runs/join.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "game/drawing_version.h"
#include "game/game_state.h"
#include "runs/csv.h"
#include "runs/options.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

// The columns, in the order CsvHeader() names them.
enum Column : unsigned {
  kRun, kSeed, kWeeks, kSet, kNumbers, kThree, kFour, kFive, kSix, kSpent, kWon, kNet,
  kJackpotDrawings, kBatchSeed, kBatchRuns, kYears, kJackpot, kDrawingVer, kFormat, kColumns
};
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

struct Field {
  const char* begin;
  const char* end;
  bool empty() const { return begin == end; }
  std::string text() const { return std::string(begin, static_cast<std::size_t>(end - begin)); }
};

// A field's whole number: at most 20 characters, the digits of 2^64 - 1.
bool Whole(Field f, std::uint64_t* out) {
  const std::optional<std::uint64_t> v = WholeNumber({f.begin, static_cast<std::size_t>(f.end - f.begin)}, 20);
  if (v) *out = *v;
  return v.has_value();
}

// A field as a message shows it, cut to 24 characters.
std::string Quoted(Field f) { return QuotedText({f.begin, static_cast<std::size_t>(f.end - f.begin)}, 24); }

std::string Runs(std::uint64_t lo, std::uint64_t hi) {
  return lo == hi ? "run " + std::to_string(lo) + " is" : "runs " + std::to_string(lo) + " to " + std::to_string(hi) + " are";
}

}  // namespace

struct CsvJoin::Feed {
  std::uint32_t file = 0;
  std::uint64_t line = 0;
  bool open = false;  // a span under way
  Span span;
  std::uint64_t empty_line = 0;  // the first of the empty lines just read, or 0
};

CsvJoin::CsvJoin(std::uint64_t expected_bytes) {
  // At most one row in kShortestRow bytes: reserved, not touched, so that
  // the memory holds what the rows fill and no doubling on growth.
  if (expected_bytes != 0) {
    try {
      stats_.nets.reserve(expected_bytes / kShortestRow + 1);
      stats_.waits.reserve(expected_bytes / kShortestRow + 1);
    } catch (const std::exception&) {
      // Grown as the rows come.
    }
  }
}

std::string CsvJoin::Where(std::uint32_t file, std::uint64_t line) const {
  return names_[file] + ":" + std::to_string(line) + ": ";
}

bool CsvJoin::FailAt(std::uint32_t file, std::uint64_t line, const std::string& what) {
  problem_ = Where(file, line) + what;
  return false;
}

bool CsvJoin::Fail(const Feed& f, const std::string& what) { return FailAt(f.file, f.line, what); }

bool CsvJoin::Line(Feed& f, const char* begin, const char* end) {
  ++f.line;
  if (end != begin && end[-1] == '\r') --end;
  // Spreadsheets put a byte-order mark before what they save as UTF-8.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (f.line == 1 && std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kByteOrderMark))
    begin += kByteOrderMark.size();
  const std::string_view text(begin, static_cast<std::size_t>(end - begin));
  // Empty lines at the end are skipped (an editor's last newline); one
  // among the rows is named when the next row comes.
  if (text.empty() && f.line > 1) {
    if (f.empty_line == 0) f.empty_line = f.line;
    return true;
  }
  if (f.empty_line != 0) return FailAt(f.file, f.empty_line, "an empty line");
  static const std::string kHeaderLine = CsvHeader();
  const std::string_view header(kHeaderLine.data(), kHeaderLine.size() - 1);
  if (f.line == 1) {
    if (text == header) return true;
    if (text == kOldHeader)
      return Fail(f, "a CSV of an older kelbo, without the batch's columns: make it anew with this kelbo "
                     "(kelbo runs N --seed S --first K --of TOTAL --csv FILE plays the same runs)");
    if (text.substr(0, 15) == "run,seed,weeks,")
      return Fail(f, "a KELBO CSV of another format: this kelbo reads format " + std::to_string(kCsvFormat) +
                         "; make it anew with this kelbo");
    return Fail(f, "not a KELBO CSV (its first line is not the header kelbo runs writes)");
  }
  if (text == header) return Fail(f, "a second header: give each CSV as a file of its own");
  return Row(f, begin, end);
}

bool CsvJoin::Row(Feed& f, const char* begin, const char* end) {
  Field field[kColumns];
  unsigned n = 0;
  const char* from = begin;
  for (const char* p = begin;; ++p) {
    if (p == end || *p == ',') {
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
    if (c == kNumbers || c == kNet) continue;
    const bool may_be_empty = c == kBatchRuns || c == kYears || c == kJackpot;
    if (may_be_empty && field[c].empty()) continue;
    if (!Whole(field[c], &v[c]))
      return Fail(f, std::string(kColumnNames[c]) + " is not a whole number: " + Quoted(field[c]));
    given[c] = true;
  }
  if (v[kFormat] != kCsvFormat)
    return Fail(f, "a row of format " + std::to_string(v[kFormat]) + "; this kelbo reads format " +
                       std::to_string(kCsvFormat) + ": make it anew with this kelbo");
  if (v[kDrawingVer] != kDrawingVersion)
    return Fail(f, "runs of drawing version " + std::to_string(v[kDrawingVer]) + ", but this kelbo draws version " +
                       std::to_string(kDrawingVersion) + ": their seeds give other drawings now; make it anew");

  const std::uint64_t run = v[kRun];
  const std::optional<std::uint64_t> total = given[kBatchRuns] ? std::optional(v[kBatchRuns]) : std::nullopt;
  const std::optional<std::uint64_t> jackpot = given[kJackpot] ? std::optional(v[kJackpot]) : std::nullopt;
  const std::uint64_t years = v[kYears];
  if (given[kYears] && (years == 0 || years > kMaxRunYears))
    return Fail(f, "years " + std::to_string(years) + " lies outside 1 to " + std::to_string(kMaxRunYears));
  if (jackpot && *jackpot > kMaxJackpot) return Fail(f, "a jackpot of more than 10^15 dollars");
  if (total && *total == 0) return Fail(f, "a batch of 0 runs");

  // One batch: what the first row says, every row says.
  if (!have_batch_) {
    have_batch_ = true;
    batch_file_ = f.file;
    stats_.shape.batch_seed = v[kBatchSeed];
    stats_.shape.years = years;
    stats_.shape.jackpot = jackpot;
    stats_.cap_weeks = years * 52;
  } else {
    const std::string& first = names_[batch_file_];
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
  // The batch's size: one stated by every row, or none; or a whole batch
  // of a stated size grown by later runs that state none (--first past it,
  // no --of), which join as a batch of unstated size.
  static const std::string kHowToJoin =
      ": shards join when each has the same --of TOTAL, or as a whole batch and runs after it made with "
      "--first and no --of";
  if (total) {
    if (!stated_) {
      stated_ = total;
      stated_file_ = f.file;
    } else if (*total != *stated_) {
      return Fail(f, "batch_runs " + std::to_string(*total) + ", but " + names_[stated_file_] + " has batch_runs " +
                         std::to_string(*stated_) + kHowToJoin);
    }
    if (run >= *total)
      return Fail(f, "run " + std::to_string(run) + " lies past the batch of " + std::to_string(*total) + " runs");
    if (unstated_ && unstated_->run < *total)
      return Fail(f, "batch_runs " + std::to_string(*total) + ", but run " + std::to_string(unstated_->run) + " in " +
                         names_[unstated_->file] + " (line " + std::to_string(unstated_->line) +
                         ") has no batch_runs and lies within them" + kHowToJoin);
  } else {
    if (stated_ && run < *stated_)
      return Fail(f, "no batch_runs, but " + names_[stated_file_] + " has batch_runs " + std::to_string(*stated_) +
                         " and this run " + std::to_string(run) + " lies within them" + kHowToJoin);
    if (!unstated_ || run < unstated_->run) unstated_ = RowAt{run, f.line, f.file};
  }
  // No batch reaches it: a batch has at most 2^64 - 1 runs, 0 to 2^64 - 2.
  if (run == UINT64_MAX) return Fail(f, "run " + std::to_string(run) + " lies past any batch");
  if (v[kSeed] != RunSeed(v[kBatchSeed], run))
    return Fail(f, "seed " + std::to_string(v[kSeed]) + " is not the seed of run " + std::to_string(run) +
                       " of batch seed " + std::to_string(v[kBatchSeed]));

  // The run itself, within what a run can play.
  const std::uint64_t weeks = v[kWeeks], six = v[kSix];
  const std::uint64_t cap = years * 52;
  if (weeks == 0) return Fail(f, "a run of 0 weeks");
  if (weeks > kMostWeeks)
    return Fail(f, std::to_string(weeks) + " weeks, more than any run plays (" + GroupedNumber(kMostWeeks) +
                       ", " + GroupedNumber(kMaxRunYears) + " years)");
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
  if (six != 0 ? (v[kSet] < 1 || v[kSet] > 5) : v[kSet] != 0)
    return Fail(f, "jackpot_set " + std::to_string(v[kSet]) + " with six " + std::to_string(six));
  if (six == 0 && (cap == 0 || weeks != cap))
    return Fail(f, "a run without its jackpot that did not play its " +
                       (cap != 0 ? std::to_string(cap) + " weeks" : std::string("way to one (no years given)")));
  if (cap != 0 && weeks > cap)
    return Fail(f, std::to_string(weeks) + " weeks, past the " + std::to_string(cap) + " of " +
                       std::to_string(years) + " years");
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
    unsigned count = 0, last = 0;
    bool good = true;
    for (const char* p = field[kNumbers].begin; p < field[kNumbers].end && good;) {
      const char* q = p;
      while (q != field[kNumbers].end && *q != ' ') ++q;
      std::uint64_t number = 0;
      good = Whole({p, q}, &number) && number > last && number <= 49;
      if (good) numbers |= NumberMask{1} << number;
      last = static_cast<unsigned>(number);
      ++count;
      p = q == field[kNumbers].end ? q : q + 1;
    }
    if (!good || count != (six != 0 ? 6u : 0u))
      return Fail(f, "jackpot_numbers " + Quoted(field[kNumbers]) +
                         (six != 0 ? " are not six numbers from 1 to 49 in rising order" : " with no jackpot"));
  }
  // The money: spent and won follow from the tallies, net from both.
  const WideSum spent = Spending(WideSum{weeks});
  const WideSum won = Winnings<WideSum>(v[kThree], v[kFour], v[kFive], six, jackpot.value_or(0));
  if (WideSum{v[kSpent]} != spent)
    return Fail(f, "spent " + std::to_string(v[kSpent]) + " does not add up: " + std::to_string(weeks) +
                       " weeks cost " + DecimalNumber(spent));
  if (WideSum{v[kWon]} != won)
    return Fail(f, "won " + std::to_string(v[kWon]) + " does not add up: the matches win " + DecimalNumber(won));
  {
    Field net = field[kNet];
    const bool negative = !net.empty() && *net.begin == '-';
    if (negative) ++net.begin;
    std::uint64_t magnitude = 0;
    if (!Whole(net, &magnitude)) return Fail(f, "net is not a whole number: " + Quoted(field[kNet]));
    const bool right = won >= spent ? !negative && WideSum{magnitude} == won - spent
                                    : negative && WideSum{magnitude} == spent - won;
    if (!right) return Fail(f, "net " + field[kNet].text() + " does not add up: won less spent");
  }

  RunResult r;
  r.weeks = weeks;
  r.three = v[kThree];
  r.four = static_cast<std::uint32_t>(v[kFour]);
  r.five = static_cast<std::uint32_t>(v[kFive]);
  r.six = static_cast<std::uint16_t>(six);
  r.jackpot_drawings = static_cast<std::uint8_t>(v[kJackpotDrawings]);
  r.winning_set = static_cast<std::uint8_t>(v[kSet]);
  r.end = six != 0 ? RunEnd::kJackpot : RunEnd::kYearsUp;
  r.jackpot_numbers = numbers;
  stats_.Add(run, r);
  ++rows_;
  if (keep_ != 0) Keep({run, v[kSeed], f.line, f.file, r});

  // Consecutive rows of consecutive runs make one span.
  if (f.open && run == f.span.hi) {
    ++f.span.hi;
  } else {
    if (f.open) spans_.push_back(f.span);
    f.open = true;
    f.span = {run, run + 1, f.line, f.file};
  }
  return true;
}

void CsvJoin::Keep(const Kept& row) {
  if (row.seed > keep_up_to_) return;
  kept_.push_back(row);
  if (keep_ != kAllRows && kept_.size() / 2 >= keep_) TrimKept();
}

void CsvJoin::TrimKept() {
  if (keep_ == kAllRows || kept_.size() <= keep_) return;
  // The rows of the keep_ smallest seeds (a batch's seeds all differ), and
  // later rows only below them.
  std::vector<std::uint64_t> seeds;
  seeds.reserve(kept_.size());
  for (const Kept& k : kept_) seeds.push_back(k.seed);
  std::sort(seeds.begin(), seeds.end());
  keep_up_to_ = seeds[keep_ - 1];
  std::size_t n = 0;
  for (const Kept& k : kept_)
    if (k.seed <= keep_up_to_) kept_[n++] = k;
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
    default: break;
  }
  std::string out;
  for (NumberMask m = r.jackpot_numbers & ~NumberMask{1}; m != 0; m &= m - 1)
    out += (out.empty() ? "" : " ") + std::to_string(std::countr_zero(m));
  return out;
}

}  // namespace

bool CsvJoin::Verify(unsigned jobs) {
  TrimKept();
  if (kept_.empty()) return true;
  BatchPlan plan;
  plan.seed = stats_.shape.batch_seed;
  plan.runs = kept_.size();
  plan.max_weeks = stats_.cap_weeks;
  plan.jobs = jobs;
  plan.picked.reserve(kept_.size());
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
  const std::string plays = Played(batch.Result(static_cast<std::size_t>(wrong - kept_.data())), field);
  return FailAt(wrong->file, wrong->line,
                std::string(kColumnNames[field]) + " is " + (said.empty() ? "empty" : said) + ", but run " +
                    std::to_string(wrong->run) + " played again from its seed gives " +
                    (plays.empty() ? "none" : plays) + ": the row is not what its seed plays");
}

bool CsvJoin::ReadText(const std::string& text, const std::string& name) {
  Feed f;
  f.file = static_cast<std::uint32_t>(names_.size());
  names_.push_back(name);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (!nl) {
      ++f.line;
      return Fail(f, "the last line ends without a newline: the file is cut short");
    }
    if (!Line(f, p, nl)) return false;
    p = nl + 1;
  }
  if (f.line == 0) return FailAt(f.file, 1, "an empty file, not a KELBO CSV");
  if (f.open) spans_.push_back(f.span);
  return true;
}

bool CsvJoin::Read(int fd, const std::string& name) {
  Feed f;
  f.file = static_cast<std::uint32_t>(names_.size());
  names_.push_back(name);
  constexpr std::size_t kBuffer = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kBuffer]);
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get() + have, kBuffer - have);
    if (got < 0) {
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
    if (have == kBuffer) return FailAt(f.file, f.line + 1, "a line of more than a megabyte: not a KELBO CSV");
    std::memmove(buffer.get(), p, have);
  }
  if (have != 0) return FailAt(f.file, f.line + 1, "the last line ends without a newline: the file is cut short");
  if (f.line == 0) return FailAt(f.file, 1, "an empty file, not a KELBO CSV");
  if (f.open) spans_.push_back(f.span);
  return true;
}

bool CsvJoin::Finish() {
  if (!have_batch_) {
    problem_ = (names_.empty() ? std::string("no file") : names_.back()) + ": no runs in " +
               (names_.size() == 1 ? "it" : "these files");
    return false;
  }
  std::stable_sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  std::uint64_t next = 0;  // the first run not yet covered
  const Span* cover = nullptr;  // the span that reaches furthest so far
  for (const Span& s : spans_) {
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
  if (stated_ && !unstated_ && next < *stated_)
    return FailAt(cover->file, cover->line + (cover->hi - 1 - cover->lo),
                  Runs(next, *stated_ - 1) + " missing after this run " + std::to_string(next - 1) +
                      ": the batch has " + std::to_string(*stated_) + " runs (a last shard not given?)");
  if (stated_ && unstated_)
    note_ = "the runs after the whole batch of " + std::to_string(*stated_) + " in " + names_[stated_file_] +
            " do not state the batch's size (made without --of): a missing last shard could not be checked";
  else if (!stated_)
    note_ = "the files do not state the batch's size (made without --of): a missing last shard could not be "
            "checked";
  stats_.shape.first = 0;
  stats_.shape.runs = next;
  stats_.shape.total = next;
  stats_.Finish();
  return true;
}

}  // namespace kelbo
