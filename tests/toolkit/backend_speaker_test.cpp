// The speaker where the sound is not there: no device, no thread for it, a
// device that never answers. Each is silent, quiet and never holds its caller.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/process_limits.h"
#include "toolkit/backend/speaker_alsa.h"

namespace kelbo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(BackendSpeaker, NoDeviceStaysSilentAndSaysNothing) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
  const int saved_err = dup(2);
  dup2(pipe_fds[1], 2);
  const auto start = Clock::now();
  bool opened = true;
  {
    AlsaSpeaker speaker("kelbo_no_such_device");
    speaker.ToneOn(440);  // the first tone tries the device, in the background
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    opened = speaker.OpenNow();
    speaker.ToneOff();
    speaker.ToneOn(880);
    speaker.ToneOff();
  }
  const auto took = Clock::now() - start;
  dup2(saved_err, 2);
  close(saved_err);
  char buf[512];
  const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_FALSE(opened);
  EXPECT_LE(n, 0) << "written to standard error: " << std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_LT(took, std::chrono::seconds(5)) << "closing waits for nothing";
}

// In a child that may start no thread: the speaker is made all the same,
// takes its tones without a sound and closes at once.
TEST(BackendSpeaker, AThreadThatCannotStartLeavesItSilent) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    auto fail = [&](std::string_view why) {
      [[maybe_unused]] const ssize_t n = write(report[1], why.data(), why.size());
      _exit(1);
    };
    if (!testing::LimitToOneThread()) fail("the limit could not be set");
    AlsaSpeaker speaker;
    speaker.ToneOn(440);
    speaker.ToneOff();
    if (speaker.OpenNow()) fail("the device opened");
    const auto start = Clock::now();
    if (!speaker.Close(milliseconds(5000))) fail("Close waited for a thread");
    if (Clock::now() - start > milliseconds(100)) fail("Close was slow");
    _exit(0);
  }
  close(report[1]);
  std::string why;
  char buf[256];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) why.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  int ws = 0;
  ASSERT_EQ(waitpid(child, &ws, 0), child);
  ASSERT_TRUE(WIFEXITED(ws)) << "the child was killed by signal " << WTERMSIG(ws);
  EXPECT_EQ(why, "");
  EXPECT_EQ(WEXITSTATUS(ws), 0);
}

int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

// The device's file is a FIFO nobody reads: opening the device never returns.
// Close gives the thread its grace and no more; the thread, left to itself,
// lets go on its own once the device answers.
TEST(BackendSpeaker, CloseGivesAStuckDeviceItsGraceAndNoMore) {
  char dir_template[] = "/tmp/kelbo-speaker-XXXXXX";
  const char* made = mkdtemp(dir_template);
  ASSERT_NE(made, nullptr);
  const std::string dir = made, fifo = dir + "/sound", conf = dir + "/asound.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\n"
                      << "pcm.!default { type file slave.pcm \"null\" file \"" << fifo
                      << "\" format \"raw\" }\n";
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);

  bool closed = true;
  Clock::duration took{};
  int threads_left = -1;
  {
    AlsaSpeaker speaker;
    speaker.ToneOn(440);
    std::this_thread::sleep_for(milliseconds(100));  // the thread is in the open by now
    const auto start = Clock::now();
    closed = speaker.Close(milliseconds(200));
    took = Clock::now() - start;
    threads_left = ThreadsOfThisProcess();
    speaker.ToneOff();  // after the close: taken and dropped
  }
  EXPECT_FALSE(closed) << "the thread cannot have left the device's open";
  EXPECT_GE(took, milliseconds(190));
  EXPECT_LT(took, milliseconds(600));

  // A reader, however brief, lets the open return; the thread then closes the
  // device and ends, with the state it shares still there.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (ThreadsOfThisProcess() >= threads_left && Clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  close(reader);
  EXPECT_LT(ThreadsOfThisProcess(), threads_left) << "the speaker's thread did not end";
  unsetenv("ALSA_CONFIG_PATH");
  unlink(fifo.c_str());
  unlink(conf.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace kelbo
