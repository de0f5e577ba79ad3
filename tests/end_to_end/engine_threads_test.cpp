// The movement file must not depend on how many threads computed it.
#include <gtest/gtest.h>

#include <string>

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"

namespace engine_e2e {
namespace {

TEST(EngineThreads, EveryThreadCountWritesTheSameMovementFile) {
  TempDir dir;
  WriteFileBytes(dir / "cloud.src", GeneratedCloud(300));
  std::string first;
  for (const char* threads : {"--threads=1", "--threads=7", "--threads=3"}) {
    RunResult run = Talmorex(dir, {"cloud.src", "cloud.fms", threads});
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

}  // namespace
}  // namespace engine_e2e
