// The system clock, the random generator and its seed, and the check that the
// program has a terminal to run in.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/backend/system.h"

namespace kelbo {
namespace {

TEST(BackendRandom, BelowStaysInRangeAndIsEven) {
  SystemRandom random;
  random.Seed(7);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_EQ(random.Below(1), 0u);
  for (std::uint32_t n : {2u, 3u, 49u, 1000u, 0x8000'0001u, 0xFFFF'FFFFu}) {
    for (int i = 0; i < 1000; ++i) ASSERT_LT(random.Below(n), n) << n;
  }
  // Chi-square over the 49 numbers of a drawing (48 degrees of freedom: the
  // 0.1 % point is about 84).
  std::array<int, 49> counts{};
  constexpr int kDraws = 49 * 2000;
  for (int i = 0; i < kDraws; ++i) ++counts[random.Below(49)];
  double chi2 = 0;
  for (int c : counts) chi2 += (c - 2000.0) * (c - 2000.0) / 2000.0;
  EXPECT_LT(chi2, 84.0);
}

// With n = 3 x 2^30 a plain remainder of 32 random bits gives the lowest
// third half of the time; an unbiased draw gives it a third of the time.
TEST(BackendRandom, NoRemainderBiasForLargeRanges) {
  SystemRandom random;
  random.Seed(11);
  constexpr std::uint32_t n = 3u << 30;
  int low = 0;
  constexpr int kDraws = 30000;
  for (int i = 0; i < kDraws; ++i) low += random.Below(n) < (1u << 30) ? 1 : 0;
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3.0, 0.02);
}

std::vector<std::uint32_t> FirstDraws(SystemRandom& random) {
  std::vector<std::uint32_t> v;
  for (int i = 0; i < 8; ++i) v.push_back(random.Below(1'000'000));
  return v;
}

TEST(BackendRandom, SeedFromTheEnvironmentReplaysARun) {
  SystemRandom fixed;
  fixed.Seed(12345);
  const std::vector<std::uint32_t> want = FirstDraws(fixed);

  setenv("KELBO_SEED", "12345", 1);
  SystemRandom a, b;
  a.SeedFromClock();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  b.SeedFromClock();
  EXPECT_EQ(FirstDraws(a), want);
  EXPECT_EQ(FirstDraws(b), want);

  // Not a number: the clock seeds it, so two runs differ.
  setenv("KELBO_SEED", "12345x", 1);
  SystemRandom c, d;
  c.SeedFromClock();
  d.SeedFromClock();
  EXPECT_NE(FirstDraws(c), want);
  EXPECT_NE(FirstDraws(c), FirstDraws(d));
  unsetenv("KELBO_SEED");
}

// The seed a run can be replayed from: the fixed one, or the one drawn from
// the clock, which seeds a second source to the same numbers.
TEST(BackendRandom, KnowsItsSeedEitherWay) {
  SystemRandom unseeded;
  EXPECT_EQ(unseeded.SeedUsed(), std::nullopt);

  setenv("KELBO_SEED", "98765", 1);
  SystemRandom fixed;
  fixed.SeedFromClock();
  EXPECT_EQ(fixed.SeedUsed(), std::optional<std::uint64_t>{98765});

  unsetenv("KELBO_SEED");
  SystemRandom clocked, replay;
  clocked.SeedFromClock();
  ASSERT_TRUE(clocked.SeedUsed().has_value());
  replay.Seed(*clocked.SeedUsed());
  EXPECT_EQ(FirstDraws(replay), FirstDraws(clocked));
}

TEST(BackendRandom, SeedTextMustBeAWholeNumber) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  for (const Case& c : {Case{"0", 0}, Case{"42", 42}, Case{" 7\t", 7},
                        Case{"18446744073709551615", UINT64_MAX},
                        Case{"18446744073709551616", std::nullopt}, Case{"", std::nullopt},
                        Case{"   ", std::nullopt}, Case{"-1", std::nullopt}, Case{"+1", std::nullopt},
                        Case{"12a", std::nullopt}, Case{"0x10", std::nullopt},
                        Case{"1 2", std::nullopt}, Case{nullptr, std::nullopt}}) {
    EXPECT_EQ(ParseSeed(c.text), c.want) << (c.text ? c.text : "(null)");
  }
}

TEST(BackendClock, MonotonicMicrosecondsAndLocalTime) {
  SystemClock clock;
  const std::int64_t a = clock.NowUs();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t b = clock.NowUs();
  EXPECT_GE(b - a, 20'000);
  EXPECT_LT(b - a, 20'000'000) << "microseconds, not nanoseconds";

  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const TimeOfDay t = clock.LocalTime();
    if (t.minutes != local.tm_min) continue;  // a minute turned over in between
    EXPECT_EQ(t.hours, local.tm_hour);
    EXPECT_GE(t.seconds, 0);
    EXPECT_LE(t.seconds, 60);
    EXPECT_GE(t.hundredths, 0);
    EXPECT_LE(t.hundredths, 99);
    return;
  }
  ADD_FAILURE() << "the local time never matched";
}

// Runs the check with standard input and output moved onto a pseudo-terminal
// (or a pipe) and TERM set, and puts everything back.
std::string ProblemWith(bool tty_in, bool tty_out, const char* term) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const int saved_in = dup(0), saved_out = dup(1);
  const char* old_term = std::getenv("TERM");
  const std::string saved_term = old_term ? old_term : "";
  std::fflush(stdout);
  dup2(tty_in ? slave : pipe_fds[0], 0);
  dup2(tty_out ? slave : pipe_fds[1], 1);
  if (term) {
    setenv("TERM", term, 1);
  } else {
    unsetenv("TERM");
  }
  const std::string problem = InteractiveTerminalProblem();
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  if (old_term) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  for (int fd : {saved_in, saved_out, master, slave, pipe_fds[0], pipe_fds[1]}) close(fd);
  return problem;
}

TEST(BackendTerminalCheck, NeedsATerminalBothWaysAndAKnownType) {
  struct Case {
    bool tty_in, tty_out;
    const char* term;
    std::string want;  // empty: fine
  };
  for (const Case& c : {Case{true, true, "xterm-256color", ""}, Case{true, true, "vt100", ""},
                        Case{true, true, "linux", ""},
                        Case{false, true, "xterm", "standard input is not a terminal"},
                        Case{true, false, "xterm", "standard output is not a terminal"},
                        Case{true, true, nullptr, "TERM is not set"},
                        Case{true, true, "", "TERM is not set"},
                        Case{true, true, "dumb", "TERM is dumb"},
                        Case{true, true, "no-such-terminal-type",
                             "terminal type 'no-such-terminal-type' is unknown"}}) {
    EXPECT_EQ(ProblemWith(c.tty_in, c.tty_out, c.term), c.want)
        << c.tty_in << c.tty_out << " " << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace kelbo
