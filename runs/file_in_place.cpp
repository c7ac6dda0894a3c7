#include "runs/file_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelbo {

namespace {

// A new file beside `path`, its name unused until now; -1 and errno on failure.
int OpenBeside(const std::string& path, std::string* temp) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    *temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string ProbeFileInPlace(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  std::string temp;
  const int fd = OpenBeside(path, &temp);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(temp.c_str());
  return {};
}

std::string WriteFileInPlace(const std::string& path, const std::string& text) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  std::string temp;
  const int fd = OpenBeside(path, &temp);
  if (fd < 0) return std::strerror(errno);
  std::size_t done = 0;
  int why = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && ::rename(temp.c_str(), path.c_str()) != 0) why = errno;
  if (why != 0) {
    ::unlink(temp.c_str());
    return std::strerror(why);
  }
  return {};
}

}  // namespace kelbo
