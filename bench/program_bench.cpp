// The whole program as a user runs it: kelbo in a pseudo-terminal whose output
// is read by a terminal emulator. Reports weeks per second at the fastest
// speed, bytes per second written to the terminal, CPU use while paused, at
// the slowest speed, during the banner and the tune, and peak memory; and,
// as the yardstick, the weeks per second of a bare draw-and-score loop run
// in this process.
//
//   kelbo_program_bench [path-to-kelbo] [seconds]
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bare_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int master = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::uint64_t bytes = 0;
};

Child Start(const std::string& binary, std::vector<std::string> args, const std::string& alsa_conf,
            unsigned seed = 424242) {
  Child c;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    setenv("KELBO_SEED", std::to_string(seed).c_str(), 1);
    setenv("ALSA_CONFIG_PATH", alsa_conf.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  fcntl(c.master, F_SETFL, fcntl(c.master, F_GETFL) | O_NONBLOCK);
  c.vt = vterm_new(25, 80);
  vterm_set_utf8(c.vt, 1);
  c.screen = vterm_obtain_screen(c.vt);
  vterm_screen_enable_altscreen(c.screen, 1);
  vterm_screen_reset(c.screen, 1);
  return c;
}

// Reads and emulates the child's output for the given time.
void Pump(Child& c, double seconds) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0) return;
    c.bytes += static_cast<std::uint64_t>(n);
    vterm_input_write(c.vt, buf, static_cast<size_t>(n));
  }
}

void Send(Child& c, const std::string& s) {
  if (write(c.master, s.data(), s.size()) < 0) std::perror("write");
}

std::string Row(Child& c, int row, int col0, int width) {
  std::string out;
  for (int col = col0; col < col0 + width; ++col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(c.screen, VTermPos{row, col}, &cell);
    std::uint32_t ch = cell.chars[0];
    out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : ' ';
  }
  return out;
}

long long GamesOnScreen(Child& c) {
  // Row 19, the whole inside of the box (columns 63 to 76, counted from 1):
  // a figure of nine digits and more starts left of the box's six columns.
  std::string s = Row(c, 18, 62, 14);
  long long v = 0;
  bool any = false;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      v = v * 10 + (ch - '0');
      any = true;
    } else if (ch != ',' && any) {
      break;
    }
  }
  return any ? v : -1;
}

// CPU seconds of the process so far, all its threads (the speaker has one),
// to the nanosecond from the scheduler's figures; the tick counts of
// /proc/PID/stat are too coarse for a fraction of a per cent.
double CpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  unsigned long long ns = 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
    unsigned long long run = 0;
    if (f >> run) ns += run;
  }
  closedir(dir);
  return static_cast<double>(ns) / 1e9;
}

long PeakKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double CpuPercentOver(Child& c, double seconds) {
  double before = CpuSeconds(c.pid);
  auto t0 = Clock::now();
  Pump(c, seconds);
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return 100.0 * (CpuSeconds(c.pid) - before) / wall;
}

void Stop(Child& c) {
  kill(c.pid, SIGTERM);
  Pump(c, 0.2);
  int status = 0;
  waitpid(c.pid, &status, 0);
  vterm_free(c.vt);
  close(c.master);
}

// The bare loop for about `seconds`: the weeks it ran and the time they took.
std::pair<double, double> BareLoopRun(double seconds) {
  kelbo::bench::BareLoop bare(424242);
  const auto t0 = Clock::now();
  double wall = 0;
  while (wall < seconds) {
    bare.RunWeeks(100'000);
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  volatile std::uint64_t sink = bare.matches[3];
  (void)sink;
  return {static_cast<double>(bare.weeks), wall};
}

// The fastest speed, measured on one binary: the weeks, bytes, CPU and time
// of its runs, the bare loop run as long after each, and each run's rate
// against that bare loop.
struct Fastest {
  long long weeks = 0;
  std::uint64_t bytes = 0;
  double cpu = 0, wall = 0;
  double bare_weeks = 0, bare_wall = 0;
  long peak_kib = 0;
  int runs = 0, jackpots = 0;
  std::string per_run;          // weeks/s of each run
  std::vector<double> ratios;   // each run against the bare loop after it
};

// Five sets of five numbers typed on the entry form (`kelbo i`): they win
// three, four and five matches but never the jackpot, so that a run at the
// fastest speed goes on as long as it is measured. (Random sets of six end a
// run within a few hundredths of a second at today's speed.)
void TypeFiveSetsOfFive(Child& c) {
  for (int set = 0; set < 5; ++set) {
    for (int k = 1; k <= 5; ++k) {
      Send(c, std::to_string(set * 9 + k));
      Send(c, "\x1b[B");  // Down: the next field
    }
    Send(c, set < 4 ? "\t" : "\x1b[21~");  // Tab: the next set; F10: done
    Pump(c, 0.1);
  }
  Pump(c, 0.3);
  Send(c, " ");  // past the warning that no set can win the jackpot
  Pump(c, 0.3);
}

// One run at the fastest speed under seed, for seconds, on five sets of five.
// Its figures are added to f.
void FastestRun(const std::string& binary, const std::string& conf, unsigned seed, double seconds, Fastest& f) {
  Child c = Start(binary, {"i", "n"}, conf, seed);
  Pump(c, 0.3);
  Send(c, "\r");  // past the banner
  Pump(c, 0.5);
  TypeFiveSetsOfFive(c);
  for (int i = 0; i < 4; ++i) {  // F1 four times: slowest, slow, fast, fastest
    Send(c, "\x1bOP");
    Pump(c, 0.05);
  }
  // Sample the Games Played figure every 20 ms; the first sample comes from
  // a frame of the fastest speed, the last one closes the run's window (a
  // jackpot, which these sets cannot win, would end it early).
  long long g0 = GamesOnScreen(c), g1 = g0;
  std::uint64_t b0 = c.bytes, b1 = b0;
  double cpu0 = CpuSeconds(c.pid), cpu1 = cpu0;
  auto t0 = Clock::now(), t1 = t0;
  while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
    Pump(c, 0.02);
    if (Row(c, 3, 57, 18).find("Jack Pot") != std::string::npos) {
      ++f.jackpots;
      break;
    }
    g1 = GamesOnScreen(c);
    b1 = c.bytes;
    cpu1 = CpuSeconds(c.pid);
    t1 = Clock::now();
  }
  ++f.runs;
  const double run_wall = std::chrono::duration<double>(t1 - t0).count();
  const bool measured = g0 >= 0 && g1 > g0 && run_wall > 0;
  if (measured) {
    f.per_run += " " + std::to_string(std::lround(static_cast<double>(g1 - g0) / run_wall / 1000)) + "k";
    f.weeks += g1 - g0;
    f.bytes += b1 - b0;
    f.cpu += cpu1 - cpu0;
    f.wall += run_wall;
  }
  const long kib = PeakKiB(c.pid);
  if (kib > f.peak_kib) f.peak_kib = kib;
  Stop(c);
  if (measured) {
    const auto [w, t] = BareLoopRun(run_wall);
    f.bare_weeks += w;
    f.bare_wall += t;
    f.ratios.push_back(static_cast<double>(g1 - g0) / run_wall / (w / t));
  }
}

// A key at the fastest speed: F2 sent, and the time until " Paused " shows,
// in milliseconds, for each of `count` tries. The sets cannot win (the entry
// form left blank), so no jackpot ends the run.
std::vector<double> KeyLatencies(const std::string& binary, const std::string& conf, int count) {
  std::vector<double> ms;
  Child c = Start(binary, {"i", "n"}, conf);
  Pump(c, 0.3);
  Send(c, "\r");  // past the banner
  Pump(c, 0.5);
  Send(c, "\x1b[21~");  // F10: the form done, empty
  Pump(c, 0.3);
  Send(c, " ");  // past the warning that no set can win
  Pump(c, 0.3);
  for (int i = 0; i < count; ++i) {
    for (int f1 = 0; f1 < 4; ++f1) {  // slowest, slow, fast, fastest
      Send(c, "\x1bOP");
      Pump(c, 0.05);
    }
    Pump(c, 0.2);
    const auto t0 = Clock::now();
    Send(c, "\x1bOQ");  // F2
    while (Row(c, 18, 6, 9).find("Paused") == std::string::npos &&
           Clock::now() - t0 < std::chrono::seconds(2))
      Pump(c, 0.002);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    Pump(c, 0.05);
  }
  Stop(c);
  return ms;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintFastest(const char* name, const Fastest& f) {
  std::printf("%sfastest: %.0f weeks/s, %.0f bytes/s to the terminal, %.0f %% CPU over %.1f s"
              " in %d runs (%d ended in the jackpot)\n",
              name, f.wall > 0 ? static_cast<double>(f.weeks) / f.wall : 0.0,
              f.wall > 0 ? static_cast<double>(f.bytes) / f.wall : 0.0, f.wall > 0 ? 100.0 * f.cpu / f.wall : 0.0,
              f.wall, f.runs, f.jackpots);
  std::printf("%sfastest, run by run (weeks/s):%s\n", name, f.per_run.c_str());
  std::printf("%speak resident memory: %ld KiB\n", name, f.peak_kib);
}

}  // namespace

// kelbo_program_bench BINARY SECONDS [OTHER]: with OTHER, the fastest speed
// of the two binaries alternates run by run over the same seeds, and each
// gets the median of its runs against the bare loop run after each.
int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : "./build/kelbo";
  double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  const std::string other = argc > 3 ? argv[3] : "";
  char dir[] = "/tmp/kelbo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string conf = std::string(dir) + "/asound.conf";
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";

  if (!other.empty()) {
    Fastest a, b;
    for (unsigned seed = 1; (a.wall < seconds || b.wall < seconds) && seed < 400; ++seed) {
      FastestRun(binary, conf, seed, 1.0, a);
      FastestRun(other, conf, seed, 1.0, b);
    }
    PrintFastest((binary + ": ").c_str(), a);
    PrintFastest((other + ": ").c_str(), b);
    std::printf("run against the bare loop after it, median (min, max) of %zu and %zu runs:\n",
                a.ratios.size(), b.ratios.size());
    for (const auto* f : {&a, &b}) {
      const auto [lo, hi] = std::minmax_element(f->ratios.begin(), f->ratios.end());
      std::printf("  %s: %.2f (%.2f, %.2f)\n", (f == &a ? binary : other).c_str(), Median(f->ratios),
                  f->ratios.empty() ? 0.0 : *lo, f->ratios.empty() ? 0.0 : *hi);
    }
    return 0;
  }

  // Banner and tune: `kelbo r` shows the banner for 6.4 s, then plays 3.3 s.
  {
    Child c = Start(binary, {"r"}, conf);
    Pump(c, 0.5);
    double banner = CpuPercentOver(c, 5.5);
    Pump(c, 0.6);
    double tune = CpuPercentOver(c, 3.0);
    std::printf("banner: %.2f %% CPU   tune: %.2f %% CPU\n", banner, tune);
    Stop(c);
  }

  {
    Child c = Start(binary, {"r", "n"}, conf);
    Pump(c, 0.5);
    Send(c, "\r");  // past the banner
    Pump(c, 0.5);
    double paused = CpuPercentOver(c, seconds);
    Send(c, "\x1bOP");  // F1: slowest
    Pump(c, 0.3);
    double slowest = CpuPercentOver(c, seconds);
    std::printf("paused: %.2f %% CPU   slowest: %.2f %% CPU\n", paused, slowest);
    Stop(c);
  }

  {
    std::vector<double> ms = KeyLatencies(binary, conf, 15);
    std::sort(ms.begin(), ms.end());
    std::printf("a key at the fastest speed (F2 sent, \" Paused \" shown): median %.1f ms, %.1f to %.1f ms\n",
                Median(ms), ms.front(), ms.back());
  }

  // The fastest speed until `seconds` of it are measured, a second a run,
  // each run on the next seed; the figures add up over all of them. After
  // each run the bare loop runs as long, so that both rates are taken over
  // the same spells of a machine whose speed comes and goes.
  Fastest f;
  for (unsigned seed = 1; f.wall < seconds && f.runs < 400; ++seed)
    FastestRun(binary, conf, seed, std::min(1.0, std::max(0.5, seconds - f.wall)), f);
  PrintFastest("", f);
  const double program_rate = f.wall > 0 ? static_cast<double>(f.weeks) / f.wall : 0.0;
  const double bare_between = f.bare_wall > 0 ? f.bare_weeks / f.bare_wall : 0.0;
  // And once more on its own, two seconds at a stretch; the ratio is taken
  // against the quicker of the two.
  const auto [alone_weeks, alone_wall] = BareLoopRun(2);
  const double bare_alone = alone_weeks / alone_wall;
  const double bare_rate = bare_between > bare_alone ? bare_between : bare_alone;
  std::printf("bare loop (six drawn, five sets scored, bit masks and popcount): %.0f weeks/s"
              " between the runs, %.0f weeks/s on its own\n",
              bare_between, bare_alone);
  std::printf("whole program / bare loop: %.2f (median of runs against the bare loop after each: %.2f)\n",
              bare_rate > 0 ? program_rate / bare_rate : 0.0, Median(f.ratios));
  return 0;
}
