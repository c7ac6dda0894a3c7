// A file a batch writes, so that a user's file is never lost or left half
// written. A regular file (or a name that does not exist yet) is written to
// a temporary file beside it, ".NAME.kelbo-tmp-XXXXXX" in the same folder,
// and renamed over it by Commit; until then the old file stays as it was,
// and a failure, a batch that never starts or a second Ctrl-C removes the
// temporary file. Anything else (standard output as "-", a FIFO, a device,
// a file this process already has open as 0, 1 or 2) is written as it goes;
// standard output or error by another name (/dev/stdout) through its own
// descriptor, so that what else is written there follows the rows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kelbo {

class OutputFile {
 public:
  // Asked while a write waits for a slow reader: true gives the write up.
  using GiveUp = std::function<bool()>;

  OutputFile() = default;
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
  // The end of the writing: the temporary file renamed over the target
  // (keeping the old file's mode, or the umask's for a new one); a stream
  // is left open. False, with errno, when that fails (the old file stays).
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
  int fd_ = -1;
  bool own_fd_ = false;
  std::string target_, temp_;
  int slot_ = -1;  // where the signal handlers find temp_
};

// Removes every temporary file still open; async-signal-safe, for a
// handler that ends the process at once.
void RemoveTemporaryOutputFiles();

}  // namespace kelbo
