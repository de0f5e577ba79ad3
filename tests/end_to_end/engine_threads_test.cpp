// The movement file must not depend on how many threads computed it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"

namespace engine_e2e {
namespace {

TEST(EngineThreads, EveryThreadCountWritesTheSameMovementFile) {
  TempDir dir;
  WriteFileBytes(dir / "cloud.src", GeneratedCloud(300));
  std::string first;
  // The empty option is the engine's own choice of threads.
  for (const char* threads : {"--threads=1", "--threads=7", "--threads=3", ""}) {
    std::vector<std::string> args = {"cloud.src", "cloud.fms"};
    if (*threads) args.push_back(threads);
    RunResult run = Talmorex(dir, args);
    ASSERT_EQ(0, run.ExitCode) << threads << "\n" << run.Out << run.Err;
    std::string movement = ReadFileBytes(dir / "cloud.fms");
    ASSERT_EQ(11u, Frames(movement).size()) << threads;
    if (first.empty()) first = movement;
    else EXPECT_TRUE(movement == first) << threads << " wrote a different movement file";
  }
  // The bodies did move, so equal files say something.
  const auto frames = Frames(first);
  EXPECT_NE(frames.front(), frames.back());
}

// Runs the engine with a limit set by prlimit, as a user's ulimit would,
// and as an unprivileged user when the test runs as root (root is allowed
// any number of processes).
RunResult TalmorexLimited(const TempDir& dir, const std::string& limit, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  std::string program = "/usr/bin/prlimit";
  if (geteuid() == 0) {
    program = "/usr/bin/setpriv";
    command = {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/prlimit"};
  }
  command.insert(command.end(), {limit, "--", TALMOREX_PATH});
  command.insert(command.end(), args.begin(), args.end());
  // The leak checker needs a thread of its own at the end, which these
  // limits refuse; the runs without limits are checked.
  return testing_support::RunProgram(program, command, dir.Path(), "", {"ASAN_OPTIONS=detect_leaks=0"});
}

// Threads the system refuses (too many processes for the user, or no room
// left for their stacks) slow the run down but change nothing else: the
// engine goes on with the threads it could start, down to one.
TEST(EngineThreads, ThreadsTheSystemRefusesAreDoneWithout) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit (util-linux) is needed to set the limits";
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run as another user";
  struct Case {
    const char* Name;
    const char* Limit;
    const char* Threads;
    int Sanitized;  // 1: the case also runs under AddressSanitizer
  };
  const Case cases[] = {
      {"no process beyond the engine", "--nproc=1", "--threads=7", 1},
      {"two threads beyond the engine", "--nproc=3", "--threads=7", 1},
      {"the engine's own choice, no thread allowed", "--nproc=1", "", 1},
      // Each thread's stack takes address space; 100000 of them do not fit.
      {"a small address space and 100000 threads", "--as=67108864", "--threads=100000", 0},
  };
  TempDir dir;
  chmod(dir.Path().c_str(), 0777);  // the unprivileged user writes here
  WriteFileBytes(dir / "cloud.src", GeneratedCloud(300));
  RunResult alone = Talmorex(dir, {"cloud.src", "alone.fms", "--threads=1"});
  ASSERT_EQ(0, alone.ExitCode) << alone.Out << alone.Err;
  const std::string expected = ReadFileBytes(dir / "alone.fms");
  for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    if (!c.Sanitized) {
      std::printf("skipped under AddressSanitizer, which reserves more address space than the limit: %s\n", c.Name);
      continue;
    }
#endif
    std::vector<std::string> args = {"cloud.src", "limited.fms"};
    if (*c.Threads) args.push_back(c.Threads);
    RunResult run = TalmorexLimited(dir, c.Limit, args);
    ASSERT_EQ(0, run.ExitCode) << c.Name << "\n" << run.Out << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find(" AVISO - Solo se pudieron iniciar ")) << c.Name << ": " << run.Err;
    EXPECT_TRUE(ReadFileBytes(dir / "limited.fms") == expected) << c.Name << " wrote a different movement file";
  }
}

}  // namespace
}  // namespace engine_e2e
