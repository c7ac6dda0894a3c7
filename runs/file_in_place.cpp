#include "runs/file_in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runs/output_file.h"

namespace kelbo {

std::string ProbeFileInPlace(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // A pipe is not opened to be probed: that would wait for its reader.
    if (!S_ISREG(st.st_mode)) return ::access(path.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  OutputFile file;
  if (!file.Open(path)) return std::strerror(errno);
  file.Discard();
  return {};
}

std::string WriteFileInPlace(const std::string& path, const std::string& text) {
  OutputFile file;
  if (!file.Open(path) || !file.Write(text) || !file.Commit()) return std::strerror(errno);
  return {};
}

}  // namespace kelbo
