// The movement file must not depend on how many threads computed it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/model/body_table.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/time_loop.h"
#include "engine/simulation.h"
#include "engine/source/source_parser.h"
#include "tests/engine/reading_steps.h"

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"
#include "tests/library_real_text.h"

namespace engine_e2e {
namespace {

using testing_support::LibraryRealText;

std::string LibraryFrame(const engine::Engine& e) {
  std::string frame = "{";
  for (int i = 0; i < e.Model.Environment.NumBodys; ++i) {
    const float* p = engine::CurrentPosition(e.Model, e.Model.BodyTable[i]);
    frame += i ? ",{" : "{";
    for (int k = 0; k < e.Model.Environment.SpaceDimension; ++k) {
      if (k) frame += ',';
      frame += LibraryRealText(p[k]);
    }
    frame += "}";
  }
  return frame + "}";
}

// The movement file of source as it must be: the engine's reader and its
// step on this thread alone (the plain step, or the kernel on one thread
// when plain is 0, held equal to it by the kernel's tests), and the text
// of the file written out here, every number by the C library.
std::string ExpectedMovement(const std::string& source, int plain) {
  engine::Engine e;
  e.Console = std::fopen("/dev/null", "w");
  std::string bytes = source;
  e.Files.Source.File = fmemopen(bytes.data(), bytes.size(), "rb");
  const int failed = engine_test::ReadSourceOf(e);
  std::fclose(e.Files.Source.File);
  e.Files.Source.File = nullptr;
  std::fclose(e.Console);
  if (failed) return "the source does not read";
  engine::StartSimulation(e.Model);
  const engine::EngineEnvironment& env = e.Model.Environment;
  const long cycles = env.CycleCount;
  e.Kernel.ThreadsAsked = 1;
  std::string text = "DefEntorno =\r\n{\r\n IncTemporal    = " + LibraryRealText(env.IncTemporal) +
                     ";\r\n Ciclos         = " + std::to_string(cycles + 1) +
                     ";\r\n NumBodys       = " + std::to_string(env.NumBodys) +
                     ";\r\n SpaceDimension = " + std::to_string(env.SpaceDimension) +
                     ";\r\n}\r\n\r\n\r\nMovSistema = {\r\n" + LibraryFrame(e);
  for (long c = 0; c < cycles; ++c) {
    if (plain) {
      engine::IntegrationStep(e.Model);
    } else {
      engine::ComputeAccelerationsFast(e.Model, e.Kernel, 0, env.NumBodys);
      engine::MoveBodies(e.Model);
    }
    e.Model.FirstStep = 0;
    text += ",\r\n" + LibraryFrame(e);
  }
  return text + "\r\n             }";
}

// A system whose file is several of the writer's blocks of a megabyte:
// they are written while the next frames are formatted and the next
// cycles computed, by whichever thread is free.
std::string ManyBlocksSource() {
  constexpr int kBodies = 2200;
  std::string source =
      "DefEntorno = { Tiempo = 16; IncTemporal = 0.5; SpaceDimension = 3; NumCampos = 1;\n"
      " NumBodys = " +
      std::to_string(kBodies) + "; SinInteraccion = No; }\nDefSistema = {\n";
  for (int i = 0; i < kBodies; ++i)
    source += " { {" + std::to_string(i % 17) + ".25, " + std::to_string(i / 17 % 13) + ".5, " +
              std::to_string(i / 221) + "}, {0, 0, 0}, {Grav}, {1e9} }" + (i + 1 < kBodies ? ",\n" : "\n}\n");
  return source;
}

// Every thread count, and the engine's own choice, write the same file,
// and it is the one it must be, whichever thread did what.
TEST(EngineThreads, EveryThreadCountWritesTheRightMovementFile) {
  struct Case {
    const char* Name;
    std::string Source;
    int Plain;  // the reference: 1 the plain step, 0 the kernel on one thread
    std::size_t Frames;
    std::size_t LeastBytes;
  };
  const Case cases[] = {
      {"a crowded cloud with springs and exclusions", GeneratedCloud(300), 1, 11, 0},
      {"a file of more than one block", ManyBlocksSource(), 0, 33, 1u << 20},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", c.Source);
    std::string first;
    // The empty option is the engine's own choice of threads.
    for (const char* threads : {"--threads=1", "--threads=7", "--threads=3", "--threads=15", ""}) {
      std::vector<std::string> args = {"a.src", "a.fms"};
      if (*threads) args.push_back(threads);
      RunResult run = Talmorex(dir, args);
      ASSERT_EQ(0, run.ExitCode) << c.Name << ", " << threads << "\n" << run.Out << run.Err;
      std::string movement = ReadFileBytes(dir / "a.fms");
      if (first.empty())
        first = movement;
      else
        EXPECT_TRUE(movement == first) << c.Name << ": " << threads << " wrote a different movement file";
    }
    EXPECT_GE(first.size(), c.LeastBytes) << c.Name;
    const auto frames = Frames(first);
    ASSERT_EQ(c.Frames, frames.size()) << c.Name;
    // The bodies did move, so equal files say something.
    EXPECT_NE(frames.front(), frames.back()) << c.Name;
    EXPECT_TRUE(first == ExpectedMovement(c.Source, c.Plain)) << c.Name << ": not the movement file of the step";
  }
}

// Runs program (the engine) with a limit set by prlimit, as a user's ulimit
// would, and as the unprivileged account when the test runs as root (root
// is allowed any number of processes).
RunResult TalmorexLimited(const testing_support::Unprivileged& who, const std::string& program, const TempDir& dir,
                          const std::string& limit, const std::vector<std::string>& args) {
  std::vector<std::string> command = {limit, "--", program};
  command.insert(command.end(), args.begin(), args.end());
  // The leak checker needs a thread of its own at the end, which these
  // limits refuse; the runs without limits are checked.
  return testing_support::RunProgramUnprivileged(who, "/usr/bin/prlimit", command, dir.Path(), "",
                                                 {"ASAN_OPTIONS=detect_leaks=0"});
}

// Threads the system refuses (too many processes for the user, or no room
// left for their stacks) slow the run down but change nothing else: the
// engine goes on with the threads it could start, down to one.
TEST(EngineThreads, ThreadsTheSystemRefusesAreDoneWithout) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit (util-linux) is needed to set the limits";
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "setpriv is needed to run as another user";
  const testing_support::Unprivileged who = testing_support::UnprivilegedAccount();
  if (!who.Found) GTEST_SKIP() << "no unprivileged account to run as (no user \"nobody\")";
  const testing_support::ProgramCopy talmorex(TALMOREX_PATH, who);
  if (!talmorex.Unreachable().empty()) GTEST_SKIP() << talmorex.Unreachable();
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
  // A file of many blocks, whose writing wants a thread of its own too:
  // without it each block is written at once.
  WriteFileBytes(dir / "many.src", ManyBlocksSource());
  RunResult many = Talmorex(dir, {"many.src", "many.fms", "--threads=1"});
  ASSERT_EQ(0, many.ExitCode) << many.Out << many.Err;
  RunResult limited = TalmorexLimited(who, talmorex.Path(), dir, "--nproc=1", {"many.src", "limited.fms"});
  ASSERT_EQ(0, limited.ExitCode) << "many blocks, no thread beyond the engine\n" << limited.Out << limited.Err;
  EXPECT_TRUE(ReadFileBytes(dir / "limited.fms") == ReadFileBytes(dir / "many.fms")) << "many blocks, no thread";
  for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    if (!c.Sanitized) {
      std::printf("skipped under AddressSanitizer, which reserves more address space than the limit: %s\n", c.Name);
      continue;
    }
#endif
    std::vector<std::string> args = {"cloud.src", "limited.fms"};
    if (*c.Threads) args.push_back(c.Threads);
    RunResult run = TalmorexLimited(who, talmorex.Path(), dir, c.Limit, args);
    ASSERT_EQ(0, run.ExitCode) << c.Name << "\n" << run.Out << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find(" AVISO - Solo se pudieron iniciar ")) << c.Name << ": " << run.Err;
    EXPECT_TRUE(ReadFileBytes(dir / "limited.fms") == expected) << c.Name << " wrote a different movement file";
  }
}

}  // namespace
}  // namespace engine_e2e
