// The system's clocks in microseconds, for the backend's own timing.
#pragma once

#include <time.h>

#include <cstdint>

namespace kelbo {

inline std::int64_t ClockUs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Monotonic, to the microsecond.
inline std::int64_t MonotonicUs() { return ClockUs(CLOCK_MONOTONIC); }

}  // namespace kelbo
