// `kelbo report` of a million rows (a batch of --years 1), as one file and as
// the same rows in 16 shards: megabytes of CSV a second on its one core and
// its peak memory, beside the baseline of reading the same bytes and
// finding their lines. And `kelbo runs` with --svg beside the same batch
// without it.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelbo {
namespace {

constexpr const char* kRows = "1000000";

struct Outcome {
  bool ok = false;
  double peak_mib = 0;
};

// The program with `args`, its output thrown away; how it ended and its peak
// resident memory.
Outcome Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, static_cast<double>(usage.ru_maxrss) / 1024};
}

// The batch's CSV and its 16 shards, made once: the shards are the whole
// file's rows cut in 16 pieces under its header, which is what 16 shards
// made with --first and --of hold.
struct Files {
  std::string whole;
  std::vector<std::string> shards;
  std::uint64_t bytes = 0, rows = 0;
  bool ok = false;
};

std::string FolderPath() { return "/tmp/kelbo_report_bench_" + std::to_string(getpid()); }

// The folder and its files go at exit: a hundred megabytes of CSV.
void RemoveFolder() {
  const std::string dir = FolderPath();
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// This process's folder for the files, made on first use.
const std::string& Folder() {
  static const std::string dir = [] {
    std::string d = FolderPath();
    if (::mkdir(d.c_str(), 0700) == 0) std::atexit(RemoveFolder);
    return d;
  }();
  return dir;
}

const Files& TheFiles() {
  static const Files files = [] {
    Files f;
    const std::string& dir = Folder();
    f.whole = dir + "/whole.csv";
    if (!Spawn({KELBO_BINARY, "runs", kRows, "--years", "1", "--seed", "1", "--csv", f.whole}).ok) return f;
    // Streamed twice, rows counted then cut, so that this process stays
    // small: the child's peak counts the memory it started from.
    std::string header;
    {
      std::ifstream in(f.whole, std::ios::binary);
      std::getline(in, header);
      for (std::string line; std::getline(in, line);) ++f.rows;
    }
    std::ifstream in(f.whole, std::ios::binary);
    std::getline(in, header);
    std::string line;
    for (std::uint64_t k = 0, row = 0; k < 16; ++k) {
      f.shards.push_back(dir + "/shard-" + std::to_string(k) + ".csv");
      std::ofstream out(f.shards.back(), std::ios::binary);
      out << header << "\n";
      for (; row < f.rows * (k + 1) / 16 && std::getline(in, line); ++row) out << line << "\n";
    }
    struct stat st{};
    if (::stat(f.whole.c_str(), &st) == 0) f.bytes = static_cast<std::uint64_t>(st.st_size);
    f.ok = true;
    return f;
  }();
  return files;
}

void Report(benchmark::State& state, bool sharded) {
  const Files& f = TheFiles();
  if (!f.ok) {
    state.SkipWithError("cannot make the batch's CSV");
    return;
  }
  std::vector<std::string> args = {KELBO_BINARY, "report"};
  if (sharded)
    args.insert(args.end(), f.shards.begin(), f.shards.end());
  else
    args.push_back(f.whole);
  double peak = 0;
  for (auto _ : state) {
    const Outcome o = Spawn(args);
    if (!o.ok) {
      state.SkipWithError("kelbo report failed");
      return;
    }
    peak = std::max(peak, o.peak_mib);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * state.iterations()));
  state.counters["peak_MiB"] = peak;
  // What a row costs beyond the 16 MiB the target allows for the program.
  state.counters["bytes_per_row_over_16MiB"] = (peak - 16) * 1024 * 1024 / static_cast<double>(f.rows);
}
void BM_ReportOneFile(benchmark::State& state) { Report(state, false); }
void BM_ReportSixteenShards(benchmark::State& state) { Report(state, true); }
BENCHMARK(BM_ReportOneFile)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportSixteenShards)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: the same bytes read in megabyte pieces and their lines found.
void BM_ReadLinesBaseline(benchmark::State& state) {
  const Files& f = TheFiles();
  if (!f.ok) {
    state.SkipWithError("cannot make the batch's CSV");
    return;
  }
  std::vector<char> buffer(1 << 20);
  std::uint64_t lines = 0;
  for (auto _ : state) {
    const int fd = ::open(f.whole.c_str(), O_RDONLY);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
      for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', buffer.data() + n - p)));
           ++p)
        ++lines;
    ::close(fd);
  }
  benchmark::DoNotOptimize(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(f.bytes * state.iterations()));
}
BENCHMARK(BM_ReadLinesBaseline)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// `kelbo runs` with and without the picture: the same million short runs.
void BM_RunsWithSvg(benchmark::State& state) {
  std::vector<std::string> args = {KELBO_BINARY, "runs", kRows, "--years", "1", "--seed", "1"};
  const std::string svg = Folder() + "/waits.svg";
  if (state.range(0) != 0) args.insert(args.end(), {"--svg", svg});
  for (auto _ : state)
    if (!Spawn(args).ok) {
      state.SkipWithError("kelbo runs failed");
      return;
    }
}
BENCHMARK(BM_RunsWithSvg)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelbo
