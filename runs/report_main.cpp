/*
 * Turns the CSVs named on the command line into one report, and a picture if asked. ReportMain
 * opens every input and probes the picture's path before it reads a row, so a bad name ends the
 * program early. It then feeds the descriptors in order to one CsvJoin, whose Finish must succeed
 * before its statistics are used. Verification by replay, when asked, comes before any output. The
 * helpers above ReportMain shape its messages and the line that names the joined files.
 */
#include "runs/report_main.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "gamefile/game_file.h"
#include "runs/batch.h"
#include "runs/file_in_place.h"
#include "runs/join.h"
#include "runs/options.h"
#include "runs/output_file.h"
#include "runs/report.h"
#include "runs/svg.h"
#include "toolkit/core/number_text.h"

namespace kelbo {

namespace {

constexpr std::size_t kLineColumns = 80;

// Returns the exit code 2, so that a caller can print and return in one statement.
int BadReportLine(const std::string& problem) {
  std::fprintf(stderr, "kelbo report: %s\n%s", problem.c_str(), ReportUsage().c_str());
  return 2;
}

// Display columns of UTF-8 text: the bytes that start a character.
std::size_t Columns(std::string_view s) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes and one
  // column.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A name as the line shows it: control bytes as '?', a long one cut at its
// front so that its end (the shard) shows.
std::string Shown(const std::string& name) {
  const std::string s = name == "-" ? "standard input" : OneLine(name);
  constexpr std::size_t kLongest = 40;
  if (Columns(s) <= kLongest) return s;
  std::size_t from = 0;
  // The three dots take 3 of the 40 columns, which leaves 37 for the tail. A name of 50 one-byte
  // characters loses its first 13. The inner loop steps over continuation bytes, so the cut falls
  // between characters.
  while (Columns(std::string_view(s).substr(from)) > kLongest - 3) {
    ++from;
    while (from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
  }
  return "..." + s.substr(from);
}

// A refusal on standard error, one whole line whatever a field held.
void Refuse(const std::string& problem) {
  const std::string line = "kelbo report: " + OneLine(problem) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string JoinedLine(const std::vector<std::string>& names) {
  const std::string head = "Joined from " + Plural(names.size(), "file", "files") + ": ";
  std::string all = head;
  for (std::size_t i = 0; i < names.size(); ++i) all += (i ? ", " : "") + Shown(names[i]);
  // The 1 is the closing full stop; the newline takes no column.
  if (Columns(all) + 1 <= kLineColumns) return all + ".\n";
  // As many as fit beside "and N more."
  std::string line = head;
  std::size_t shown = 0;
  for (; shown < names.size(); ++shown) {
    const std::string next = line + (shown ? ", " : "") + Shown(names[shown]);
    // Counts the names left if this one is taken. The loop ends at the break, at the latest on the
    // last name: the full list plus one column was already too wide, and " and 0 more." is wider
    // still. So the count printed below is at least 1.
    const std::string rest = " and " + GroupedNumber(names.size() - shown - 1) + " more.";
    if (Columns(next) + Columns(rest) > kLineColumns) break;
    line = next;
  }
  return line + (shown ? "," : "") + " and " + GroupedNumber(names.size() - shown) + " more.\n";
}

int ReportMain(const std::vector<std::string>& args) {
  const ParsedReport parsed = ParseReportCommandLine(args);
  if (parsed.help) {
    std::fputs(ReportUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.options) return BadReportLine(parsed.problem);
  const std::vector<std::string>& files = parsed.options->files;
  const std::optional<std::string>& svg = parsed.options->svg;

  // Parallel to files: fds[i] is the open descriptor of files[i].
  std::vector<int> fds;
  std::uint64_t bytes = 0;
  auto close_all = [&] {
    for (int fd : fds)
      if (fd != STDIN_FILENO) ::close(fd);
  };
  for (const std::string& f : files) {
    const int fd = f == "-" ? STDIN_FILENO : ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // Saved first, since the closes may change errno.
      const int why = errno;
      close_all();
      std::fprintf(stderr, "kelbo report: %s: cannot open it: %s\n", f.c_str(), std::strerror(why));
      return 2;
    }
    fds.push_back(fd);
    struct stat st{};
    // Only regular files have a size to add; a pipe counts as nothing, so the sum can be less than
    // what is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes += static_cast<std::uint64_t>(st.st_size);
  }
  if (svg) {
    const std::string why = ProbeFileInPlace(*svg);
    if (!why.empty()) {
      close_all();
      return BadReportLine("cannot write the SVG file " + *svg + ": " + why);
    }
  }

  CsvJoin join(bytes);
  join.KeepForVerify(parsed.options->verify);
  if (parsed.options->game) {
    const GameRead game = FindGame(*parsed.options->game);
    if (!game.game) {
      close_all();
      return BadReportLine(game.problem);
    }
    join.KnowGame(*game.game);
  }
  bool joined = true;
  for (std::size_t i = 0; i < files.size() && joined; ++i)
    joined = join.Read(fds[i], files[i] == "-" ? "standard input" : files[i]);
  close_all();
  // Finish runs only if every file was read; otherwise the problem of the failed Read is the one
  // reported.
  if (joined) joined = join.Finish();
  if (!joined) {
    Refuse(join.problem());
    return 2;
  }
  if (!join.note().empty()) std::fprintf(stderr, "kelbo report: %s\n", join.note().c_str());
  if (parsed.options->verify != 0) {
    // Rows from machines one does not control, played again here.
    const unsigned cores = UsableCores();
    // Two failures with two codes: rows that Verify rejects give 2, an exception during the replay
    // gives 1.
    try {
      if (!join.Verify(cores)) {
        Refuse(join.problem());
        return 2;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelbo report: cannot play the rows again: %s\n", e.what());
      return 1;
    }
    std::fprintf(stderr, "kelbo report: %s of %s played again from their seeds on %s: each as its row says\n",
                 Plural(join.kept(), "row", "rows").c_str(), GroupedNumber(join.rows()).c_str(),
                 Plural(cores, "core", "cores").c_str());
  }

  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const std::string report = FormatReport(join.statistics(), JoinedLine(files), false, utf8);
  // A reader that went away ends the program as it would `kelbo runs`.
  std::signal(SIGPIPE, SIG_IGN);
  // The report never goes into the picture: with the SVG where standard
  // output goes, it goes to standard error.
  std::FILE* const out = svg && GoesToStandardOutput(*svg) ? stderr : stdout;
  // Cleared so that a failure that sets no errno is reported as EIO and not as some earlier error.
  errno = 0;
  // The flush belongs to the test: buffered text may meet its write error only there.
  const bool written = std::fwrite(report.data(), 1, report.size(), out) == report.size() && std::fflush(out) == 0;
  if (!written) {
    if (errno == EPIPE) return 128 + SIGPIPE;
    std::fprintf(stderr, "kelbo report: cannot write the report: %s\n", std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  if (svg) {
    const std::string why = WriteFileInPlace(*svg, WaitsSvg(join.statistics(), false));
    if (!why.empty()) {
      std::fprintf(stderr, "kelbo report: cannot write the SVG file %s: %s\n", svg->c_str(), why.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace kelbo
