// Allocations failing at every step of start-up and close-down, through an
// allocator put in front of the C library's: the terminal is restored
// whatever fails, and the failure is named on the normal screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

#ifdef KELBO_FAIL_ALLOC

struct Counts {
  unsigned long allocations = 0;  // in the whole run
  unsigned long at_terminal = 0;  // when the terminal's settings first changed
};

struct AllocRun {
  ExitStatus status;
  std::string problems;  // what is not restored
  std::string output;
  Counts counts;
};

std::string ReportPath() {
  return "/tmp/kelbo-alloc-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// kelbo r n with every allocation from the nth on failing (0: none), driven
// by Esc: past the banner, then out of the main loop.
AllocRun RunFailingFrom(unsigned long n) {
  const std::string report = ReportPath();
  std::remove(report.c_str());
  Options o = Kelbo({"r", "n"});
  o.env.emplace_back("ESCDELAY", "5");
  o.env.emplace_back("LD_PRELOAD", KELBO_FAIL_ALLOC);
  o.env.emplace_back("KELBO_ALLOC_REPORT", report);
  if (n != 0) o.env.emplace_back("KELBO_FAIL_ALLOC_FROM", std::to_string(n));
  AllocRun r;
  {
    PtySession s(o);
    for (int i = 0; i < 40; ++i) {
      r.status = s.WaitExit(i == 0 ? 400ms : 60ms);
      if (!r.status.timed_out) break;
      // Only once the program is in full-screen mode does Esc go to it.
      if (s.AltScreen()) s.Send(keys::kEsc);
    }
    if (r.status.timed_out) {
      s.Kill(SIGKILL);
      s.WaitExit(2s);
    }
    r.problems = s.RestoreProblems();
    r.output = s.Output();
  }
  std::ifstream in(report);
  in >> r.counts.allocations >> r.counts.at_terminal;
  std::remove(report.c_str());
  return r;
}

// The end of a run with allocations failing from n: restored, one way or
// another, the failure named on the normal screen with exit code 1. Only
// before the terminal is touched may the terminal library's own start-up
// crash.
void ExpectRestored(unsigned long n, const AllocRun& r, unsigned long at_terminal) {
  SCOPED_TRACE("failing from allocation " + std::to_string(n));
  EXPECT_FALSE(r.status.timed_out) << "never ended";
  EXPECT_EQ(r.problems, "") << r.status.Describe();
  if (r.status.signaled) {
    EXPECT_LT(n, at_terminal) << r.status.Describe();
    return;
  }
  EXPECT_TRUE(r.status.code == 0 || r.status.code == 1) << r.status.Describe();
  if (r.status.code != 1) return;
  const std::size_t left = r.output.rfind("\x1b[?1049l");
  const std::size_t named = r.output.find("kelbo: ", left == std::string::npos ? 0 : left);
  EXPECT_NE(named, std::string::npos) << "the failure named after the full screen";
  EXPECT_EQ(r.output.find("KELBO played"), std::string::npos) << "no summary after a failure";
}

// A run with nothing failing: how many allocations it makes, and when the
// terminal is first touched.
Counts Baseline() {
  const AllocRun base = RunFailingFrom(0);
  EXPECT_TRUE(base.status.ExitedWith(0)) << base.status.Describe();
  EXPECT_EQ(base.problems, "");
  EXPECT_GT(base.counts.at_terminal, 0u);
  EXPECT_GE(base.counts.allocations, base.counts.at_terminal);
  return base.counts;
}

// From a little before the terminal's settings first change to the end of
// the run, every allocation in turn: opening the terminal, entering its
// modes, the first frames, the main loop and the close-down.
TEST(AllocationFailure, FromTheTerminalsStartToTheEndTheTerminalIsRestored) {
  const Counts base = Baseline();
  if (HasFailure()) return;
  const unsigned long first = base.at_terminal > 20 ? base.at_terminal - 20 : 1;
  for (unsigned long n = first; n <= base.allocations + 5; ++n)
    ExpectRestored(n, RunFailingFrom(n), base.at_terminal);
}

// Before it, where only the C library, the locale and the terminal
// library's own start-up run: a stride through them.
TEST(AllocationFailure, BeforeTheTerminalNothingIsLeftChanged) {
  const Counts base = Baseline();
  if (HasFailure()) return;
  const unsigned long stride = std::max<unsigned long>(1, base.at_terminal / 40);
  for (unsigned long n = 1; n + 20 < base.at_terminal; n += stride)
    ExpectRestored(n, RunFailingFrom(n), base.at_terminal);
}

#else

TEST(AllocationFailure, NeedsTheCLibrarysAllocator) {
  GTEST_SKIP() << "the sanitizers replace the allocator that the failing one stands before";
}

#endif

}  // namespace
}  // namespace kelbo::e2e
