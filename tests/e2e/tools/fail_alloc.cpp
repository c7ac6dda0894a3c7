// An allocator put in front of the C library's (LD_PRELOAD) that fails every
// allocation from the Nth on, N from KELBO_FAIL_ALLOC_FROM (unset: none
// fails). At exit it writes to the file KELBO_ALLOC_REPORT, when set, the
// allocations counted and the count when the terminal's settings were first
// changed, so that a test knows where start-up touches the terminal.
#include <dlfcn.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

std::atomic<unsigned long> g_count{0};
std::atomic<unsigned long> g_first_tcsetattr{0};
unsigned long g_fail_from = 0;  // 0: never
using TcSetAttr = int (*)(int, int, const struct termios*);
TcSetAttr g_real_tcsetattr = nullptr;

bool Fails() {
  const unsigned long n = g_count.fetch_add(1) + 1;
  if (g_fail_from == 0 || n < g_fail_from) return false;
  errno = ENOMEM;
  return true;
}

[[gnu::constructor]] void Start() {
  if (const char* from = getenv("KELBO_FAIL_ALLOC_FROM")) g_fail_from = strtoul(from, nullptr, 10);
  g_real_tcsetattr = reinterpret_cast<TcSetAttr>(dlsym(RTLD_NEXT, "tcsetattr"));
}

[[gnu::destructor]] void Report() {
  const char* path = getenv("KELBO_ALLOC_REPORT");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  char line[96];
  const int n = snprintf(line, sizeof line, "%lu %lu\n", g_count.load(), g_first_tcsetattr.load());
  if (n > 0) [[maybe_unused]] ssize_t w = write(fd, line, static_cast<std::size_t>(n));
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Fails() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t n, std::size_t size) { return Fails() ? nullptr : __libc_calloc(n, size); }
void* realloc(void* p, std::size_t size) { return Fails() ? nullptr : __libc_realloc(p, size); }
void* memalign(std::size_t align, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) { return memalign(align, size); }
int posix_memalign(void** out, std::size_t align, std::size_t size) {
  void* p = memalign(align, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

int tcsetattr(int fd, int action, const struct termios* t) {
  unsigned long zero = 0;
  g_first_tcsetattr.compare_exchange_strong(zero, g_count.load());
  if (g_real_tcsetattr == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return g_real_tcsetattr(fd, action, t);
}

}  // extern "C"
