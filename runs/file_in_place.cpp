#include "runs/file_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelbo {

namespace {

// Where the file goes: a link's target, so that the link stays a link.
std::string Target(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string target = real;
      std::free(real);
      return target;
    }
  }
  return path;
}

// A new file beside `path`, its name unused until now; -1 and errno on failure.
int OpenBeside(const std::string& path, std::string* temp) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// 0, or the errno of the first write that failed.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::string ProbeFileInPlace(const std::string& path) {
  const std::string target = Target(path);
  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // A device or a pipe is written as it is, never replaced.
    if (!S_ISREG(st.st_mode)) return ::access(target.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  std::string temp;
  const int fd = OpenBeside(target, &temp);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(temp.c_str());
  return {};
}

std::string WriteFileInPlace(const std::string& path, const std::string& text) {
  const std::string target = Target(path);
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int why = WriteAll(fd, text);
    if (::close(fd) != 0 && why == 0) why = errno;
    return why != 0 ? std::strerror(why) : std::string();
  }
  std::string temp;
  const int fd = OpenBeside(target, &temp);
  if (fd < 0) return std::strerror(errno);
  // A file written anew keeps the old one's permissions.
  int why = exists && ::fchmod(fd, st.st_mode & 07777) != 0 ? errno : 0;
  if (why == 0) why = WriteAll(fd, text);
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && ::rename(temp.c_str(), target.c_str()) != 0) why = errno;
  if (why != 0) {
    ::unlink(temp.c_str());
    return std::strerror(why);
  }
  return {};
}

}  // namespace kelbo
