// The speaker without a sound device: silent, quiet and quick about it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "toolkit/backend/speaker_alsa.h"

namespace kelbo {
namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace
}  // namespace kelbo
