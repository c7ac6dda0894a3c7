// The file a batch writes: a regular file replaced whole or not at all, and
// what is not one (a FIFO, a device) written as it goes, a write to a reader
// that sleeps given up on a stop without a cut piece.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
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

TEST_F(OutputFileTest, ThroughALinkTheFileItNamesIsReplacedAndTheLinkStays) {
  Put(Path("real.csv"), "OLD\n", 0644);
  ASSERT_EQ(symlink("real.csv", Path("link.csv").c_str()), 0);
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(Path("link.csv")));
    ASSERT_TRUE(out.Write("NEW\n"));
    ASSERT_TRUE(out.Commit());
  }
  struct stat st {};
  ASSERT_EQ(lstat(Path("link.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(Path("real.csv")), "NEW\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.csv", "real.csv"}));
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsRefusedAndLeavesNothing) {
  OutputFile missing;
  EXPECT_FALSE(missing.Open(Path("no-such-folder/x.csv")));
  EXPECT_EQ(errno, ENOENT);
  OutputFile folder;
  EXPECT_FALSE(folder.Open(Path("")));
  EXPECT_EQ(errno, EISDIR);
  if (geteuid() != 0) {  // root may write anything
    Put(Path("locked.csv"), "OLD\n", 0444);
    OutputFile locked;
    EXPECT_FALSE(locked.Open(Path("locked.csv")));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Read(Path("locked.csv")), "OLD\n");
  }
  EXPECT_LE(Names().size(), 1u);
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
