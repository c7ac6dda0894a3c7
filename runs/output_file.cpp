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

// Where a chain of links that names no file yet ends: the name the shell's
// > would make. path itself when it is no link. False, with errno, for a
// loop or a link that cannot be read.
bool LinkEnd(const std::string& path, std::string& end) {
  end = path;
  for (int hops = 0;; ++hops) {
    struct stat ls {};
    // Nothing there (or no folder: making the file says so).
    if (lstat(end.c_str(), &ls) != 0) return errno == ENOENT;
    if (!S_ISLNK(ls.st_mode)) return true;
    if (hops == 40) return Fail(ELOOP);  // as the kernel counts
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(end.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (n == 0 || static_cast<std::size_t>(n) == to.size()) return Fail(n == 0 ? ENOENT : ENAMETOOLONG);
    to.resize(static_cast<std::size_t>(n));
    // A relative link is read from the folder it sits in.
    const std::size_t slash = end.rfind('/');
    end = to[0] == '/' || slash == std::string::npos ? to : end.substr(0, slash + 1) + to;
  }
}

}  // namespace

int FileCalls::Open(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int FileCalls::MakeTemporary(char* pattern) { return mkostemp(pattern, O_CLOEXEC); }
ssize_t FileCalls::Write(int fd, const void* data, std::size_t size) { return write(fd, data, size); }
int FileCalls::Sync(int fd) { return fsync(fd); }
int FileCalls::Close(int fd) { return close(fd); }
int FileCalls::Rename(const char* from, const char* to) { return rename(from, to); }

FileCalls& SystemFileCalls() {
  static FileCalls calls;
  return calls;
}

bool GoesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && SameFile(st, STDOUT_FILENO);
}

void RemoveTemporaryOutputFiles() {
  for (Slot& s : g_slots)
    if (s.ready.load(std::memory_order_acquire)) unlink(s.path);
}

OutputFile::~OutputFile() {
  if (!temp_.empty())
    Discard();
  else if (own_fd_)
    calls_->Close(fd_);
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
  } else if (!exists) {
    // A link to nothing yet: the file is made where it points, the same rule.
    if (!LinkEnd(path, target)) return false;
    if (target.back() == '/') return Fail(EISDIR);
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
    const int fd = calls_->Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    own_fd_ = true;
    return true;
  }
  // A file this process may not write stays so, even where the folder would
  // let a rename replace it. Root may write it, as with the shell's >: the
  // file is replaced and keeps its mode and its owner.
  if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".kelbo-tmp-XXXXXX";
  const int fd = calls_->MakeTemporary(temp.data());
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
    calls_->Close(fd);
    unlink(temp.c_str());
    return Fail(e);
  }
  fd_ = fd;
  own_fd_ = true;
  target_ = target;
  temp_ = temp;
  folder_ = folder;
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
    const ssize_t n = calls_->Write(fd_, data.data(), std::min(data.size(), most));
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
  if (calls_->Sync(fd_) != 0 || calls_->Close(fd_) != 0) {
    const int e = errno;
    fd_ = -1;
    Discard();
    return Fail(e);
  }
  fd_ = -1;
  if (calls_->Rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    Discard();
    return Fail(e);
  }
  ReleaseSlot(slot_);
  slot_ = -1;
  temp_.clear();
  own_fd_ = false;
  // The new name on the disk too. A folder this process may not read (a
  // drop box of mode 0733) cannot be opened to be synced, and a file system
  // without a folder's sync says EINVAL: both are as good as it gets.
  const int folder = calls_->Open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder < 0) return true;
  const bool synced = calls_->Sync(folder) == 0 || errno == EINVAL;
  const int e = errno;
  calls_->Close(folder);
  return synced || Fail(e);
}

void OutputFile::Discard() {
  if (temp_.empty()) return;
  if (fd_ >= 0) calls_->Close(fd_);
  fd_ = -1;
  own_fd_ = false;
  unlink(temp_.c_str());
  ReleaseSlot(slot_);
  slot_ = -1;
  temp_.clear();
}

}  // namespace kelbo
