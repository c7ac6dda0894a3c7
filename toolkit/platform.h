// The platform seam: everything the program needs from the machine. The program
// uses ncursesw, ALSA and the system clock; tests use fakes (tests/support).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/core/random_generator.h"

namespace kelbo {

struct ScreenModel;

// What a read of the terminal brought besides bytes.
enum class InputEnd : std::uint8_t {
  kNone,       // still open
  kHangup,     // terminal closed, end of input or a read error
  kInterrupt,  // SIGINT from outside
  kTerminate,  // SIGTERM
  kHangupSig,  // SIGHUP
};

struct ReadResult {
  std::size_t count = 0;          // bytes placed into the buffer
  InputEnd end = InputEnd::kNone;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the model: everything that differs from what the terminal shows
  // goes out. The toolkit keeps to its frame cap before it calls; force says
  // that a wait for a key follows.
  virtual void Present(const ScreenModel& model, bool force) = 0;
  // Waits up to timeout_us (negative: no limit) for input and reads what is
  // there. Returns at once when bytes are already waiting.
  virtual ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) = 0;
  // Whether the terminal is too small for the screen and shows a notice
  // instead, as last seen by Present or Read.
  virtual bool TooSmall() const { return false; }
  // Ctrl-Z: hand the terminal back, stop, and repaint whole when resumed.
  virtual void Suspend() {}
  // Leaves full-screen mode and restores the terminal. Safe to call twice.
  virtual void Shutdown() {}
  // Shutdown for a way out the program takes itself, then `farewell` on the
  // normal screen; output held up (XOFF, a held console) holds neither for
  // longer than about a second in all, and what has not gone by then is
  // dropped. By default Shutdown, then the farewell on standard output.
  virtual void Leave(std::string_view farewell);
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void ToneOn(unsigned hz) = 0;
  virtual void ToneOff() = 0;
};

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic microseconds.
  virtual std::int64_t NowUs() = 0;
  // Local wall-clock time.
  virtual TimeOfDay LocalTime() = 0;
};

class RandomSource : public NumberSource {
 public:
  // Seeds from the clock (or a fixed seed the source was configured with).
  virtual void SeedFromClock() = 0;
  // The seed of the current sequence, so that a run can be replayed; nothing
  // when the source has none.
  virtual std::optional<std::uint64_t> SeedUsed() const { return std::nullopt; }
};

struct Platform {
  Terminal* terminal = nullptr;
  Speaker* speaker = nullptr;
  Clock* clock = nullptr;
  RandomSource* random = nullptr;
};

}  // namespace kelbo
