// The README's recipe for many machines, played on this one: GNU parallel
// sends the shards of a batch over ssh to two logins, brings each CSV home
// and removes it there, and the joined report is the whole batch's. The
// machines are a server of the test's own (sshd on the loopback address, its
// own keys and config, never the system's), ended when the test ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/files.h"
#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";  // sshd insists on an absolute path

std::string OneLine(const std::string& text) {
  std::string out;
  for (const std::string& line : TextLines(text)) out += (out.empty() ? "" : "; ") + line;
  return out;
}

using Folder = TempFolder;

PlainResult Command(const std::string& program, std::vector<std::string> args, Ms timeout = 60s) {
  Options o;
  o.program = program;
  o.args = std::move(args);
  return RunPlain(o, "", timeout);
}

// A port on 127.0.0.1 that nothing listens on right now, or 0.
int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// What sshd wrote to its log, on one line, without the comings and goings
// of connections.
std::string Said(const Folder& dir) {
  std::string said;
  for (const std::string& line : TextLines(ReadFile(dir / "sshd.log")))
    if (line.rfind("Connection ", 0) != 0 && line.rfind("Server listening", 0) != 0 &&
        line.rfind("kex_exchange_identification", 0) != 0)
      said += line + "\n";
  return OneLine(said);
}

// sshd in the foreground (-D), as this process's child, on its own config;
// ended, and waited for, when it goes out of scope.
class Sshd {
 public:
  // Empty when it listens; else why it could not start.
  std::string Start(const Folder& dir, const std::string& config) {
    const int log = open((dir / "sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) return "cannot open its log: " + std::string(std::strerror(errno));
    pid_ = fork();
    if (pid_ == 0) {
      dup2(log, 1);
      dup2(log, 2);
      const int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, 0);
      ResetSignalsInChild();
      execl(kSshd, kSshd, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(log);
    if (pid_ < 0) return "fork: " + std::string(std::strerror(errno));
    const int port = PortOf(config);
    for (int i = 0; i < 200; ++i) {  // up to 10 s
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        const std::string said = Said(dir);
        return said.empty() ? std::string("it ended at once, saying nothing") : said;
      }
      if (Accepts(port)) return {};
      std::this_thread::sleep_for(50ms);
    }
    return "it did not listen within 10 s";
  }
  ~Sshd() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  static int PortOf(const std::string& config) {
    for (const std::string& line : TextLines(ReadFile(config)))
      if (line.rfind("Port ", 0) == 0) return std::atoi(line.c_str() + 5);
    return 0;
  }
  pid_t pid_ = -1;
};

// What the test needs and this machine lacks, or empty.
std::string Missing() {
  if (access(kSshd, X_OK) != 0) return std::string(kSshd) + " is not installed (Debian: openssh-server)";
  for (const char* tool : {"ssh", "ssh-keygen"})
    if (Which(tool).empty()) return std::string(tool) + " is not installed (Debian: openssh-client)";
  if (Which("parallel").empty()) return "GNU parallel is not installed (Debian: parallel)";
  if (Which("rsync").empty()) return "rsync, which parallel's --return needs, is not installed (Debian: rsync)";
  return {};
}

// Run as root, sshd wants its privilege separation folder, which the
// system's service makes at its start; made here when missing, and left, as
// the package leaves it.
std::string PrivilegeSeparationFolder() {
  if (geteuid() != 0) return {};
  struct stat st{};
  if (stat("/run/sshd", &st) == 0) return {};
  if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST)
    return "cannot make sshd's /run/sshd: " + std::string(std::strerror(errno));
  return {};
}

TEST(ShardsOverSsh, TwoLoginsPlayTheShardsReturnTheirCsvsCleanUpAndJoinIntoTheWholeBatch) {
  if (const std::string missing = Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const passwd* me = getpwuid(geteuid());
  if (!me) GTEST_SKIP() << "this user has no name to log in as";
  const std::string user = me->pw_name, home = me->pw_dir ? me->pw_dir : "";
  if (const std::string why = PrivilegeSeparationFolder(); !why.empty()) GTEST_SKIP() << why;
  Folder dir;
  ASSERT_TRUE(dir.ok());

  // Keys made for the test: the server's and the user's.
  for (const char* key : {"host_key", "user_key"}) {
    const PlainResult made =
        Command(Which("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-C", "kelbo test", "-f", dir / key});
    ASSERT_TRUE(made.status.ExitedWith(0)) << made.err;
  }
  WriteFile(dir / "authorized_keys", ReadFile(dir / "user_key.pub"));
  const std::vector<std::string> host_key = TextLines(ReadFile(dir / "host_key.pub"));
  ASSERT_FALSE(host_key.empty());
  WriteFile(dir / "known_hosts", "kelbo-test-sshd " + host_key[0] + "\n");

  // The server, on a free port; another program may take the port between
  // the look and sshd's bind, so a few ports are tried.
  Sshd sshd;
  int port = 0;
  std::string failed;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = FreeLoopbackPort();
    if (port == 0) GTEST_SKIP() << "no free port on 127.0.0.1";
    WriteFile(dir / "sshd_config", "ListenAddress 127.0.0.1\n"
                                   "Port " + std::to_string(port) + "\n"
                                   "AddressFamily inet\n"
                                   "HostKey " + dir / "host_key" + "\n"
                                   "PidFile " + dir / "sshd.pid" + "\n"
                                   "AuthorizedKeysFile " + dir / "authorized_keys" + "\n"
                                   // The temporary folder's parents are not the user's own.
                                   "StrictModes no\n"
                                   "PubkeyAuthentication yes\n"
                                   "PasswordAuthentication no\n"
                                   "KbdInteractiveAuthentication no\n"
                                   "UsePAM no\n"
                                   "PermitRootLogin prohibit-password\n"
                                   "AllowUsers " + user + "\n"
                                   "PrintMotd no\n"
                                   "LogLevel INFO\n");
    failed = sshd.Start(dir, dir / "sshd_config");
    if (failed.empty() || failed.find("in use") == std::string::npos) break;
  }
  if (!failed.empty()) GTEST_SKIP() << kSshd << " cannot start here: " << failed;

  // The client: this test's config alone, two names that both reach the
  // server on the loopback address, given to parallel as its ssh.
  WriteFile(dir / "ssh_config", "Host shard-host-a shard-host-b\n"
                                "  HostName 127.0.0.1\n"
                                "  Port " + std::to_string(port) + "\n"
                                "  AddressFamily inet\n"
                                "  HostKeyAlias kelbo-test-sshd\n"
                                "  UserKnownHostsFile " + dir / "known_hosts" + "\n"
                                "  GlobalKnownHostsFile /dev/null\n"
                                "  StrictHostKeyChecking yes\n"
                                "  IdentityFile " + dir / "user_key" + "\n"
                                "  IdentitiesOnly yes\n"
                                "  BatchMode yes\n"
                                "  ControlMaster no\n"
                                "  ControlPath none\n"
                                "  ConnectTimeout 10\n"
                                "  LogLevel ERROR\n");
  WriteFile(dir / "ssh", "#!/bin/sh\nexec '" + Which("ssh") + "' -F '" + dir / "ssh_config" + "' \"$@\"\n");
  ASSERT_EQ(chmod((dir / "ssh").c_str(), 0700), 0);
  // A server that will not let this user in (a locked account, say) is this
  // machine's choice, not a fault of the recipe.
  const PlainResult hello = Command(dir / "ssh", {user + "@shard-host-a", "echo", "hello"});
  if (!hello.status.ExitedWith(0) || hello.out != "hello\n")
    GTEST_SKIP() << kSshd << " does not let " << user << " log in: " << OneLine(hello.err) << " " << Said(dir);

  const PlainResult whole =
      Command(KELBO_BINARY, {"runs", "20", "--seed", "5", "--years", "20000", "--jobs", "2", "--csv", dir / "whole.csv"});
  ASSERT_TRUE(whole.status.ExitedWith(0)) << whole.err;

  // The recipe: from a folder of its own, the shards played in another one
  // that is not the user's home, each CSV brought back and removed there.
  std::filesystem::create_directory(dir / "here");
  const std::string there = dir / "there";
  ASSERT_NE(there, home);
  const PlainResult played = Command(
      "/bin/sh",
      {"-c", "cd \"$0\" && exec \"$@\"", dir / "here", Which("parallel"), "--will-cite", "-j1", "--ssh", dir / "ssh",
       "--sshlogin", user + "@shard-host-a," + user + "@shard-host-b", "--workdir", there, "--return", "shard-{}.csv",
       "--cleanup", "--joblog", dir / "jobs.log", KELBO_BINARY, "runs", "5", "--seed", "5", "--years", "20000", "--jobs",
       "2", "--first", "{}", "--of", "20", "--csv", "shard-{}.csv", ":::", "0", "5", "10", "15"},
      120s);
  ASSERT_TRUE(played.status.ExitedWith(0)) << played.status.Describe() << " " << played.err << ReadFile(dir / "sshd.log");
  EXPECT_NE(played.out.find("A shard of the batch of runs 0 to 19.\n"), std::string::npos) << played.out;

  // Both logins played shards, and each shard's CSV came home whole and is
  // gone from where it was played.
  const std::string jobs = ReadFile(dir / "jobs.log");
  for (const std::string& login : {user + "@shard-host-a", user + "@shard-host-b"})
    EXPECT_NE(jobs.find("\t" + login + "\t"), std::string::npos) << login << " played no shard:\n" << jobs;
  std::string rows;
  for (const char* first : {"0", "5", "10", "15"}) {
    const std::string name = "shard-" + std::string(first) + ".csv";
    const std::string csv = ReadFile(dir / ("here/" + name));
    ASSERT_FALSE(csv.empty()) << name << " did not come back";
    rows += rows.empty() ? csv : csv.substr(csv.find('\n') + 1);
    EXPECT_FALSE(std::filesystem::exists(there + "/" + name)) << name << " was left where it was played";
  }
  EXPECT_EQ(rows, ReadFile(dir / "whole.csv"));

  const PlainResult joined = Command(KELBO_BINARY, {"report", dir / "here/shard-0.csv", dir / "here/shard-5.csv",
                                                    dir / "here/shard-10.csv", dir / "here/shard-15.csv"});
  ASSERT_TRUE(joined.status.ExitedWith(0)) << joined.status.Describe() << joined.err;
  EXPECT_EQ(joined.err, "");
  EXPECT_NE(joined.out.find("\nJoined from 4 files: "), std::string::npos) << joined.out;
  EXPECT_EQ(Figures(joined.out), Figures(whole.out));
}

}  // namespace
}  // namespace kelbo::e2e
