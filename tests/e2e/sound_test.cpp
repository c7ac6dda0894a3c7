// The sound in the way: a device that never takes a sample (as a hung sound
// server behaves), and a speaker whose thread cannot start. Neither may hold
// the program, slow it or show on its screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The default sound device written into a FIFO: with nobody reading it the
// device's open never returns; with a reader that never reads, its writes stop
// once the pipe is full.
class StuckSoundDevice {
 public:
  explicit StuckSoundDevice(bool with_reader) {
    char dir_template[] = "/tmp/kelbo-stuck-XXXXXX";
    if (const char* made = mkdtemp(dir_template)) dir_ = made;
    fifo_ = dir_ + "/sound";
    config_ = dir_ + "/asound.conf";
    ok_ = !dir_.empty() && mkfifo(fifo_.c_str(), 0600) == 0;
    std::ofstream(config_) << "</usr/share/alsa/alsa.conf>\n"
                           << "pcm.!default { type file slave.pcm \"null\" file \"" << fifo_
                           << "\" format \"raw\" }\n";
    if (ok_ && with_reader) {
      reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ok_ = reader_ >= 0;
    }
  }
  ~StuckSoundDevice() {
    if (reader_ >= 0) close(reader_);
    unlink(fifo_.c_str());
    unlink(config_.c_str());
    rmdir(dir_.c_str());
  }
  StuckSoundDevice(const StuckSoundDevice&) = delete;
  StuckSoundDevice& operator=(const StuckSoundDevice&) = delete;

  bool ok() const { return ok_; }
  const std::string& config() const { return config_; }

 private:
  std::string dir_, fifo_, config_;
  int reader_ = -1;
  bool ok_ = false;
};

// The number of threads of a running process, or -1.
int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

long MsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<Ms>(Clock::now() - start).count());
}

// From the banner through the start-up tune to the first week, one more week,
// then `quit` sent: the program's answer times, in ms.
struct Timings {
  long tune_ms = -1, exit_ms = -1;
};
Timings RunWithTuneThenQuit(PtySession& s, const std::function<void()>& quit, int code) {
  Timings t;
  if (!s.WaitForText(" KELBO ", 10s)) {
    ADD_FAILURE() << "no banner: " << s.ScreenText();
    return t;
  }
  s.Send(" ");
  const auto banner_gone = Clock::now();
  if (!WaitPausedAt(s, 1, 15s)) {
    ADD_FAILURE() << "no first week: " << s.ScreenText();
    return t;
  }
  t.tune_ms = MsSince(banner_gone);
  s.Send(keys::kEnter);
  EXPECT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  s.WaitQuiet(100ms, 2s);
  const auto sent = Clock::now();
  quit();
  const ExitStatus st = s.WaitExit(10s);
  t.exit_ms = MsSince(sent);
  EXPECT_TRUE(st.ExitedWith(code)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
  return t;
}

Timings RunWithTuneThenEsc(PtySession& s) {
  return RunWithTuneThenQuit(s, [&] { s.Send(keys::kEsc); }, 0);
}

// The tune keeps its time (3.3 s of notes) whatever the device does, and Esc
// ends the program at once though the speaker's thread is stuck in the sound
// library for good.
TEST(StuckSoundDevice, TheTuneKeepsTimeAndEscExitsWithinASecond) {
  struct Case {
    const char* name;
    bool with_reader;
  };
  for (const Case& c : {Case{"nobody reads the device's file", false},
                        Case{"the device's file is opened but never read", true}}) {
    SCOPED_TRACE(c.name);
    StuckSoundDevice device(c.with_reader);
    ASSERT_TRUE(device.ok());
    Options o = Kelbo({"r"});
    o.env.emplace_back("ALSA_CONFIG_PATH", device.config());
    o.stderr_to_pipe = true;
    PtySession s(o);
    const Timings t = RunWithTuneThenEsc(s);
    EXPECT_GT(t.tune_ms, 3000) << "the tune is played";
    EXPECT_LT(t.tune_ms, 5000) << "the tune keeps its time";
    EXPECT_GE(t.exit_ms, 0);
    EXPECT_LT(t.exit_ms, 1000) << "Esc took " << t.exit_ms << " ms to end the program";
    EXPECT_EQ(s.Stderr(), "");
    std::printf("[   INFO   ] %s: tune %ld ms, exit %ld ms after Esc\n", c.name, t.tune_ms, t.exit_ms);
  }
}

// The other ways out keep their exit codes when the speaker is left behind.
TEST(StuckSoundDevice, SignalsAndCtrlCKeepTheirExitCodes) {
  struct Case {
    const char* name;
    int sig;  // 0: Ctrl-C typed
    int code;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM, 143}, Case{"Ctrl-C", 0, 255}}) {
    SCOPED_TRACE(c.name);
    StuckSoundDevice device(false);
    ASSERT_TRUE(device.ok());
    Options o = Kelbo({"r"});
    o.env.emplace_back("ALSA_CONFIG_PATH", device.config());
    PtySession s(o);
    const Timings t = RunWithTuneThenQuit(
        s, [&] { c.sig != 0 ? s.Kill(c.sig) : s.Send(keys::kCtrlC); }, c.code);
    EXPECT_GE(t.exit_ms, 0);
    EXPECT_LT(t.exit_ms, 1000) << c.name << " took " << t.exit_ms << " ms to end the program";
  }
}

// True when a user other than the owner may reach and run path: every folder
// on the way searchable by others, the file executable by them.
bool OthersCanRun(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  for (std::string dir = path; dir.find('/') != std::string::npos;) {
    dir.erase(dir.rfind('/'));
    if (dir.empty()) break;
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// No thread for the speaker (the process limit reached): the run is silent
// and otherwise the same, and ends as usual.
TEST(NoSpeakerThread, ASilentRunThatOtherwiseWorks) {
  // As root the child runs as a spare user, which must be able to reach the binary.
  if (getuid() == 0 && !OthersCanRun(KELBO_BINARY))
    GTEST_SKIP() << KELBO_BINARY << " is not reachable by other users";
  Options o = Kelbo({"r"});
  o.single_thread = true;
  o.stderr_to_pipe = true;
  // The leak check at exit needs a thread of its own.
  o.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
  PtySession s(o);
  ASSERT_TRUE(s.WaitForText(" KELBO ", 10s)) << s.ScreenText() << s.Stderr();
  EXPECT_EQ(ThreadsOf(s.pid()), 1) << "the limit left room for a thread";
  const Timings t = RunWithTuneThenEsc(s);
  EXPECT_GT(t.tune_ms, 3000) << "the silent tune keeps its time";
  EXPECT_LT(t.exit_ms, 1000);
  EXPECT_EQ(s.Stderr(), "");
}

}  // namespace
}  // namespace kelbo::e2e
