// The terminal's waits and raw reads.
#include "toolkit/backend/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "toolkit/backend/clock_us.h"
#include "toolkit/backend/terminal_signals.h"

namespace kelbo::backend {

// A single ppoll does the waiting: WaitOnTerminal turns its outcome into flags, and ReadTerminal
// then takes the bytes with one read. A signal shows up as a byte on the self-pipe, which is
// drained here while its flag stays raised for the caller. The deadline is a point in time, so
// waiting again after a bare wakeup does not stretch the total.
Woken WaitOnTerminal(int in_fd, bool input, int out_fd, bool output, std::int64_t deadline_us) {
  Woken w;
  // Input is always watched for a hangup, even while it is left unread.
  pollfd fds[3] = {{in_fd, static_cast<short>(input ? POLLIN : 0), 0},
                   {WakeFd(), POLLIN, 0},
                   {out_fd, POLLOUT, 0}};
  nfds_t count = 2;
  if (output) {
    if (out_fd == in_fd) {
      fds[0].events = static_cast<short>(fds[0].events | POLLOUT);
    } else {
      count = 3;
    }
  }
  if (fds[1].fd < 0) fds[1].events = 0;
  timespec ts{};
  timespec* limit = nullptr;
  if (deadline_us >= 0) {
    // A deadline already past gives a zero timeout, so ppoll still reports what is ready. With
    // 2'500'000 us left, ts becomes 2 s and 500'000'000 ns.
    const std::int64_t left = std::max<std::int64_t>(0, deadline_us - MonotonicUs());
    ts.tv_sec = static_cast<time_t>(left / 1'000'000);
    ts.tv_nsec = static_cast<long>(left % 1'000'000 * 1000);
    limit = &ts;
  }
  const int ready = ppoll(fds, count, limit, nullptr);
  if (ready < 0) {
    if (errno != EINTR && errno != EAGAIN) w.hangup = true;
    return w;
  }
  if (ready == 0) {
    w.timed_out = true;
    return w;
  }
  if ((fds[1].revents & POLLIN) != 0) DrainWake();
  w.input = input && (fds[0].revents & POLLIN) != 0;
  w.output = output && ((fds[0].revents | (count == 3 ? fds[2].revents : 0)) & POLLOUT) != 0;
  const short bad = POLLHUP | POLLERR | POLLNVAL;
  // Input that came before the hangup goes first: while bytes are reported the hangup is held
  // back, and a later wait reports it.
  if ((fds[0].revents & bad) != 0 && !w.input) w.hangup = true;
  if (count == 3 && (fds[2].revents & bad) != 0) w.hangup = true;
  return w;
}

std::size_t ReadTerminal(int fd, std::uint8_t* buf, std::size_t cap, bool* gone) {
  *gone = false;
  if (cap == 0) return 0;
  const ssize_t n = read(fd, buf, cap);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) *gone = true;
  return 0;
}

}  // namespace kelbo::backend
