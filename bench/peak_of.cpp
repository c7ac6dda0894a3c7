// kelbo_peak_of OUT PROGRAM [ARG...]: starts PROGRAM with the ARGs (its
// standard files this one's), waits for it, and writes into OUT its wait
// status, its peak resident memory in KiB and its seconds from start to exit.
//
// Why a process of its own between a benchmark and the program: a process
// keeps the peak of every image it has had across exec, and a child started
// from the benchmark starts as the benchmark's own image, by then many
// megabytes. This one is started afresh and stays small, below what it
// measures.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kelbo_peak_of OUT PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::fprintf(stderr, "kelbo_peak_of: cannot start %s\n", argv[2]);
    return 127;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds =
      static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 127;
  const bool written = std::fprintf(out, "%d %ld %.9f\n", status, usage.ru_maxrss, seconds) > 0;
  return std::fclose(out) == 0 && written ? 0 : 127;
}
