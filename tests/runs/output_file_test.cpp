// The file a batch writes: a regular file replaced whole or not at all, put
// on the disk before and after its rename, a link written through, and what
// is not a file (a FIFO, a device) written as it goes, a write to a reader
// that sleeps given up on a stop without a cut piece.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runs/output_file.h"
#include "runs/signals.h"

namespace kelbo {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "kelbo_output_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& name : Names()) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The folder's files, hidden ones too.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
      closedir(d);
    }
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // A FIFO in the folder with its reader open (not reading): its fd.
  int FifoWithReader(const std::string& name) const {
    const std::string fifo = Path(name);
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    return open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string dir_;
};

TEST_F(OutputFileTest, ARegularFileIsReplacedOnlyAtCommitKeepingItsMode) {
  const std::string target = Path("runs.csv");
  Put(target, "OLD\n", 0640);
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(target)) << std::strerror(errno);
    EXPECT_TRUE(out.beside_target());
    // Beside it, in the same folder, and named for what it is.
    EXPECT_EQ(out.temp_path().rfind(Path(".runs.csv.kelbo-tmp-"), 0), 0u) << out.temp_path();
    ASSERT_TRUE(out.Write("NEW\n"));
    EXPECT_EQ(Read(target), "OLD\n");
    EXPECT_EQ(Names().size(), 2u);
    ASSERT_TRUE(out.Commit()) << std::strerror(errno);
  }
  EXPECT_EQ(Read(target), "NEW\n");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"runs.csv"});
}

TEST_F(OutputFileTest, WithoutACommitTheOldFileStaysAndNoTemporaryOne) {
  const std::string target = Path("runs.csv");
  Put(target, "OLD\n", 0600);
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(target));
    ASSERT_TRUE(out.Write("half a"));
  }
  EXPECT_EQ(Read(target), "OLD\n");
  EXPECT_EQ(Names(), std::set<std::string>{"runs.csv"});
  OutputFile out;
  ASSERT_TRUE(out.Open(target));
  out.Discard();
  EXPECT_EQ(Names(), std::set<std::string>{"runs.csv"});
}

TEST_F(OutputFileTest, ANewFileGetsTheModeTheUmaskGives) {
  const mode_t before = umask(027);
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("new.csv")));
    ASSERT_TRUE(out.Write("x\n"));
    ASSERT_TRUE(out.Commit());
  }
  umask(before);
  EXPECT_EQ(ModeOf(Path("new.csv")), 0640u);
  EXPECT_EQ(Read(Path("new.csv")), "x\n");
}

// A symbolic link is written through, as the shell's > does, whether its
// file is there yet or not, and stays a link; a link into a missing folder
// is refused and nothing is made. A hard link's other name keeps the old
// file: the rename gives the name a new one.
TEST_F(OutputFileTest, ALinkIsWrittenThroughAndStays) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points ("@" + name: in full)
    bool old;          // real.csv there before
    bool refused;
    std::set<std::string> names;  // the folder's files after
  } cases[] = {
      {"to a file", {{"link.csv", "real.csv"}}, true, false, {"link.csv", "real.csv"}},
      {"to no file yet", {{"link.csv", "real.csv"}}, false, false, {"link.csv", "real.csv"}},
      {"through a second link in full",
       {{"link.csv", "@mid.csv"}, {"mid.csv", "real.csv"}},
       false,
       false,
       {"link.csv", "mid.csv", "real.csv"}},
      {"into a missing folder", {{"link.csv", "gone/real.csv"}}, false, true, {"link.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Names()) unlink(Path(name).c_str());
    if (c.old) Put(Path("real.csv"), "OLD\n", 0644);
    for (const auto& [name, to] : c.links)
      ASSERT_EQ(symlink((to[0] == '@' ? Path(to.substr(1)) : to).c_str(), Path(name).c_str()), 0);
    {
      OutputFile out;
      if (c.refused) {
        EXPECT_FALSE(out.Open(Path("link.csv")));
        EXPECT_EQ(errno, ENOENT);
      } else {
        ASSERT_TRUE(out.Open(Path("link.csv"))) << std::strerror(errno);
        EXPECT_TRUE(out.beside_target());
        ASSERT_TRUE(out.Write("NEW\n"));
        ASSERT_TRUE(out.Commit()) << std::strerror(errno);
      }
    }
    for (const auto& link : c.links) {
      struct stat st {};
      ASSERT_EQ(lstat(Path(link.first).c_str(), &st), 0) << link.first;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first;
    }
    if (!c.refused) {
      EXPECT_EQ(Read(Path("real.csv")), "NEW\n");
    }
    EXPECT_EQ(Names(), c.names);
  }
  for (const std::string& name : Names()) unlink(Path(name).c_str());
  Put(Path("real.csv"), "OLD\n", 0644);
  ASSERT_EQ(link(Path("real.csv").c_str(), Path("hard.csv").c_str()), 0);
  OutputFile out;
  ASSERT_TRUE(out.Open(Path("real.csv")));
  ASSERT_TRUE(out.Write("NEW\n"));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Read(Path("real.csv")), "NEW\n");
  EXPECT_EQ(Read(Path("hard.csv")), "OLD\n");
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsRefusedAndLeavesNothing) {
  OutputFile missing;
  EXPECT_FALSE(missing.Open(Path("no-such-folder/x.csv")));
  EXPECT_EQ(errno, ENOENT);
  OutputFile folder;
  EXPECT_FALSE(folder.Open(Path("")));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(Names(), std::set<std::string>{});
}

// An unprivileged user, and the user's ids: "nobody" where there is one.
uid_t UnprivilegedUid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}
gid_t UnprivilegedGid() {
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

// A file its user may not write is refused, though the folder would let a
// rename replace it. Under root (as CI runs) the check is made by a child
// that has dropped to an unprivileged user, the folder and file its own.
TEST_F(OutputFileTest, AReadOnlyFileIsRefusedToAUserWhoMayNotWriteIt) {
  const std::string locked = Path("locked.csv");
  Put(locked, "OLD\n", 0444);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir_.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
    ASSERT_EQ(chown(locked.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgroups(0, nullptr) != 0 || setgid(UnprivilegedGid()) != 0 || setuid(UnprivilegedUid()) != 0))
      _exit(10);
    // The folder itself takes a new file: what refuses is the file's mode.
    OutputFile fresh;
    if (!fresh.Open(Path("fresh.csv"))) _exit(11);
    fresh.Discard();
    OutputFile out;
    if (out.Open(locked)) _exit(12);
    _exit(errno == EACCES ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no drop, 11: no new file, 12: opened, 13: another errno";
  EXPECT_EQ(Read(locked), "OLD\n");
  EXPECT_EQ(Names(), std::set<std::string>{"locked.csv"});
}

// Root may write any file, as with the shell's >: a read-only file is
// replaced, and keeps its mode and its owner.
TEST_F(OutputFileTest, RootReplacesAReadOnlyFileKeepingItsModeAndOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string locked = Path("locked.csv");
  Put(locked, "OLD\n", 0444);
  ASSERT_EQ(chown(locked.c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(locked)) << std::strerror(errno);
    ASSERT_TRUE(out.Write("NEW\n"));
    ASSERT_TRUE(out.Commit()) << std::strerror(errno);
  }
  struct stat st {};
  ASSERT_EQ(stat(locked.c_str(), &st), 0);
  EXPECT_EQ(Read(locked), "NEW\n");
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(st.st_uid, UnprivilegedUid());
  EXPECT_EQ(Names(), std::set<std::string>{"locked.csv"});
}

// The real calls, each named in a log as it is made, the temporary file's
// and the folder's descriptors told apart; one entry may be made to fail
// with EIO.
class WatchedCalls : public FileCalls {
 public:
  explicit WatchedCalls(std::string fail = {}) : fail_(std::move(fail)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = FileCalls::Open(path, flags, mode);
    if ((flags & O_DIRECTORY) != 0) folder_ = fd;
    return fd;
  }
  int MakeTemporary(char* pattern) override { return temp_ = FileCalls::MakeTemporary(pattern); }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return Fails("write", fd) ? -1 : FileCalls::Write(fd, data, size);
  }
  int Sync(int fd) override { return Fails("sync", fd) ? -1 : FileCalls::Sync(fd); }
  int Close(int fd) override {
    Fails("close", fd);
    if (fd == temp_) temp_ = -1;
    if (fd == folder_) folder_ = -1;
    return FileCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    return Fails("rename", -1) ? -1 : FileCalls::Rename(from, to);
  }
  std::vector<std::string> log;

 private:
  bool Fails(const std::string& call, int fd) {
    log.push_back(call + (fd < 0 ? "" : fd == temp_ ? " temp" : fd == folder_ ? " folder" : " other"));
    if (log.back() != fail_) return false;
    errno = EIO;
    return true;
  }
  std::string fail_;
  int temp_ = -1, folder_ = -1;
};

// The new file on the disk before its name moves, and the name on the disk
// after: a crash leaves the old file or the whole new one.
TEST_F(OutputFileTest, TheFileIsSyncedThenRenamedThenItsFolderSynced) {
  Put(Path("runs.csv"), "OLD\n", 0644);
  WatchedCalls calls;
  OutputFile out(calls);
  ASSERT_TRUE(out.Open(Path("runs.csv")));
  ASSERT_TRUE(out.Write("NEW\n"));
  ASSERT_TRUE(out.Commit()) << std::strerror(errno);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write temp", "sync temp", "close temp", "rename", "sync folder",
                                                 "close folder"}));
  EXPECT_EQ(Read(Path("runs.csv")), "NEW\n");
}

// A failure before the rename keeps the old file; one after it leaves the
// new file in place, and says so. No temporary file either way.
TEST_F(OutputFileTest, AFailedSyncOrRenameIsToldAndLeavesNoTemporaryFile) {
  const struct {
    const char* fail;
    const char* after;  // the file's text then
  } cases[] = {{"sync temp", "OLD\n"}, {"rename", "OLD\n"}, {"sync folder", "NEW\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    Put(Path("runs.csv"), "OLD\n", 0644);
    WatchedCalls calls(c.fail);
    OutputFile out(calls);
    ASSERT_TRUE(out.Open(Path("runs.csv")));
    ASSERT_TRUE(out.Write("NEW\n"));
    errno = 0;
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(Read(Path("runs.csv")), c.after);
    EXPECT_EQ(Names(), std::set<std::string>{"runs.csv"});
  }
}

TEST_F(OutputFileTest, ADeviceOrAFifoIsWrittenAsItGoes) {
  {
    OutputFile null;
    ASSERT_TRUE(null.Open("/dev/null"));
    EXPECT_FALSE(null.beside_target());
    EXPECT_TRUE(null.Write("x\n"));
    EXPECT_TRUE(null.Commit());
  }
  const int reader = FifoWithReader("ff");
  ASSERT_GE(reader, 0);
  OutputFile out;
  ASSERT_TRUE(out.Open(Path("ff")));
  EXPECT_FALSE(out.beside_target());
  ASSERT_TRUE(out.Write("row\n"));
  char buf[16] = {};
  EXPECT_EQ(read(reader, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf), "row\n");
  close(reader);
  // The reader gone: EPIPE, which the batch takes for a quiet end.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(out.Write("row\n"));
  EXPECT_EQ(errno, EPIPE);
}

// A reader that never reads: the pipe fills, and the write that waits for
// room gives way once asked, in whole pieces.
TEST_F(OutputFileTest, AWriteToAReaderThatSleepsIsGivenUpWithoutACutPiece) {
  const int reader = FifoWithReader("ff");
  ASSERT_GE(reader, 0);
  OutputFile out;
  ASSERT_TRUE(out.Open(Path("ff")));
  const std::string piece(PIPE_BUF - 6, 'x');  // a piece not a divisor of the pipe's size
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  std::uint64_t pieces = 0;
  while (out.Write(piece + "\n", [&] { return stop.load(); })) ++pieces;
  EXPECT_EQ(errno, ECANCELED);
  stopper.join();
  std::uint64_t bytes = 0;
  char buf[65536];
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) bytes += static_cast<std::uint64_t>(n);
  close(reader);
  EXPECT_GT(pieces, 0u);
  EXPECT_EQ(bytes, pieces * (piece.size() + 1));
}

// A second Ctrl-C ends the process at once: the temporary file goes with it
// and the old file stays.
TEST_F(OutputFileTest, ASecondCtrlCLeavesTheOldFileAndNoTemporaryOne) {
  const std::string target = Path("runs.csv");
  Put(target, "OLD\n", 0644);
  EXPECT_EXIT(
      {
        CatchBatchSignals();
        OutputFile out;
        if (!out.Open(target) || !out.Write("half a row")) _exit(3);
        raise(SIGINT);  // the first asks for a stop
        if (BatchStopSignal() != SIGINT) _exit(4);
        raise(SIGINT);
        _exit(5);
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(Read(target), "OLD\n");
  EXPECT_EQ(Names(), std::set<std::string>{"runs.csv"});
}

}  // namespace
}  // namespace kelbo
