#include "runs/runs.h"

#include <langinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "runs/batch.h"
#include "runs/game_fingerprint.h"
#include "runs/game_run.h"
#include "runs/csv.h"
#include "runs/file_in_place.h"
#include "runs/options.h"
#include "runs/output_file.h"
#include "runs/report.h"
#include "runs/signals.h"
#include "toolkit/core/number_text.h"
#include "runs/svg.h"

namespace kelbo {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Without --seed: the clock's, made different for runs started together.
std::uint64_t SeedFromClock() {
  const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const auto mono = static_cast<std::uint64_t>(SteadyClock::now().time_since_epoch().count());
  const std::uint64_t mixed = wall ^ (mono << 21 | mono >> 43) ^ (static_cast<std::uint64_t>(getpid()) << 40);
  return RunSeed(mixed, 0);
}

bool Utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

int BadCommandLine(const std::string& problem) {
  std::fprintf(stderr, "kelbo runs: %s\n%s", problem.c_str(), RunsUsage().c_str());
  return 2;
}

// The weeks a run is expected to play. A wait for the jackpot is memoryless,
// so a run under way has as long again ahead of it as a new one: the runs
// not yet ended times this is what is left (for runs of a few years, near
// enough).
double WeeksPerRun(const RunsOptions& o) {
  ExactWaits five;
  five.Add(5);
  return o.years != 0 ? five.MeanCapped(o.years * 52) : five.Mean();
}

// Columns on a terminal: the bytes that start a UTF-8 character.
std::size_t DisplayColumns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

class Progress {
 public:
  Progress(bool on, bool utf8) : on_(on), utf8_(utf8) {}
  void Show(const Batch& batch, double weeks_per_run, double seconds) {
    Show(batch.WeeksPlayed(), batch.RunsDone(), batch.plan().runs, weeks_per_run, seconds, "weeks");
  }
  void Show(std::uint64_t played, std::uint64_t done, std::uint64_t runs, double per_run, double seconds,
            const std::string& unit) {
    if (!on_ || seconds <= 0) return;
    const double rate = static_cast<double>(played) / seconds;
    const double left = rate > 0 && seconds > 0.5 ? static_cast<double>(runs - done) * per_run / rate : -1;
    const std::string line = ProgressLine(done, runs, rate, left, utf8_, unit);
    std::fputs(OverwriteLine(line, shown_).c_str(), stderr);
    std::fflush(stderr);
    shown_ = DisplayColumns(line);
  }
  void Clear() {
    if (shown_ == 0) return;
    std::fprintf(stderr, "\r%79s\r", "");
    std::fflush(stderr);
    shown_ = 0;
  }

 private:
  bool on_, utf8_;
  std::size_t shown_ = 0;  // columns of the line on the terminal
};

// Two descriptors open on the same file (one terminal, say).
bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string Compact(double v) {
  char buf[32];
  if (v >= 1e9)
    std::snprintf(buf, sizeof buf, "%.2fG", v / 1e9);
  else if (v >= 1e6)
    std::snprintf(buf, sizeof buf, "%.1fM", v / 1e6);
  else if (v >= 1e3)
    std::snprintf(buf, sizeof buf, "%.1fk", v / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Whether the options ask for the default game's batch: its rules and its
// five random sets. Every other batch is a game's.
bool DefaultBatch(const RunsOptions& o) {
  return HasDefaultRules(o.game) && o.tickets.count == kSetsPerWeek && o.tickets.typed.empty() && !o.interest;
}

// The draws a run of a game's batch is expected to play, for the time left.
double DrawsPerRun(const RunsOptions& o, const BatchShape& shape) {
  const LotteryOdds odds = ExactOdds(o.game);
  const double p = static_cast<double>(odds.jackpot_ways) * std::max<double>(1, o.tickets.count) /
                   static_cast<double>(odds.drawings);
  const double mean = p > 0 ? 1 / p : 0;
  const std::uint64_t cap = CapOf(shape);
  return cap != 0 ? std::min(mean, static_cast<double>(cap)) : mean;
}

// A batch of any other game, or of the default game's rules with other
// tickets: the same steps as the default game's batch, in draws.
// A batch's jobs started with the stop signals blocked, so that these reach
// this thread and cut short a write it is blocked in; false, said on
// stderr, when they cannot start.
template <typename B, typename Plan>
bool StartBatch(std::optional<B>& batch, const Plan& plan, std::uint64_t runs) {
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  try {
    batch.emplace(plan);
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "kelbo runs: cannot start %u jobs: %s\n", plan.jobs, e.what());
    return false;
  } catch (const std::exception&) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // bad_alloc, or a length no vector can hold.
    std::fprintf(stderr, "kelbo runs: not enough memory for %llu runs\n", static_cast<unsigned long long>(runs));
    return false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

// The rows written as runs end, a stop asked on a signal or a failed
// write, the progress shown, until the batch has ended; then its jobs
// joined. A tenth of a second between looks: the progress line's pace, and
// well within the second a stop may take.
template <typename B, typename ShowProgress>
void WaitForBatch(B& batch, CsvWriter& rows, bool csv, const ShowProgress& show) {
  bool stopping = false;
  for (;;) {
    const bool ended = batch.WaitUntilDone(std::chrono::milliseconds(100));
    if (csv) rows.WriteReady(batch);
    if (!stopping && (BatchStopSignal() != 0 || !rows.ok())) {
      batch.Stop();
      stopping = true;
    }
    if (ended) break;
    show();
  }
  batch.Join();
}

// The end of a batch of either kind once its jobs are done: the CSV's last
// rows and its place, the report, the picture after it, and the exit code
// of a stop.
template <typename B, typename MakeStats, typename MakeTimeLine>
int FinishBatch(const RunsOptions& o, OutputFile& csv, CsvWriter& rows, const B& batch, bool utf8,
                std::FILE* report_out, const MakeStats& make_stats, const MakeTimeLine& time_line) {
  if (o.csv) rows.WriteRest(batch);
  // A reader that went away (the CSV or the report into a closed pipe)
  // ends the batch without a word. A write given up on a stop is no
  // failure: the rows after it are dropped.
  if (!rows.ok() && rows.error() != ECANCELED) {
    if (rows.error() == EPIPE) return 128 + SIGPIPE;
    std::fprintf(stderr, "kelbo runs: cannot write the CSV file %s: %s\n", o.csv->c_str(),
                 std::strerror(rows.error()));
    return 1;
  }
  // The batch has ended, completed or stopped: the new file takes the old
  // one's place.
  if (o.csv && !csv.Commit()) {
    std::fprintf(stderr, "kelbo runs: cannot write the CSV file %s: %s\n", o.csv->c_str(),
                 std::strerror(errno));
    return 1;
  }

  // A stop that came after the last run ended leaves the whole batch.
  const bool partial = std::any_of(batch.Results().begin(), batch.Results().end(), [](const auto& r) {
    return r.end == RunEnd::kStopped || r.end == RunEnd::kNone;
  });
  // One record of the figures, which the report and the picture both read.
  const BatchStatistics stats = make_stats();
  const std::string report = FormatReport(stats, time_line(stats), partial, utf8);
  errno = 0;
  const bool written = std::fwrite(report.data(), 1, report.size(), report_out) == report.size() &&
                       std::fflush(report_out) == 0;
  if (!written) {
    if (errno == EPIPE) return 128 + SIGPIPE;
    const int why = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "kelbo runs: cannot write the report: %s\n", std::strerror(why));
    return 1;
  }
  if (rows.error() == ECANCELED) {
    const auto ended = static_cast<std::uint64_t>(
        std::count_if(batch.Results().begin(), batch.Results().end(),
                      [](const auto& r) { return r.end == RunEnd::kJackpot || r.end == RunEnd::kYearsUp; }));
    std::fprintf(stderr, "kelbo runs: the CSV's reader fell behind: %s of the runs that ended dropped at the stop\n",
                 Plural(ended - rows.rows_written(), "row", "rows").c_str());
  }
  // The picture after the report, so that a picture that cannot be written loses no figure.
  if (o.svg) {
    const std::string why = WriteFileInPlace(*o.svg, WaitsSvg(stats, partial));
    if (!why.empty()) {
      std::fprintf(stderr, "kelbo runs: cannot write the SVG file %s: %s\n", o.svg->c_str(), why.c_str());
      return 1;
    }
  }
  // A stop caught at any time still ends with its code, which a shell's
  // loop heeds; one that came too late to cut the batch or its rows short
  // says so.
  const int sig = BatchStopSignal();
  if (sig != 0 && !partial && rows.ok())
    std::fputs("kelbo runs: stopped after the batch had ended: the CSV and the report are whole\n", stderr);
  return sig != 0 ? 128 + sig : 0;
}

int RunGameBatch(const RunsOptions& o, OutputFile& csv, std::FILE* report_out, bool utf8) {
  GameBatchPlan plan;
  plan.game = o.game;
  plan.tickets = o.tickets;
  plan.seed = o.seed ? *o.seed : SeedFromClock();
  plan.first = o.first;
  plan.runs = o.runs;
  plan.max_draws = o.years * 52 * o.game.draws_per_week;
  plan.jobs = o.jobs != 0 ? o.jobs : UsableCores();
  BatchShape shape = ShapeOf(o, plan.seed);
  shape.game = GameShapeOf(o);
  const std::string unit = WaitUnit(shape);
  // Format 3: the rows state the game, its tickets and --interest.
  CsvWriter rows(csv, o.first, CsvBatch{plan.seed, o.of, o.years, o.jackpot, shape.game},
                 [] { return BatchStopSignal() != 0; });
  if (o.csv) rows.WriteHeader();
  Progress progress(isatty(STDERR_FILENO) != 0 && !(o.csv && SameFile(csv.fd(), STDERR_FILENO)), utf8);
  const double per_run = DrawsPerRun(o, shape);

  const SteadyClock::time_point start = SteadyClock::now();
  std::optional<GameBatch> batch;
  if (!StartBatch(batch, plan, o.runs)) return 1;
  WaitForBatch(*batch, rows, o.csv.has_value(), [&] {
    progress.Show(batch->DrawsPlayed(), batch->RunsDone(), plan.runs, per_run,
                  std::chrono::duration<double>(SteadyClock::now() - start).count(), unit);
  });
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  progress.Clear();
  return FinishBatch(o, csv, rows, *batch, utf8, report_out, [&] { return StatisticsOf(shape, *batch); },
                     [&](const BatchStatistics&) {
                       return TimeLine(batch->DrawsPlayed(), seconds, batch->plan().jobs, unit);
                     });
}

}  // namespace

std::string OverwriteLine(const std::string& line, std::size_t shown) {
  const std::size_t columns = DisplayColumns(line);
  return "\r" + line + std::string(shown > columns ? shown - columns : 0, ' ');
}

std::string ProgressLine(std::uint64_t done, std::uint64_t runs, double weeks_per_second,
                         double seconds_left, bool utf8, const std::string& unit) {
  std::string text = " " + GroupedNumber(done) + "/" + GroupedNumber(runs) + " runs, " +
                     Compact(weeks_per_second) + " " + unit + "/s";
  if (seconds_left >= 0) {
    char buf[48];
    if (seconds_left < 120)
      std::snprintf(buf, sizeof buf, ", about %.0f s left", std::ceil(seconds_left));
    else if (seconds_left < 7200)
      std::snprintf(buf, sizeof buf, ", about %.0f min left", std::ceil(seconds_left / 60));
    else if (seconds_left < 172800)
      std::snprintf(buf, sizeof buf, ", about %.0f h left", std::ceil(seconds_left / 3600));
    else
      std::snprintf(buf, sizeof buf, ", about %.0f days left", std::ceil(seconds_left / 86400));
    text += buf;
  }
  // The bar takes what the figures leave of 79 columns, up to 24 cells.
  const int cells = std::clamp(79 - 2 - static_cast<int>(text.size()), 8, 24);
  const int filled =
      runs != 0 ? static_cast<int>(static_cast<double>(done) * cells / static_cast<double>(runs)) : 0;
  std::string line = "[";
  for (int i = 0; i < cells; ++i) line += i < filled ? (utf8 ? "\u2588" : "#") : (utf8 ? "\u2591" : ".");
  return line + "]" + text;
}

int RunsMain(const std::vector<std::string>& args, const std::function<void()>& after_batch) {
  const ParsedRuns parsed = ParseRunsCommandLine(args);
  if (parsed.help) {
    std::fputs(RunsUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!parsed.options) return BadCommandLine(parsed.problem);
  const RunsOptions o = *parsed.options;

  // Caught before the CSV file opens: a temporary file beside it must not
  // outlive a Ctrl-C, and a FIFO's open that waits for a reader gives way.
  CatchBatchSignals();
  // Before the CSV is opened: a bad command line leaves no file.
  if (o.svg) {
    const std::string why = ProbeFileInPlace(*o.svg);
    if (!why.empty()) return BadCommandLine("cannot write the SVG file " + *o.svg + ": " + why);
  }
  // Rows and a picture in one stream would be neither a CSV nor a picture.
  if (o.csv && o.svg && GoesToStandardOutput(*o.csv) && GoesToStandardOutput(*o.svg))
    return BadCommandLine("the CSV and the SVG file cannot both go to standard output");
  OutputFile csv;
  if (o.csv && !csv.Open(*o.csv)) {
    if (errno == EINTR && BatchStopSignal() != 0) return 128 + BatchStopSignal();
    return BadCommandLine("cannot write the CSV file " + *o.csv + ": " + std::strerror(errno));
  }
  // A file asked for where standard output goes (--csv -, --csv out.csv
  // >out.csv, /dev/stdout, a link to it) holds only what was asked: the
  // report goes to standard error then.
  const bool file_on_stdout =
      (o.csv && csv.fd() == STDOUT_FILENO) || (o.svg && GoesToStandardOutput(*o.svg));
  std::FILE* report_out = file_on_stdout ? stderr : stdout;
  const bool utf8 = Utf8Locale();
  if (!DefaultBatch(o)) return RunGameBatch(o, csv, report_out, utf8);

  BatchPlan plan;
  plan.seed = o.seed ? *o.seed : SeedFromClock();
  plan.first = o.first;
  plan.runs = o.runs;
  plan.max_weeks = o.years * 52;
  plan.jobs = o.jobs != 0 ? o.jobs : UsableCores();

  // A write that waits on a slow reader gives up once a stop is asked.
  CsvWriter rows(csv, o.first, CsvBatch{plan.seed, o.of, o.years, o.jackpot}, [] { return BatchStopSignal() != 0; });
  if (o.csv) rows.WriteHeader();
  // Not over rows on the same terminal (--csv - on a terminal).
  Progress progress(isatty(STDERR_FILENO) != 0 && !(o.csv && SameFile(csv.fd(), STDERR_FILENO)), utf8);
  const double weeks_per_run = WeeksPerRun(o);

  const SteadyClock::time_point start = SteadyClock::now();
  std::optional<Batch> batch;
  if (!StartBatch(batch, plan, o.runs)) return 1;
  WaitForBatch(*batch, rows, o.csv.has_value(), [&] {
    progress.Show(*batch, weeks_per_run, std::chrono::duration<double>(SteadyClock::now() - start).count());
  });
  if (after_batch) after_batch();
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  progress.Clear();
  return FinishBatch(o, csv, rows, *batch, utf8, report_out,
                     [&] { return StatisticsOf(ShapeOf(o, plan.seed), batch->Results()); },
                     [&](const BatchStatistics& stats) { return TimeLine(stats.weeks, seconds, batch->plan().jobs); });
}

}  // namespace kelbo
