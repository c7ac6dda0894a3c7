// The terminal's input reader: one ppoll over its input, the signal self-pipe and, while output waits, its output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelbo::backend {

struct Woken {
  bool input = false;    // bytes to read
  bool output = false;   // room to write
  bool hangup = false;   // the terminal is gone (or the wait failed for good)
  bool timed_out = false;
};

// Waits until the deadline (monotonic microseconds; negative: none) for
// input (when `input`), room for output (when `output`), a hangup or a
// signal (whose byte on the self-pipe it drains). A signal alone returns
// with nothing set, for the caller to look at its flags.
Woken WaitOnTerminal(int in_fd, bool input, int out_fd, bool output, std::int64_t deadline_us);

// Reads what is there (the descriptor is non-blocking or known readable).
// 0 with *gone for end of input or a read error; 0 alone for nothing yet.
std::size_t ReadTerminal(int fd, std::uint8_t* buf, std::size_t cap, bool* gone);

}  // namespace kelbo::backend
