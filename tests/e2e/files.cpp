/*
 * Gives tests a scratch folder that lasts as long as its object, whole-file reading and writing, a
 * PATH search and text helpers for comparing reports. A file that cannot be opened and a program
 * not found both come back as an empty string.
 */
#include "tests/e2e/files.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kelbo::e2e {

TempFolder::TempFolder(const std::string& name) {
  // mkdtemp fills in the six X's in place; if it fails, path_ stays empty and the destructor
  // removes nothing.
  std::string t = ::testing::TempDir() + "kelbo_" + name + "_XXXXXX";
  if (mkdtemp(t.data()) == nullptr) return;
  std::error_code ignored;
  // Resolves symbolic links; should that fail, the path as made is kept, so the folder is still
  // removed.
  path_ = std::filesystem::canonical(t, ignored).string();
  if (path_.empty()) path_ = t;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(path_, ignored))
    names.push_back(e.path().filename().string());
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  // The first match wins; an empty entry, as in "/bin::/usr/bin", means the current directory.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // "a\n\nb\n" gives "a", "" and "b": the final newline adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Figures(const std::string& report) {
  std::string out;
  for (const std::string& line : TextLines(report))
    if (line.rfind("Time: ", 0) != 0 && line.rfind("Joined from ", 0) != 0) out += line + "\n";
  return out;
}

}  // namespace kelbo::e2e
