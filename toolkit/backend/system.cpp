/*
 * Opens the terminal and the speaker into one SystemPlatform, which owns them along with the clock
 * and the random generator and lends them out as plain pointers. Opening does not seed the
 * generator; that takes a separate call to Seed or SeedFromClock. The terminal check stands apart
 * and leaves no terminfo entry loaded.
 */
#include "toolkit/backend/system.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "toolkit/backend/clock_us.h"
#include "toolkit/backend/speaker_alsa.h"
#include "toolkit/backend/terminal.h"
#include "toolkit/core/number_text.h"

// Last: term.h turns many short names into macros.
#include <curses.h>
#include <term.h>

namespace kelbo {

namespace {

std::uint64_t ClockNs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// k must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::int64_t SystemClock::NowUs() { return MonotonicUs(); }

TimeOfDay SystemClock::LocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const time_t secs = ts.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  // The last field is hundredths of a second, 0 to 99: 987,654,321 ns gives 98.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

void SystemRandom::SeedFromClock() {
  // A seed of 0 counts as given, since the optional is tested and not the number.
  if (const std::optional<std::uint64_t> fixed = ParseSeed(std::getenv("KELBO_SEED"))) {
    Seed(*fixed);
    return;
  }
  const std::uint64_t wall = ClockNs(CLOCK_REALTIME);
  const std::uint64_t mono = ClockNs(CLOCK_MONOTONIC);
  // The rotation and the shift move the fast-changing low bits apart, so they do not simply cancel
  // in the xor.
  Seed(wall ^ Rotl(mono, 21) ^ (static_cast<std::uint64_t>(getpid()) << 40));
}

std::optional<std::uint64_t> ParseSeed(const char* text) {
  if (text == nullptr) return std::nullopt;
  // Blanks around the number are let be: a variable set by hand often has them.
  std::string_view t = text;
  const std::size_t from = t.find_first_not_of(" \t");
  if (from == std::string_view::npos) return std::nullopt;
  // For " 42 " from is 1 and the last non-blank is at 2, so the length is 2 + 1 - 1 = 2.
  t = t.substr(from, t.find_last_not_of(" \t") + 1 - from);
  return WholeNumber(t);
}

std::string InteractiveTerminalProblem() {
  if (isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
  if (isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  if (std::strcmp(type, "dumb") == 0) return "TERM is dumb";
  int err = 0;
  // With err passed, setupterm returns on failure instead of printing a message and exiting.
  if (setupterm(type, STDOUT_FILENO, &err) != OK) {
    return std::string("terminal type '") + type + "' is unknown";
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  // cup points into the entry freed here, so it is tested before.
  del_curterm(cur_term);
  if (!addressable) return std::string("terminal type '") + type + "' cannot place the cursor";
  return {};
}

// Defined here, where the types behind the unique_ptr members are complete.
SystemPlatform::SystemPlatform() = default;
SystemPlatform::~SystemPlatform() = default;

Platform SystemPlatform::platform() {
  return Platform{terminal.get(), speaker.get(), &clock, &random};
}

bool SystemPlatform::Close() {
  // The terminal goes first, so the user has it back before any wait for the sound thread.
  if (terminal) terminal->Shutdown();
  return speaker == nullptr || speaker->Close();
}

std::unique_ptr<SystemPlatform> OpenSystemPlatform(std::string* error) {
  auto system = std::make_unique<SystemPlatform>();
  CursesTerminal::Options options;
  options.release_entry = false;  // the program ends after the close-down
  system->terminal = CursesTerminal::Open(options, error);
  if (!system->terminal) return nullptr;
  // A throw from here on unwinds through the terminal's destructor, which
  // restores it before anyone reports the failure.
  system->speaker = std::make_unique<AlsaSpeaker>();
  return system;
}

}  // namespace kelbo
