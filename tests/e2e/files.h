// Files and folders of the tests that run the program on files: a folder of
// a test's own, reading and writing whole files, programs on PATH, and the
// report without the lines that depend on how it was made.
#pragma once

#include <string>
#include <vector>

namespace kelbo::e2e {

// A new folder under the test's temporary folder, by its real path (sshd and
// rsync are handed absolute paths), removed with what is in it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name = "files");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Its files, hidden ones too, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

bool Exists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// The program on PATH, or empty.
std::string Which(const std::string& name);
// The text's lines, without their newlines.
std::vector<std::string> TextLines(const std::string& text);
// A report without its Time: and Joined from lines.
std::string Figures(const std::string& report);

}  // namespace kelbo::e2e
