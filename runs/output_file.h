// A file a batch writes, so that a user's file is never lost or left half
// written. A regular file (or a name that does not exist yet) is written to
// a temporary file beside it, ".NAME.kelbo-tmp-XXXXXX" in the same folder,
// synced and renamed over it by Commit, the folder synced after; until then
// the old file stays as it was, and a failure, a batch that never starts or
// a second Ctrl-C removes the temporary file. A symbolic link is written
// through, as the shell's > does: the file it names is replaced or made
// (in a folder that must exist) and the link stays; a hard link's other
// names keep the old file, as after any rename. Anything else (standard
// output as "-", a FIFO, a device, a file this process already has open as
// 0, 1 or 2) is written as it goes; standard output or error by another
// name (/dev/stdout, the file standard output was sent to) through its own
// descriptor. What goes where standard output goes (GoesToStandardOutput)
// is the file the user asked for: the batch's report then goes to standard
// error, never into it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelbo {

// The system calls through which a file is written and put in place, so
// that a test can watch their order or make one fail.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  // mkostemp: the X's of pattern replaced, the file made and opened.
  virtual int MakeTemporary(char* pattern);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
};
// The real ones.
FileCalls& SystemFileCalls();

// Whether path names where standard output goes: "-", or the same file as
// descriptor 1 (the file it was sent to, /dev/stdout, a link to either).
bool GoesToStandardOutput(const std::string& path);

class OutputFile {
 public:
  // Asked while a write waits for a slow reader: true gives the write up.
  using GiveUp = std::function<bool()>;

  explicit OutputFile(FileCalls& calls = SystemFileCalls()) : calls_(&calls) {}
  ~OutputFile();  // Discard, unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` ("-": standard output). False, with errno, when it cannot
  // be written; nothing is left behind then.
  bool Open(const std::string& path);
  // Writes all of data with write(2). A piece of at most PIPE_BUF bytes
  // reaches a pipe whole or not at all. While the reader is slow the write
  // waits in steps of a tenth of a second and asks give_up between them;
  // once it says yes a write that cannot go at once is dropped, and Write
  // returns false with errno ECANCELED. Other failures: false with errno.
  bool Write(std::string_view data, const GiveUp& give_up = {});
  // The end of the writing: the temporary file synced, renamed over the
  // target (keeping the old file's mode, or the umask's for a new one), and
  // its folder synced, so that a crash leaves the old file or the whole new
  // one under the name; a stream is left open. False, with errno, when that
  // fails: before the rename the old file stays; a folder that cannot be
  // synced leaves the new file in place, not yet sure to be on the disk.
  bool Commit();
  // Drops what was written to a temporary file; the target is untouched.
  void Discard();

  // The descriptor written to, or -1.
  int fd() const { return fd_; }
  // True while the writes go to a temporary file beside the target.
  bool beside_target() const { return !temp_.empty(); }
  // The temporary file's name, or empty.
  const std::string& temp_path() const { return temp_; }

 private:
  FileCalls* calls_;
  int fd_ = -1;
  bool own_fd_ = false;
  std::string target_, temp_, folder_;
  int slot_ = -1;  // where the signal handlers find temp_
};

// Removes every temporary file still open; async-signal-safe, for a
// handler that ends the process at once.
void RemoveTemporaryOutputFiles();

}  // namespace kelbo
