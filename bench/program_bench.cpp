// The whole program as a user runs it: kelbo in a pseudo-terminal whose output
// is read by a terminal emulator. Reports weeks per second at the fastest
// speed, bytes per second written to the terminal, CPU use while paused, at
// the slowest speed, during the banner and the tune, and peak memory.
//
//   kelbo_program_bench [path-to-kelbo] [seconds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int master = -1;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::uint64_t bytes = 0;
};

Child Start(const std::string& binary, std::vector<std::string> args, const std::string& alsa_conf) {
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
    setenv("KELBO_SEED", "424242", 1);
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
  std::string s = Row(c, 18, 66, 12);  // row 19 from column 67, counted from 0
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

// User plus system CPU seconds of the process so far.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  auto p = s.rfind(')');
  if (p == std::string::npos) return 0;
  std::istringstream in(s.substr(p + 2));
  std::string field;
  unsigned long long ut = 0, st = 0;
  for (int i = 3; i <= 15; ++i) {
    in >> field;
    if (i == 14) ut = std::stoull(field);
    if (i == 15) st = std::stoull(field);
  }
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : "./build/kelbo";
  double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  char dir[] = "/tmp/kelbo-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string conf = std::string(dir) + "/asound.conf";
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";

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

  Child c = Start(binary, {"r", "n"}, conf);
  Pump(c, 0.5);
  Send(c, "\r");  // past the banner
  Pump(c, 0.5);
  double paused = CpuPercentOver(c, seconds);
  Send(c, "\x1bOP");  // F1: slowest
  Pump(c, 0.3);
  double slowest = CpuPercentOver(c, seconds);
  for (int i = 0; i < 3; ++i) {
    Send(c, "\x1bOP");
    Pump(c, 0.3);
  }
  // Sample the Games Played figure until the time is up or the jackpot
  // stops the run (a few seconds at this speed, by chance).
  long long g0 = GamesOnScreen(c), g1 = g0;
  std::uint64_t b0 = c.bytes, b1 = b0;
  double cpu0 = CpuSeconds(c.pid), cpu1 = cpu0;
  auto t0 = Clock::now(), t1 = t0;
  bool ended = false;
  while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
    Pump(c, 0.1);
    ended = Row(c, 3, 57, 18).find("Jack Pot") != std::string::npos;
    if (ended) break;
    g1 = GamesOnScreen(c);
    b1 = c.bytes;
    cpu1 = CpuSeconds(c.pid);
    t1 = Clock::now();
  }
  double wall = std::chrono::duration<double>(t1 - t0).count();
  std::string speed = Row(c, 18, 6, 9);
  std::printf("paused: %.2f %% CPU   slowest: %.2f %% CPU\n", paused, slowest);
  std::printf("fastest [%s]: %.0f weeks/s, %.0f bytes/s to the terminal, %.0f %% CPU over %.1f s%s\n",
              speed.c_str(), static_cast<double>(g1 - g0) / wall,
              static_cast<double>(b1 - b0) / wall, 100.0 * (cpu1 - cpu0) / wall, wall,
              ended ? " (then the jackpot came)" : "");
  std::printf("peak resident memory: %ld KiB\n", PeakKiB(c.pid));
  Stop(c);
  return 0;
}
