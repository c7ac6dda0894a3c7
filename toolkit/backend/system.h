// The real platform: the curses terminal, the ALSA speaker, the system clock
// and a seeded random generator, opened together for main().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/platform.h"
#include "toolkit/core/random_generator.h"

namespace kelbo {

class CursesTerminal;
class AlsaSpeaker;

class SystemClock : public Clock {
 public:
  std::int64_t NowUs() override;
  TimeOfDay LocalTime() override;
};

// xoshiro256** seeded through splitmix64.
class SystemRandom : public RandomSource {
 public:
  std::uint32_t Below(std::uint32_t n) override { return gen_.Below(n); }
  std::uint64_t Next64() override { return gen_.Next64(); }
  // Seeds from the clock, or from KELBO_SEED when that holds a number.
  void SeedFromClock() override;
  void Seed(std::uint64_t seed) {
    gen_.Seed(seed);
    seed_ = seed;
  }
  std::optional<std::uint64_t> SeedUsed() const override { return seed_; }
  Xoshiro256* Generator() override { return &gen_; }

 private:
  Xoshiro256 gen_;
  std::optional<std::uint64_t> seed_;
};

// A decimal number 0 .. 2^64-1, all of the text but blanks (spaces, tabs)
// around it; nothing otherwise.
std::optional<std::uint64_t> ParseSeed(const char* text);

// Why the program cannot run full-screen here ("standard input is not a
// terminal", "TERM is not set", ...), or empty when it can.
std::string InteractiveTerminalProblem();

struct SystemPlatform {
  SystemPlatform();
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  std::unique_ptr<CursesTerminal> terminal;
  std::unique_ptr<AlsaSpeaker> speaker;
  SystemClock clock;
  SystemRandom random;

  Platform platform();

  // Restores the terminal and gives the speaker's thread its grace to let go
  // of the sound device. False when that thread is still inside the sound
  // library: the process must then end through _exit, without the static
  // destructors the thread may still be using.
  bool Close();
};

// Puts the terminal into full-screen mode and readies the speaker; on failure
// returns nothing and sets *error.
std::unique_ptr<SystemPlatform> OpenSystemPlatform(std::string* error);

}  // namespace kelbo
