// `kelbo runs` as a user meets it: without a terminal, with bad command
// lines, split across --first and --jobs, replayed in the interactive
// program, stopped by Ctrl-C or SIGTERM, and into a pipe that closes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/files.h"
#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

// Runs the kelbo binary from outside and checks exit codes, reports and CSV rows. Most tests build
// their options here and go through RunPlain, which hands back the status and both output streams;
// the stop test and the replay use a PtySession, because they need keys and a screen. The small
// parsers below cut the text into lines and fields, and the tests read CSV fields by position, so
// they depend on the column order.
Options Runs(std::vector<std::string> args) {
  Options o;
  o.args = {"runs"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

// Takes off the '\r' a terminal puts before each newline. A newline at the end adds no empty line,
// so a header and 40 rows count as 41.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> f;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, ',');) f.push_back(field);
  // getline yields nothing after a final comma, so the empty last field is added by hand: "1,2,"
  // gives three fields, which keeps the column counts right.
  if (!row.empty() && row.back() == ',') f.emplace_back();
  return f;
}

// The report without its one line of the machine's time and speed.
std::string WithoutTime(const std::string& report) {
  std::string out;
  for (const std::string& line : Lines(report))
    if (line.rfind("Time: ", 0) != 0) out += line + "\n";
  return out;
}

// The process id keeps test processes that run at the same time from sharing a file.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "kelbo_runs_" + std::to_string(getpid()) + "_" + name;
}


TEST(RunsCommandLine, EachBadOneGetsItsProblemTheUsageAndExitTwoAndNoFile) {
  const std::string csv = TempPath("bad.csv");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"abc"},
      {"0"},
      {"-3"},
      {"5", "--bogus"},
      {"5", "--years", "0"},
      {"5", "--years"},
      {"5", "--jobs", "0"},
      {"3", "--first", "18446744073709551615"},
      {"5", "--jackpot", "1000000000000001"},
      {"5", "--game", "nope"},
      {"5", "--game", "powerball", "--ticket", "1 2 3 4 5 + 27"},
      {"5", "--tickets", "1", "--ticket", "1 2 3 4 5 6", "--ticket", "7 8 9 10 11 12"},
      {"5", "--interest", "3"},
  };
  for (std::vector<std::string> args : cases) {
    args.insert(args.end(), {"--csv", csv});
    const PlainResult r = RunPlain(Runs(args), "", 10s);
    EXPECT_TRUE(r.status.ExitedWith(2)) << r.status.Describe() << " " << ::testing::PrintToString(args);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind("kelbo runs: ", 0), 0u) << r.err;
    EXPECT_EQ(lines[1].rfind("usage: kelbo runs N [--game G]", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(csv)) << ::testing::PrintToString(args);
  }
  // The word in either case; a CSV that cannot be written.
  const PlainResult upper = RunPlain(Runs({}), "", 10s);
  Options o = Runs({"5", "--csv", "/nonexistent-kelbo-dir/x.csv"});
  o.args[0] = "RUNS";
  const PlainResult r = RunPlain(o, "", 10s);
  EXPECT_TRUE(r.status.ExitedWith(2)) << r.status.Describe();
  EXPECT_EQ(r.err.rfind("kelbo runs: cannot write the CSV file /nonexistent-kelbo-dir/x.csv: ", 0), 0u) << r.err;
  EXPECT_TRUE(upper.status.ExitedWith(2));
}

TEST(RunsCommandLine, HelpPrintsTheUsageOnStandardOutput) {
  const PlainResult r = RunPlain(Runs({"--help"}), "", 10s);
  EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe();
  EXPECT_EQ(r.out.rfind("usage: kelbo runs N [--game G]", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(RunsCommandLine, NeedsNoTerminalAndIgnoresKelboSeed) {
  Options plain = Runs({"3", "--years", "10", "--seed", "4"});
  plain.term = std::nullopt;
  const PlainResult a = RunPlain(plain, "", 30s);
  // The seed on the command line is the same in both calls, so a different report would mean that
  // the environment had got through.
  plain.env = {{"KELBO_SEED", "1"}};
  const PlainResult b = RunPlain(plain, "", 30s);
  ASSERT_TRUE(a.status.ExitedWith(0)) << a.status.Describe() << a.err;
  EXPECT_EQ(a.err, "") << "no progress line off a terminal";
  EXPECT_NE(a.out.find("3 runs of five random sets, each to its first jackpot or 10 years."), std::string::npos)
      << a.out;
  EXPECT_EQ(WithoutTime(a.out), WithoutTime(b.out));
}

TEST(RunsBatch, TheSameSeedGivesTheSameReportAndCsvWhateverTheJobs) {
  // With "--csv -" the rows go to standard output and the report to standard error, so the two can
  // be compared separately.
  const PlainResult one = RunPlain(Runs({"40", "--years", "2000", "--seed", "9", "--csv", "-", "--jobs", "1"}), "", 60s);
  const PlainResult four = RunPlain(Runs({"40", "--years", "2000", "--seed", "9", "--csv", "-", "--jobs", "4"}), "", 60s);
  ASSERT_TRUE(one.status.ExitedWith(0)) << one.err;
  ASSERT_TRUE(four.status.ExitedWith(0)) << four.err;
  EXPECT_EQ(Lines(one.out).size(), 41u) << "a header and 40 rows";
  // Compares the whole text, so four jobs must give the rows in the same order as one, not just
  // the same set.
  EXPECT_EQ(one.out, four.out);
  EXPECT_EQ(WithoutTime(one.err), WithoutTime(four.err));
  EXPECT_NE(one.err.find("Time: "), std::string::npos) << one.err;
  // The job count has to stand on the time line: the reports were just found equal without that
  // line, although they ran with 1 and 4 jobs.
  EXPECT_NE(four.err.find(", 4 jobs.\n"), std::string::npos) << four.err;
}

TEST(RunsBatch, HalvesMadeWithFirstConcatenateToTheWhole) {
  const PlainResult whole = RunPlain(Runs({"30", "--years", "1000", "--seed", "77", "--csv", "-"}), "", 60s);
  const PlainResult low =
      RunPlain(Runs({"15", "--years", "1000", "--seed", "77", "--csv", "-", "--first", "0", "--of", "30"}), "", 60s);
  const PlainResult high =
      RunPlain(Runs({"15", "--years", "1000", "--seed", "77", "--csv", "-", "--first", "15", "--of", "30"}), "", 60s);
  ASSERT_TRUE(whole.status.ExitedWith(0) && low.status.ExitedWith(0) && high.status.ExitedWith(0));
  const std::size_t header = high.out.find('\n') + 1;
  EXPECT_EQ(low.out + high.out.substr(header), whole.out);
  EXPECT_NE(high.err.find("runs 15 to 29.\nA shard of the batch of runs 0 to 29.\n"), std::string::npos) << high.err;
  EXPECT_EQ(whole.err.find("A shard"), std::string::npos) << whole.err;
}

// The interactive program under a run's printed seed, to its jackpot at the
// fastest speed: its summary lines.
std::vector<std::string> InteractiveSummary(const std::string& seed) {
  Options o;
  o.args = {"r", "n"};
  o.env = {{"KELBO_SEED", seed}};
  PtySession s(o);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns one. The caller stops on an empty summary instead.
  EXPECT_TRUE(PassBanner(s));
  EXPECT_TRUE(WaitPausedAt(s, 1, 5s));
  ReachSpeed(s, 4);
  EXPECT_TRUE(s.WaitForTextAt(57, 23, "End Time ", 90s)) << s.ScreenText();
  s.Send(" ");
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  // WaitExit has read the terminal dry by now, so the summary printed at the end is in the output.
  return SummaryLines(s.Output());
}

// Puts a comma wherever the number of digits still to come is a multiple of three: "1234567" gets
// them before index 1 (6 left) and index 4 (3 left), giving "1,234,567". The test on i keeps "123"
// from starting with one.
std::string Grouped(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST(RunsBatch, ARunsPrintedSeedReplaysItInTheInteractiveProgram) {
  const PlainResult batch = RunPlain(Runs({"12", "--seed", "2027", "--csv", "-"}), "", 120s);
  ASSERT_TRUE(batch.status.ExitedWith(0)) << batch.err;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(batch.out))
    if (!line.empty() && line.rfind("run,", 0) != 0) rows.push_back(Fields(line));
  ASSERT_EQ(rows.size(), 12u);
  // The two quickest jackpots of the batch.
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return std::stoull(a[2]) < std::stoull(b[2]); });
  for (std::size_t i = 0; i < 2; ++i) {
    const std::vector<std::string>& row = rows[i];
    ASSERT_EQ(row.size(), 19u);
    // run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net
    const std::vector<std::string> summary = InteractiveSummary(row[1]);
    ASSERT_FALSE(summary.empty()) << row[1];
    EXPECT_NE(summary[0].find(": " + Grouped(row[2]) + " games."), std::string::npos) << summary[0];
    EXPECT_EQ(LineStarting(summary, "Matches: "), "Matches: three " + Grouped(row[5]) + ", four " + Grouped(row[6]) +
                                                  ", five " + Grouped(row[7]) + ", six " + row[8] + ".");
    EXPECT_EQ(LineStarting(summary, "Jackpot: "), "Jackpot: set " + row[3] + " won with " + row[4] + ".");
    EXPECT_EQ(LineStarting(summary, "Spent "), "Spent $" + Grouped(row[9]) + ", won $" + Grouped(row[10]) + ", net -$" +
                                               Grouped(row[11].substr(1)) + ".");
    EXPECT_EQ(LineStarting(summary, "Replay: "), "Replay: KELBO_SEED=" + row[1] + " " + KELBO_BINARY + " r n");
  }
}

// The runs done on the progress line ("[###...] 12/100,000 runs, ..."), or -1.
long RunsDoneShown(const std::string& screen) {
  // Finds the fixed total, then walks back over digits and commas: "1,234/100,000 runs" gives
  // 1234. The total is part of the search, so this works only for a batch of 100,000 runs.
  const std::size_t at = screen.rfind("/100,000 runs");
  if (at == std::string::npos) return -1;
  std::size_t from = at;
  while (from > 0 && (std::isdigit(static_cast<unsigned char>(screen[from - 1])) || screen[from - 1] == ','))
    --from;
  std::string digits;
  for (std::size_t i = from; i < at; ++i)
    if (screen[i] != ',') digits += screen[i];
  return digits.empty() ? -1 : std::stol(digits);
}

// Ctrl-C on the terminal (SIGINT) and SIGTERM: the report of what was
// played, marked partial, and a CSV of whole rows in run order.
TEST(RunsBatch, AStopMidBatchLeavesAPartialReportAndWholeRows) {
  const struct {
    bool ctrl_c;
    int code;
  } cases[] = {{true, 130}, {false, 143}};
  for (const auto& c : cases) {
    const std::string csv = TempPath(c.ctrl_c ? "int.csv" : "term.csv");
    const std::string svg = TempPath(c.ctrl_c ? "int.svg" : "term.svg");
    Options o = Runs({"100000", "--seed", "3", "--jobs", "2", "--csv", csv, "--svg", svg});
    o.stderr_to_pipe = false;
    PtySession s(o);
    // The progress line on the terminal, which is standard error here.
    ASSERT_TRUE(s.WaitForText("weeks/s", 10s)) << s.ScreenText();
    // A few runs ended (the line may step past any one count).
    ASSERT_TRUE(s.WaitFor([&] { return RunsDoneShown(s.ScreenText()) >= 3; }, 60s)) << s.ScreenText();
    if (c.ctrl_c)
      s.Send("\x03");
    else
      s.Kill(SIGTERM);
    const ExitStatus st = s.WaitExit(3s);
    EXPECT_TRUE(st.ExitedWith(c.code)) << st.Describe();
    EXPECT_NE(s.Output().find("KELBO runs (partial: stopped before the end)"), std::string::npos) << s.Output();
    EXPECT_NE(s.Output().find("stopped under way (counted as not won by their week)"), std::string::npos);
    EXPECT_EQ(s.Output().find("stopped after the batch had ended"), std::string::npos);
    // The picture of what was played, marked partial.
    EXPECT_NE(ReadFile(svg).find("partial: stopped before the end"), std::string::npos);
    std::remove(svg.c_str());
    const std::string text = ReadFile(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines[0].rfind("run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,", 0), 0u);
    EXPECT_GE(lines.size(), 4u) << text;
    long last = -1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> f = Fields(lines[i]);
      ASSERT_EQ(f.size(), 19u) << lines[i];
      EXPECT_EQ(f[8], "1") << "only runs that ended, at their jackpot: " << lines[i];
      const long run = std::stol(f[0]);
      EXPECT_GT(run, last);
      last = run;
    }
    std::remove(csv.c_str());
  }
}

TEST(RunsBatch, AFullDiskIsNamed) {
  // Every write to /dev/full fails with ENOSPC, which brings about a full disk without filling
  // one.
  const PlainResult csv = RunPlain(Runs({"2", "--years", "1", "--csv", "/dev/full"}), "", 30s);
  EXPECT_TRUE(csv.status.ExitedWith(1)) << csv.status.Describe();
  EXPECT_EQ(csv.err, "kelbo runs: cannot write the CSV file /dev/full: No space left on device\n");
  Options o;
  o.program = "/bin/sh";
  // exec puts the program in the shell's place, so the status and the error text are its own.
  o.args = {"-c", std::string("exec '") + KELBO_BINARY + "' runs 2 --years 1 >/dev/full"};
  const PlainResult report = RunPlain(o, "", 30s);
  EXPECT_TRUE(report.status.ExitedWith(1)) << report.status.Describe();
  EXPECT_EQ(report.err, "kelbo runs: cannot write the report: No space left on device\n");
}

TEST(RunsBatch, AClosedPipeEndsTheBatchQuietly) {
  Options o;
  o.program = "/bin/bash";
  // PIPESTATUS is a bash feature, hence bash and not sh. It holds the status of the program
  // itself, while the pipeline's own status would be that of head.
  o.args = {"-c", std::string("'") + KELBO_BINARY +
                      "' runs 100000 --years 100000 --seed 1 --csv - | head -3; echo \"${PIPESTATUS[0]}\" >&2"};
  const PlainResult r = RunPlain(o, "", 60s);
  EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe();
  EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
  // 141 is 128 + 13, an end by SIGPIPE. Comparing the whole of standard error also shows that the
  // program printed no message or report there.
  EXPECT_EQ(r.err, "141\n");
}

using Folder = TempFolder;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every line a whole row of nineteen fields, the last one ended.
void ExpectWholeRows(const std::string& csv) {
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.back(), '\n');
  const std::vector<std::string> lines = Lines(csv);
  EXPECT_EQ(lines[0], "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net,"
                      "jackpot_drawings,batch_seed,batch_runs,years,jackpot_dollars,drawing_version,format");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = Fields(lines[i]);
    ASSERT_EQ(f.size(), 19u) << "row " << i << ": " << lines[i];
    ASSERT_EQ(f[0], std::to_string(i - 1)) << lines[i];
  }
}

// The CSV's reader asleep, its pipe full and the write blocked: SIGTERM
// into a FIFO, SIGINT into standard output's pipe, end the batch with the
// partial report while the reader still sleeps; once it wakes it reads whole
// rows only. (A write that restarted after the signal would wait for the
// reader, which waits for the batch's exit code.)
TEST(RunsBatch, AStopIsHonouredWhileTheCsvReaderSleeps) {
  const struct {
    const char* name;
    const char* csv;   // the --csv argument
    const char* feed;  // the shell's way to the reader
    const char* signal;
    int code;
    const char* report;  // where the report goes
  } cases[] = {
      {"fifo", "ff", "", "TERM", 143, "out"},
      {"pipe", "-", "|", "INT", 130, "err"},
  };
  for (const auto& c : cases) {
    Folder dir(c.name);
    // The reader waits for the exit code the batch leaves in `code`, then
    // keeps what it reads in rows.csv; after 30 s it gives up waiting
    // (marked `late`), so that a batch blocked for good still ends.
    const std::string reader =
        "( i=0; while [ ! -s code ]; do i=$((i+1)); [ $i -gt 300 ] && { touch late; break; }; sleep 0.1; done;"
        " cat >rows.csv )";
    const std::string batch = std::string("'") + KELBO_BINARY + "' runs 5000000 --years 1 --seed 1 --jobs 2 --csv " +
                              c.csv + (std::string(c.feed).empty() ? " >out" : "") + " 2>err";
    std::string script = "cd '" + dir.path() + "' || exit 9\n";
    if (std::string(c.feed).empty())
      script += "mkfifo ff\n" + reader + " <ff &\n( " + batch + " & echo $! >pid; wait $!; echo $? >code )\n";
    else
      script += "( " + batch + " & echo $! >pid; wait $!; echo $? >code ) | " + reader + "\n";
    // The signal from a helper: the batch's own shell only waits.
    script = "cd '" + dir.path() + "' || exit 9\n"
             "( while [ ! -s pid ]; do sleep 0.05; done; sleep 1; kill -" + std::string(c.signal) +
             " $(cat pid) ) &\n" + script + "wait\n";
    Options o;
    o.program = "/bin/bash";
    o.args = {"-c", script};
    const PlainResult r = RunPlain(o, "", 100s);
    ASSERT_TRUE(r.status.ExitedWith(0)) << c.name << " " << r.status.Describe() << r.err;
    EXPECT_FALSE(Exists(dir / "late")) << c.name << ": the batch waited for its reader";
    EXPECT_EQ(ReadFile(dir / "code"), std::to_string(c.code) + "\n") << c.name;
    const std::string report = ReadFile(dir / c.report);
    EXPECT_NE(report.find("KELBO runs (partial: stopped before the end)"), std::string::npos) << c.name << report;
    EXPECT_NE(ReadFile(dir / "err").find("kelbo runs: the CSV's reader fell behind: "), std::string::npos)
        << c.name << ReadFile(dir / "err");
    SCOPED_TRACE(c.name);
    ExpectWholeRows(ReadFile(dir / "rows.csv"));
  }
}

// The old file stays as it was until the batch has ended; then the new one
// takes its place with its mode, and no temporary file is left.
TEST(RunsBatch, AnOldCsvIsReplacedOnlyByABatchThatRan) {
  Folder dir("old");
  const std::string old = dir / "old.csv";
  std::ofstream(old) << "OLD\n";
  chmod(old.c_str(), 0640);
  const PlainResult huge = RunPlain(Runs({"1000000000000", "--years", "1", "--csv", old}), "", 30s);
  EXPECT_TRUE(huge.status.ExitedWith(1)) << huge.status.Describe();
  EXPECT_EQ(ReadFile(old), "OLD\n");
  // AddressSanitizer ends the program at such a request, as a crash would:
  // the temporary file then stays, under a name that says what it is.
  if (huge.err.find("AddressSanitizer") == std::string::npos) {
    EXPECT_EQ(huge.err, "kelbo runs: not enough memory for 1000000000000 runs\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.csv"});
  } else {
    for (const std::string& name : dir.Names()) {
      if (name == "old.csv") continue;
      EXPECT_EQ(name.rfind(".old.csv.kelbo-tmp-", 0), 0u) << name;
      unlink((dir / name).c_str());
    }
  }

  const PlainResult full = RunPlain(Runs({"5", "--years", "1", "--seed", "1", "--csv", old}), "", 30s);
  EXPECT_TRUE(full.status.ExitedWith(0)) << full.status.Describe() << full.err;
  EXPECT_EQ(Lines(ReadFile(old)).size(), 6u);
  EXPECT_EQ(ModeOf(old), 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.csv"});
}

// A batch of either kind too large to hold says so in one line, exit 1.
TEST(RunsBatch, ABatchTooLargeToHoldSaysSo) {
  const std::vector<std::vector<std::string>> kinds = {{}, {"--game", "uk-lotto"}};
  for (const std::vector<std::string>& kind : kinds) {
    SCOPED_TRACE(kind.empty() ? "default" : kind[1]);
    std::vector<std::string> args = {"1000000000000", "--years", "1"};
    args.insert(args.end(), kind.begin(), kind.end());
    const PlainResult huge = RunPlain(Runs(args), "", 30s);
    EXPECT_TRUE(huge.status.ExitedWith(1)) << huge.status.Describe();
    if (huge.err.find("AddressSanitizer") == std::string::npos) {
      EXPECT_EQ(huge.err, "kelbo runs: not enough memory for 1000000000000 runs\n");
    }
  }
}

// A file asked for where standard output goes, by any name (the file
// itself, /dev/stdout, /proc/self/fd/1, a link to it): it holds only the
// rows or the picture, the report goes to standard error, and no temporary
// file is left; `kelbo report` takes such a CSV.
TEST(RunsBatch, AFileWhereStandardOutputGoesGetsNoReport) {
  const struct {
    const char* option;
    const char* name;
    const char* before;  // shell commands first
  } cases[] = {
      {"--csv", "out.txt", ""},          {"--csv", "/dev/stdout", ""}, {"--csv", "/proc/self/fd/1", ""},
      {"--csv", "link", "ln -s out.txt link && "}, {"--svg", "out.txt", ""},   {"--svg", "/dev/stdout", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.name);
    Folder dir("byname");
    Options o;
    o.program = "/bin/sh";
    o.args = {"-c", "cd '" + dir.path() + "' && " + c.before + "exec '" + KELBO_BINARY +
                        "' runs 3 --years 1 --seed 1 " + c.option + " " + c.name + " >out.txt"};
    const PlainResult r = RunPlain(o, "", 30s);
    EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe() << r.err;
    EXPECT_EQ(r.err.rfind("KELBO runs\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nTime: "), std::string::npos) << r.err;
    const std::string text = ReadFile(dir / "out.txt");
    if (std::string(c.option) == "--csv") {
      SCOPED_TRACE(text);
      ExpectWholeRows(text);
      EXPECT_EQ(Lines(text).size(), 4u);
      Options report;
      report.args = {"report", dir / "out.txt"};
      const PlainResult joined = RunPlain(report, "", 30s);
      EXPECT_TRUE(joined.status.ExitedWith(0)) << joined.status.Describe() << joined.err;
    } else {
      EXPECT_EQ(text.rfind("<?xml ", 0), 0u) << text.substr(0, 80);
      EXPECT_EQ(text.find("</svg>\n"), text.size() - 7) << text.substr(text.size() > 80 ? text.size() - 80 : 0);
    }
    std::vector<std::string> names = {"out.txt"};
    if (*c.before != '\0') names.insert(names.begin(), "link");
    EXPECT_EQ(dir.Names(), names);
  }
  // Rows and a picture both there would be neither.
  const PlainResult both = RunPlain(Runs({"3", "--years", "1", "--csv", "-", "--svg", "/dev/stdout"}), "", 30s);
  EXPECT_TRUE(both.status.ExitedWith(2)) << both.status.Describe();
  EXPECT_EQ(both.err.rfind("kelbo runs: the CSV and the SVG file cannot both go to standard output\n", 0), 0u)
      << both.err;
  EXPECT_EQ(both.out, "");
}

// --csv - with both streams on one terminal: the rows come without a
// progress line among them.
TEST(RunsBatch, RowsOnTheTerminalGetNoProgressLine) {
  Options o = Runs({"400", "--years", "2000", "--seed", "2", "--jobs", "1", "--csv", "-"});
  o.stderr_to_pipe = false;
  PtySession s(o);
  const ExitStatus st = s.WaitExit(120s);
  ASSERT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_NE(s.Output().find("Time: "), std::string::npos);
  EXPECT_EQ(s.Output().find("weeks/s"), std::string::npos) << "a progress line among the rows";
}

}  // namespace
}  // namespace kelbo::e2e
