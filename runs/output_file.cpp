#include "runs/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelbo {

namespace {

// The temporary files open now, where a signal handler can reach them
// without taking a lock or allocating. A file beyond the slots is still
// removed on every ordinary road; only a second Ctrl-C would leave it.
struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr int kSlots = 4;
Slot g_slots[kSlots];

int ClaimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool free = false;
    if (!g_slots[i].claimed.compare_exchange_strong(free, true)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].ready.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot < 0) return;
  g_slots[slot].ready.store(false, std::memory_order_release);
  g_slots[slot].claimed.store(false);
}

bool SameFile(const struct stat& a, int fd) {
  struct stat b {};
  return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool Fail(int error) {
  errno = error;
  return false;
}

}  // namespace

void RemoveTemporaryOutputFiles() {
  for (Slot& s : g_slots)
    if (s.ready.load(std::memory_order_acquire)) unlink(s.path);
}

OutputFile::~OutputFile() {
  if (!temp_.empty())
    Discard();
  else if (own_fd_)
    close(fd_);
}

bool OutputFile::Open(const std::string& path) {
  if (fd_ >= 0) return Fail(EBUSY);
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (path.empty() || path.back() == '/') return Fail(EISDIR);
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return false;
  std::string target = path;
  if (exists && S_ISREG(st.st_mode)) {
    // Through a link the file it names is replaced, and the link stays.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
  }
  // What is not a plain file of its own is written as it goes: a FIFO or a
  // device, a file reached through /proc or /dev, and one of this process's
  // own standard streams (--csv out >out), which a rename would cut off.
  const bool regular = !exists || (S_ISREG(st.st_mode) && target.rfind("/proc/", 0) != 0 &&
                                   target.rfind("/dev/", 0) != 0 && !SameFile(st, STDIN_FILENO) &&
                                   !SameFile(st, STDOUT_FILENO) && !SameFile(st, STDERR_FILENO));
  if (!regular) {
    // Standard output or error by another name: written through that very
    // descriptor, so that what else goes there follows instead of
    // overwriting it from offset 0.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
      if (exists && SameFile(st, fd)) {
        fd_ = fd;
        return true;
      }
    // As fopen(path, "w") does; a FIFO waits here for its reader (a signal
    // ends the wait with EINTR).
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    own_fd_ = true;
    return true;
  }
  // A file this process may not write stays so, even where the folder would
  // let a rename replace it.
  if (exists && access(path.c_str(), W_OK) != 0) return false;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".kelbo-tmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    // Root writing over another user's file keeps it theirs. Anyone else
    // cannot, and the new file is the writer's, as after any rewrite.
    const bool owned = (st.st_uid == geteuid() && st.st_gid == getegid()) ||
                       fchown(fd, st.st_uid, st.st_gid) == 0;
    static_cast<void>(owned);
  } else {
    // What fopen(path, "w") would have made. No job runs yet, so the
    // umask's round trip races with nothing.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) {
    const int e = errno;
    close(fd);
    unlink(temp.c_str());
    return Fail(e);
  }
  fd_ = fd;
  own_fd_ = true;
  target_ = target;
  temp_ = temp;
  slot_ = ClaimSlot(temp_);
  return true;
}

bool OutputFile::Write(std::string_view data, const GiveUp& give_up) {
  if (fd_ < 0) return Fail(EBADF);
  // Into a pipe or a terminal no write is larger than PIPE_BUF, so that once
  // poll has seen room none blocks and each reaches the reader whole.
  const std::size_t most = temp_.empty() ? PIPE_BUF : data.size();
  while (!data.empty()) {
    const bool stopping = give_up && give_up();
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, stopping ? 0 : 100);
    if (ready < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (ready <= 0) {
      if (stopping) return Fail(ECANCELED);
      continue;
    }
    // POLLERR or POLLHUP: the write itself says what went wrong (EPIPE).
    const ssize_t n = write(fd_, data.data(), std::min(data.size(), most));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::Commit() {
  if (temp_.empty()) return true;
  // On the disk before the name moves: a crash then leaves the old file or
  // the whole new one. fsync cannot fail on a plain file for want of support.
  if (fsync(fd_) != 0 || close(fd_) != 0) {
    const int e = errno;
    fd_ = -1;
    Discard();
    return Fail(e);
  }
  fd_ = -1;
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Discard();
    return Fail(e);
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  temp_.clear();
  own_fd_ = false;
  return true;
}

void OutputFile::Discard() {
  if (temp_.empty()) return;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  own_fd_ = false;
  unlink(temp_.c_str());
  ReleaseSlot(slot_);
  slot_ = -1;
  temp_.clear();
}

}  // namespace kelbo
