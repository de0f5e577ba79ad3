// talmorex-mpi under mpirun against talmorex: for every number of
// processes and threads the same movement file, the same console text and
// the same exit code on every process, also when the run fails.  The TCP
// transport is forced, so the positions cross real sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"

namespace engine_e2e {
namespace {

using testing_support::FolderEntries;
using testing_support::RunProgram;

// A hung job fails its test instead of blocking the suite.
constexpr char kJobTimeout[] = "60";

// Appends to a sanitizer's options from our environment.
std::string WithOption(const char* name, const std::string& added) {
  const char* now = std::getenv(name);
  return std::string(name) + "=" + (now != nullptr && *now ? std::string(now) + ":" : "") + added;
}

struct JobResult {
  RunResult Run;                   // mpirun's exit code and the job's output
  std::map<int, int> ProcessExit;  // with EachProcess: each process's own exit code, by rank
};

// How the job is run: as a user runs it, where mpirun ends with the first
// failing process's code and stops the rest, or with each process's exit
// code written down by a shell around it, and mpirun told to let every
// process end on its own.
enum class Watch { kJob, kEachProcess };

// One process whose allocations of a size or more fail (with kEachProcess).
struct Refusal {
  int Rank = -1;  // -1: none
  long From = 0;  // bytes
};

// mpirun and its options for a job of `processes` processes.
std::vector<std::string> Mpirun(int processes) {
  // The suite runs many jobs and tests at once, more processes than cores:
  // a process that waits gives its core away instead of spinning on it.
  return {MPIEXEC_PATH, "-q",    "--oversubscribe",     "-n", std::to_string(processes), "--mca", "btl",
          "self,tcp",   "--mca", "mpi_yield_when_idle", "1"};
}

// CI runs as root, which mpirun refuses unless told; only the job sees it.
// Open MPI's hardware discovery (hwloc) would also look for graphics
// cards on every X display, among them the window tests' servers, which
// come and go while it talks to them.
std::vector<std::string> JobEnvironment() {
  return {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", "HWLOC_COMPONENTS=-gl",
          WithOption("ASAN_OPTIONS", "fast_unwind_on_malloc=0"),
          WithOption("LSAN_OPTIONS", std::string("suppressions=") + OPEN_MPI_SUPPRESSIONS + ":print_suppressions=0")};
}

// Runs talmorex-mpi on `processes` processes in dir.
JobResult TalmorexMpi(const TempDir& dir, int processes, const std::vector<std::string>& args,
                      Watch watch = Watch::kJob, [[maybe_unused]] Refusal refusal = {}) {
  TempDir exits;
  const std::string exitFile = exits / "exits";
  std::vector<std::string> command = {"-k", "10", kJobTimeout};
  const std::vector<std::string> mpirun = Mpirun(processes);
  command.insert(command.end(), mpirun.begin(), mpirun.end());
  if (watch == Watch::kEachProcess) {
    std::string script;
#ifdef ALLOCATION_SHIM
    if (refusal.Rank >= 0)
      script = "if [ \"$OMPI_COMM_WORLD_RANK\" = " + std::to_string(refusal.Rank) +
               " ]; then export LD_PRELOAD=" + ALLOCATION_SHIM +
               " FAIL_ALLOCATIONS_FROM=" + std::to_string(refusal.From) + "; fi; ";
#endif
    script += "\"$@\"; code=$?; echo \"$OMPI_COMM_WORLD_RANK $code\" >> " + exitFile + "; exit $code";
    const std::vector<std::string> wrapper = {"--mca", "orte_abort_on_non_zero_status", "0", "/bin/sh", "-c", script,
                                              "sh"};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
  }
  command.push_back(TALMOREX_MPI_PATH);
  command.insert(command.end(), args.begin(), args.end());
  const std::vector<std::string> environment = JobEnvironment();
  JobResult job;
  job.Run = RunProgram("/usr/bin/timeout", command, dir.Path(), "", environment);
  std::istringstream lines(ReadFileBytes(exitFile));
  int rank, code;
  while (lines >> rank >> code) job.ProcessExit[rank] = code;
  return job;
}

// The files of a folder, by name.
std::map<std::string, std::string> FolderContents(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : FolderEntries(dir.Path())) files[name] = ReadFileBytes(dir / name);
  return files;
}

// The usage text names the program that runs: one name for both.
std::string WithoutProgramPath(std::string text, std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
  for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path))
    text.replace(at, path.size(), "PROGRAM");
  return text;
}

struct SameRun {
  std::string Name;
  std::map<std::string, std::string> Files;  // the folder before the run
  std::vector<std::string> Args;
  int Exit;  // talmorex's exit code, checked too
};

void PrintTo(const SameRun& c, std::ostream* out) { *out << c.Name; }

// talmorex and then talmorex-mpi on each number of processes, each in a
// folder of its own holding the same files: the folders afterwards, the
// console text and the exit code must be equal.  mpirun ends with 0 only
// when every process did; after a failure each process's own code is
// checked in a second job.
void ExpectSameAsTalmorex(const SameRun& c, const std::vector<int>& processCounts) {
  TempDir alone;
  for (const auto& [name, bytes] : c.Files) WriteFileBytes(alone / name, bytes);
  const RunResult expected = Talmorex(alone, c.Args);
  ASSERT_EQ(c.Exit, expected.ExitCode) << c.Name << ": talmorex\n" << expected.Out << expected.Err;
  const auto expectedFiles = FolderContents(alone);
  for (int processes : processCounts) {
    const std::string where = c.Name + " on " + std::to_string(processes) + " processes";
    TempDir shared;
    for (const auto& [name, bytes] : c.Files) WriteFileBytes(shared / name, bytes);
    const JobResult job = TalmorexMpi(shared, processes, c.Args);
    EXPECT_NE(124, job.Run.ExitCode) << where << ": the job did not end";
    EXPECT_EQ(expected.ExitCode, job.Run.ExitCode) << where << "\n" << job.Run.Err;
    EXPECT_EQ(WithoutProgramPath(expected.Out, TALMOREX_PATH), WithoutProgramPath(job.Run.Out, TALMOREX_MPI_PATH))
        << where;
    EXPECT_EQ(expected.Err, job.Run.Err) << where;
    const auto files = FolderContents(shared);
    EXPECT_EQ(expectedFiles.size(), files.size()) << where;
    for (const auto& [name, bytes] : expectedFiles) {
      auto found = files.find(name);
      ASSERT_TRUE(found != files.end()) << where << ": no " << name;
      EXPECT_TRUE(found->second == bytes) << where << ": " << name << " differs";
    }
    if (expected.ExitCode == 0) continue;
    TempDir again;
    for (const auto& [name, bytes] : c.Files) WriteFileBytes(again / name, bytes);
    const JobResult each = TalmorexMpi(again, processes, c.Args, Watch::kEachProcess);
    EXPECT_NE(124, each.Run.ExitCode) << where << ": the job did not end";
    ASSERT_EQ(static_cast<std::size_t>(processes), each.ProcessExit.size()) << where << ": processes that ended";
    for (const auto& [rank, code] : each.ProcessExit)
      EXPECT_EQ(expected.ExitCode, code) << where << ": process " << rank;
  }
}

const std::vector<int> kProcessCounts = {1, 2, 3, 5};

class DistributedExample : public ::testing::TestWithParam<std::string> {};

TEST_P(DistributedExample, GivesTalmorexsFile) {
  const std::string source = GetParam() + ".src";
  SameRun c{GetParam(), {{source, ReadFileBytes(std::string(EXAMPLES_DIR) + "/" + source)}}, {source}, 0};
  ExpectSameAsTalmorex(c, kProcessCounts);
}

INSTANTIATE_TEST_SUITE_P(Examples, DistributedExample,
                         ::testing::Values("two_body_orbit", "coulomb_pair", "spring_chain", "unit_laws", "cluster_3d"),
                         [](const auto& info) { return info.param; });

// Threads per process on top of the processes; 300 bodies split evenly,
// 97 into blocks of unequal size and not whole vector blocks, with
// springs and exclusion lists across the blocks' borders.
TEST(DistributedEngine, CloudsGiveTalmorexsFileForEveryProcessAndThreadCount) {
  struct CloudCase {
    int Bodies;
    int Processes;
    const char* Threads;
  };
  const CloudCase cases[] = {{300, 1, "--threads=3"}, {300, 2, "--threads=2"}, {300, 3, "--threads=1"},
                             {300, 5, "--threads=2"}, {97, 2, "--threads=1"},  {97, 3, "--threads=2"},
                             {97, 5, "--threads=1"}};
  for (const CloudCase& k : cases) {
    SameRun c{std::to_string(k.Bodies) + " bodies, " + k.Threads,
              {{"cloud.src", GeneratedCloud(k.Bodies)}},
              {"cloud.src", "cloud.fms", k.Threads, "/t"},
              0};
    ExpectSameAsTalmorex(c, {k.Processes});
  }
}

// The energy table and the exact trajectory gather, on the cycles that
// need them, velocities, accelerations and shares of the potential from
// every block: the files are talmorex's, also with one more evaluation
// after a run of no cycle.
TEST(DistributedEngine, TheEnergyTableAndTheTrajectoryAreTalmorexs) {
  const std::vector<std::string> outputs = {"--energy=cloud.energy", "--netcdf=cloud.nc"};
  struct Case {
    const char* Name;
    std::string Source;
    std::vector<std::string> Options;
    std::vector<int> Processes;
  };
  const Case cases[] = {
      {"97 bodies, every frame", GeneratedCloud(97), {"--threads=2"}, {1, 3}},
      {"97 bodies, every third frame", GeneratedCloud(97), {"--every=3"}, {2, 5}},
      {"no cycle to run",
       "DefEntorno = { Tiempo = 0; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; NumBodys = 3; }\n"
       "DefSistema = { { {0,0}, {0,0}, {UnitR}, {1} }, { {1,0}, {0,0}, {UnitR}, {1} },"
       " { {2,0}, {0,1}, {UnitA}, {1} } }",
       {},
       {2, 5}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = {"cloud.src", "cloud.fms"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    args.insert(args.end(), k.Options.begin(), k.Options.end());
    ExpectSameAsTalmorex(SameRun{k.Name, {{"cloud.src", k.Source}}, args, 0}, k.Processes);
  }
}

// Systems at the edges of the model (nothing to gather, nothing to run,
// one number a body), and the movement file through mpirun's own streams.
TEST(DistributedEngine, EdgeCasesGiveTalmorexsBytes) {
  const SameRun cases[] = {
      {"no cycle to run",
       {{"a.src",
         "DefEntorno = { Tiempo = 0; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; NumBodys = 3; }\n"
         "DefSistema = { { {0,0}, {0,0}, {UnitR}, {1} }, { {1,0}, {0,0}, {UnitR}, {1} },"
         " { {2,0}, {0,0}, {UnitR}, {1} } }"}},
       {"a.src"},
       0},
      {"no body",
       {{"a.src",
         "DefEntorno = { Tiempo = 3; IncTemporal = 1; SpaceDimension = 3; NumCampos = 0; NumBodys = 0; }\n"
         "DefSistema = { }"}},
       {"a.src"},
       0},
      {"the movement file on standard output, the messages on standard error",
       {{"cloud.src", GeneratedCloud(40)}},
       {"cloud.src", "/dev/stdout"},
       0},
      {"one dimension, more processes than bodies",
       {{"a.src",
         "DefEntorno = { Tiempo = 4; IncTemporal = 0.5; SpaceDimension = 1; NumCampos = 1; NumBodys = 3; }\n"
         "DefSistema = { { {0}, {0}, {UnitA}, {1} }, { {1}, {0}, {UnitA}, {1} }, { {3}, {0}, {UnitA}, {1} } }"}},
       {"a.src"},
       0},
  };
  for (const SameRun& c : cases) ExpectSameAsTalmorex(c, {2, 5});
}

TEST(DistributedEngine, TheBodiesMoveInTheCloudsCompared) {
  // Equal files above prove something only if the cycles changed them.
  TempDir dir;
  WriteFileBytes(dir / "cloud.src", GeneratedCloud(97));
  const JobResult job = TalmorexMpi(dir, 3, {"cloud.src"});
  ASSERT_EQ(0, job.Run.ExitCode) << job.Run.Err;
  const auto frames = Frames(ReadFileBytes(dir / "cloud.fms"));
  ASSERT_EQ(11u, frames.size());
  EXPECT_NE(frames.front(), frames.back());
}

// A failure ends every process with talmorex's exit code and messages,
// written once, and leaves an old movement file as it was.
const char kOld[] = "an old movement file\r\n";

// Seven bodies: the last one, in the last process's block, leaves the
// range of the reals in cycle 4.
std::string Runaway() {
  std::string s =
      "DefEntorno = { Tiempo = 10; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; NumBodys = 7; }\n"
      "DefSistema = {";
  for (int i = 0; i < 6; ++i) s += " { {" + std::to_string(i) + ",0}, {0,0}, {UnitR}, {1} },";
  return s + " { {0,9}, {0,1e38}, {Null}, {1} } }";
}

// Fifty free bodies for 2000 cycles: megabytes of frames, so that a
// full device fails a write in the middle of the run.
std::string ManyFrames() {
  std::string s =
      "DefEntorno = { Tiempo = 2000; IncTemporal = 1; SpaceDimension = 3; NumCampos = 0; NumBodys = 50; }\n"
      "DefSistema = {";
  for (int i = 0; i < 50; ++i)
    s += std::string(i ? "," : "") + " { {" + std::to_string(i) + ".125,1,2}, {0.5,0,1}, {}, {} }";
  return s + " }";
}

class DistributedFailure : public ::testing::TestWithParam<SameRun> {};

TEST_P(DistributedFailure, EndsEveryProcessAsTalmorexEnds) { ExpectSameAsTalmorex(GetParam(), {1, 3, 5}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DistributedFailure,
    ::testing::Values(
        SameRun{"NoSourceNamed", {}, {}, 1},
        SameRun{"BadThreadCount", {{"a.src", "DefEntorno = { }"}}, {"a.src", "--threads=0"}, 1},
        SameRun{"NoFolderForTheDestination", {{"a.src", GeneratedCloud(5)}}, {"a.src", "nowhere/a.fms"}, 2},
        SameRun{"ErrorInTheEnvironment",
                {{"a.src", "DefEntorno = { Tiempo = 1; IncTemporal = 0.5 SpaceDimension = 2; }"}, {"a.fms", kOld}},
                {"a.src"},
                3},
        SameRun{"StartNotFinite",
                {{"a.src",
                  "DefEntorno = { Tiempo = 3; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 4; }\n"
                  "DefSistema = { { {0}, {0}, {}, {} }, { {1}, {0}, {}, {} }, { {2}, {0}, {}, {} },"
                  " { {1e39}, {0}, {}, {} } }"},
                 {"a.fms", kOld}},
                {"a.src"},
                6},
        SameRun{"CycleNotFinite", {{"a.src", Runaway()}, {"a.fms", kOld}}, {"a.src", "/t"}, 6},
        SameRun{"FullDeviceMidRun", {{"a.src", ManyFrames()}}, {"a.src", "/dev/full"}, 8}),
    [](const auto& info) { return info.param.Name; });

// The command line is talmorex's: its help and version, its refusal of an
// unknown long option, and --every.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DistributedFailure,
    ::testing::Values(
        SameRun{"Help", {}, {"--help"}, 0}, SameRun{"Version", {}, {"a.src", "--version"}, 0},
        SameRun{"UnknownLongOption", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--thread=2"}, 1},
        SameRun{"EveryThirdFrame", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--every=3"}, 0},
        SameRun{"QuietSuccess", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--quiet", "/t"}, 0},
        SameRun{"Check", {{"a.src", GeneratedCloud(5)}}, {"--check", "a.src", "/t"}, 0},
        SameRun{"CheckFailure", {{"a.src", "DefEntorno = { }"}}, {"--check", "a.src"}, 3},
        SameRun{"QuietFailure", {{"a.src", Runaway()}, {"a.fms", kOld}}, {"a.src", "--quiet"}, 6},
        SameRun{"ExchangeTimeout", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--exchange-timeout=0.5"}, 0},
        SameRun{
            "ExchangeTimeoutAsNextArgument", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--exchange-timeout", "0.5"}, 0},
        SameRun{"BadExchangeTimeout", {{"a.src", GeneratedCloud(5)}}, {"a.src", "--exchange-timeout=0"}, 1}),
    [](const auto& info) { return info.param.Name; });

TEST(DistributedEngine, AFailureIsReportedOnceAndTheOldFileStays) {
  // What the comparison above takes from talmorex, said directly.
  TempDir dir;
  WriteFileBytes(dir / "a.src", "DefEntorno = { Tiempo = 1; IncTemporal = 0.5 SpaceDimension = 2; }");
  WriteFileBytes(dir / "a.fms", "old");
  const JobResult job = TalmorexMpi(dir, 3, {"a.src"});
  EXPECT_EQ(3, job.Run.ExitCode);
  const std::string& out = job.Run.Out;
  EXPECT_EQ(out.find(kBanner), 0u);
  EXPECT_EQ(out.find(kBanner, 1), std::string::npos) << "the banner is written once:\n" << out;
  const std::size_t quit = out.find(" QUIT. Se cometieron 1 errores\n");
  ASSERT_NE(quit, std::string::npos) << out;
  EXPECT_EQ(out.find(" QUIT.", quit + 1), std::string::npos) << "the verdict is written once:\n" << out;
  EXPECT_EQ(ReadFileBytes(dir / "a.fms"), "old");
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
}

#ifdef ALLOCATION_SHIM
// Free bodies in three dimensions, a frame of each cycle (for the memory
// case, which only the allocation shim makes possible).
std::string FreeBodies(int bodies, int cycles) {
  std::string s = "DefEntorno = { Tiempo = " + std::to_string(cycles) +
                  "; IncTemporal = 1; SpaceDimension = 3; NumCampos = 0; NumBodys = " + std::to_string(bodies) +
                  "; }\nDefSistema = {";
  for (int i = 0; i < bodies; ++i)
    s += std::string(i ? "," : "") + " { {" + std::to_string(i) + ".125,1,2}, {0.5,0,1}, {}, {} }";
  return s + " }";
}
#endif

// Memory refused on one process ends every process with exit code 6 and
// talmorex's memory message, once, and leaves the old movement file.
// Below a megabyte Open MPI itself would be refused what it needs.
TEST(DistributedEngine, MemoryRefusedOnAnyProcessEndsEveryProcess) {
#ifndef ALLOCATION_SHIM
  GTEST_SKIP() << "AddressSanitizer's allocator cannot be made to fail by size";
#else
  constexpr long kRefuseFrom = 1100000;
  const std::string message = " ERROR - No puedo conseguir memoria\n";
  {
    SCOPED_TRACE("the first process's movement writer, as talmorex's");
    // Two bodies for 100000 cycles: the writer's block outgrows the limit.
    const std::string source =
        "DefEntorno = { Tiempo = 100; IncTemporal = 0.001; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
        "DefSistema = { { {0, 0}, {0, 0}, {Grav}, {100} }, { {10, 0}, {0, 1}, {Grav}, {1} } }";
    TempDir alone, shared;
    for (const TempDir* dir : {&alone, &shared}) {
      WriteFileBytes(*dir / "a.src", source);
      WriteFileBytes(*dir / "a.fms", kOld);
    }
    const RunResult expected = RunProgram(
        TALMOREX_PATH, {"a.src"}, alone.Path(), "",
        {std::string("LD_PRELOAD=") + ALLOCATION_SHIM, "FAIL_ALLOCATIONS_FROM=" + std::to_string(kRefuseFrom)});
    ASSERT_EQ(6, expected.ExitCode);
    ASSERT_EQ(message, expected.Out.substr(expected.Out.size() - message.size()));
    const JobResult job = TalmorexMpi(shared, 3, {"a.src"}, Watch::kEachProcess, Refusal{0, kRefuseFrom});
    EXPECT_EQ(expected.Out, job.Run.Out);
    EXPECT_EQ(3u, job.ProcessExit.size());
    for (const auto& [rank, code] : job.ProcessExit) EXPECT_EQ(6, code) << "process " << rank;
    EXPECT_EQ(kOld, ReadFileBytes(shared / "a.fms"));
  }
  {
    SCOPED_TRACE("the last process's copy of the body table");
    // 15000 bodies: a table of 1.4 MB, which the last process cannot have.
    TempDir alone, shared;
    for (const TempDir* dir : {&alone, &shared}) {
      WriteFileBytes(*dir / "a.src", FreeBodies(15000, 2));
      WriteFileBytes(*dir / "a.fms", kOld);
    }
    const RunResult whole = Talmorex(alone, {"a.src", "b.fms"});
    ASSERT_EQ(0, whole.ExitCode);
    const std::string read = " Lectura de sistema OK.                  \n";
    const std::size_t readEnd = whole.Out.find(read);
    ASSERT_NE(std::string::npos, readEnd);
    const JobResult job = TalmorexMpi(shared, 3, {"a.src", "b.fms"}, Watch::kEachProcess, Refusal{2, kRefuseFrom});
    // Everything talmorex says up to the end of the reading, then the message.
    const std::string& out = job.Run.Out;
    EXPECT_TRUE(out == whole.Out.substr(0, readEnd + read.size()) + message)
        << "the job's console ends: " << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
    EXPECT_EQ(3u, job.ProcessExit.size());
    for (const auto& [rank, code] : job.ProcessExit) EXPECT_EQ(6, code) << "process " << rank;
    EXPECT_EQ(FolderEntries(shared.Path()), (std::vector<std::string>{"a.fms", "a.src"}));
  }
#endif
}

// A run stopped at a checkpoint goes on with any number of processes, and
// with talmorex alone, to the bytes of a run never stopped: the state a
// checkpoint saves is whole, whoever moved which bodies.  mpirun passes
// SIGUSR1 on to every process of its job; SIGTERM it answers by ending
// the job itself within a second.
TEST(DistributedEngine, ARunStoppedAtACheckpointGoesOnWithAnyNumberOfProcesses) {
  const std::string source = GeneratedCloud(97, "20", "0.01");
  const std::vector<std::string> outputs = {"run.fms", "--every=5", "--energy=run.energy", "--netcdf=run.nc"};
  TempDir alone;
  WriteFileBytes(alone / "a.src", source);
  std::vector<std::string> args = {"a.src"};
  args.insert(args.end(), outputs.begin(), outputs.end());
  ASSERT_EQ(Talmorex(alone, args).ExitCode, 0);
  args.push_back("--checkpoint=run.ckpt");
  struct Case {
    int Stopped;  // the processes of the run stopped, or 0 for talmorex alone
    int Resumed;  // and of the one that goes on
  };
  for (const Case k : {Case{3, 2}, Case{0, 4}, Case{2, 0}}) {
    const std::string where = std::to_string(k.Stopped) + " processes, then " + std::to_string(k.Resumed);
    SCOPED_TRACE(where);
    TempDir dir;
    WriteFileBytes(dir / "a.src", source);
    // Stopped once its progress shows.
    std::vector<std::string> command = {"-k",
                                        "10",
                                        kJobTimeout,
                                        "/bin/sh",
                                        "-c",
                                        "\"$@\" >out & p=$!; while kill -0 $p && ! grep -q 'Hecho: 5 %' out; do "
                                        "sleep 0.01; done; kill -USR1 $p; wait $p; echo $?",
                                        "sh"};
    if (k.Stopped > 0) {
      const std::vector<std::string> mpirun = Mpirun(k.Stopped);
      command.insert(command.end(), mpirun.begin(), mpirun.end());
      command.push_back(TALMOREX_MPI_PATH);
    } else {
      command.push_back(TALMOREX_PATH);
    }
    command.insert(command.end(), args.begin(), args.end());
    const RunResult stop = RunProgram("/usr/bin/timeout", command, dir.Path(), "", JobEnvironment());
    ASSERT_EQ(stop.Out, "9\n") << stop.Err;
    ASSERT_TRUE(testing_support::FileExists(dir / "run.ckpt"));
    const int code = k.Resumed > 0 ? TalmorexMpi(dir, k.Resumed, {"--resume=run.ckpt", "--threads=2"}).Run.ExitCode
                                   : Talmorex(dir, {"--resume=run.ckpt"}).ExitCode;
    ASSERT_EQ(code, 0);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "out", "run.energy", "run.fms", "run.nc"}));
    for (const char* name : {"run.fms", "run.energy", "run.nc"})
      EXPECT_TRUE(ReadFileBytes(dir / name) == ReadFileBytes(alone / name)) << name << " differs";
  }
}

// The rank of a line "talmorex: process R of P (HOST) had no answer within
// S s at the exchange of cycle N; the job ends with exit code 10", or -1
// when text is no such line.
int WaitedTooLong(const std::string& text, int processes, int seconds) {
  const std::string head = "talmorex: process ";
  const std::string of = " of " + std::to_string(processes) + " (";
  const std::string within = ") had no answer within " + std::to_string(seconds) + " s at the exchange of cycle ";
  const std::string tail = "; the job ends with exit code 10";
  if (text.rfind(head, 0) != 0 || !text.ends_with(tail)) return -1;
  std::size_t at = head.size();
  const std::size_t digits = text.find_first_not_of("0123456789", at);
  if (digits == at || text.compare(digits, of.size(), of) != 0) return -1;
  const int rank = std::stoi(text.substr(at, digits - at));
  at = text.find(within, digits + of.size());
  if (at == std::string::npos) return -1;
  const std::string cycle = text.substr(at + within.size(), text.size() - tail.size() - at - within.size());
  if (cycle.empty() || cycle[0] == '0' || cycle.find_first_not_of("0123456789") != std::string::npos) return -1;
  return rank;
}

// A process that stops answering (SIGSTOP: a process swapped out, hung
// on a file system, or on a host whose network went away) leaves the
// others waiting at the next exchange.  Within --exchange-timeout and a
// few seconds every process has ended and mpirun with exit code 10; a
// waiting process has said where it waited; the old movement file is as
// it was and nothing else is left, also when the outputs go through a
// hidden temporary file (a file system without O_TMPFILE).  With mpirun
// stopped too, no abort gets through: the waiting processes end on their
// own, with exit code 10, while mpirun cannot even reap them, and process
// 0 has removed its temporary files itself.  The stopped processes are
// ended by mpirun, or else by the test.
TEST(DistributedEngine, AProcessThatStopsAnsweringEndsTheJobWithinTheDeadline) {
  constexpr int kSeconds = 2;
  constexpr int kAbortSeconds = 2;  // the watchdog's, after the deadline
  constexpr int kLeeway = 5;        // for the abort, on a busy machine, under the sanitizers
  struct Case {
    const char* Name;
    int Stopped;                    // the rank stopped
    bool MpirunToo;                 // mpirun is stopped with it
    std::vector<std::string> Also;  // the job's environment besides
  };
  std::vector<Case> cases = {{"process 0 stopped", 0, false, {}},
                             {"the last process stopped", 2, false, {}},
                             {"the last process and mpirun stopped", 2, true, {}}};
#ifdef NO_TMPFILE_SHIM
  const std::vector<std::string> hidden = {"LD_PRELOAD=" NO_TMPFILE_SHIM,
                                           WithOption("ASAN_OPTIONS", "verify_asan_link_order=0")};
  cases.push_back({"the last process stopped, the outputs in hidden temporary files", 2, false, hidden});
  cases.push_back({"the last process and mpirun stopped, the outputs in hidden temporary files", 2, true, hidden});
#endif
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TempDir dir, marks;
    WriteFileBytes(dir / "a.src", GeneratedCloud(300, "200", "0.01"));
    WriteFileBytes(dir / "a.fms", kOld);
    // Each process writes down its number before it becomes talmorex-mpi;
    // once the progress shows, one is stopped (and mpirun), and the time
    // is taken from there to mpirun's end, or, with mpirun stopped, until
    // every other process has ended (a zombie that mpirun cannot reap:
    // its wait status is written down, then mpirun goes on).  Then
    // whatever is left of the job two seconds on (a killed process under
    // the sanitizers may still be unmapping its memory when mpirun ends)
    // is named, continued and killed.
    const std::string script =
        "m=$1; r=$2; both=$3; shift 3; \"$@\" >$m/out 2>$m/err & p=$!; "
        "while kill -0 $p 2>/dev/null && ! grep -q 'Hecho: 5 %' $m/out; do sleep 0.01; done; "
        "kill -STOP $(cat $m/pid.$r); [ $both = 0 ] || kill -STOP $p; a=$(date +%s%N); "
        "ended() { for f in $m/pid.*; do [ $f = $m/pid.$r ] || awk '$3 != \"Z\" { exit 1 }' /proc/$(cat $f)/stat "
        "2>/dev/null || return 1; done; }; "
        "if [ $both = 1 ]; then n=0; until ended || [ $n -ge 300 ]; do sleep 0.05; n=$((n + 1)); done; "
        "b=$(date +%s%N); for f in $m/pid.*; do [ $f = $m/pid.$r ] || awk '{ print \"status\", $52 }' "
        "/proc/$(cat $f)/stat >>$m/statuses; done; kill -CONT $p; fi; "
        "wait $p; c=$?; [ $both = 1 ] || b=$(date +%s%N); "
        "alive() { kill -0 $1 2>/dev/null && ! grep -q '^[^ ]* ([^)]*) Z' /proc/$1/stat; }; "
        "left=; for f in $m/pid.*; do q=$(cat $f); n=0; while alive $q && [ $n -lt 40 ]; do sleep 0.05; n=$((n + 1)); "
        "done; if alive $q; then left=\"$left $q\"; kill -CONT $q; kill -KILL $q; fi; done; "
        "echo \"$c $(( (b - a) / 1000000 ))$left\"; cat $m/statuses 2>/dev/null; true";
    std::vector<std::string> command = {"-k",
                                        "10",
                                        kJobTimeout,
                                        "/bin/sh",
                                        "-c",
                                        script,
                                        "sh",
                                        marks.Path(),
                                        std::to_string(k.Stopped),
                                        k.MpirunToo ? "1" : "0"};
    const std::vector<std::string> mpirun = Mpirun(3);
    command.insert(command.end(), mpirun.begin(), mpirun.end());
    const std::vector<std::string> wrapper = {"/bin/sh",
                                              "-c",
                                              "echo $$ >" + marks.Path() + "/pid.$OMPI_COMM_WORLD_RANK; exec \"$@\"",
                                              "sh",
                                              TALMOREX_MPI_PATH,
                                              "a.src",
                                              "--threads=2",
                                              "--exchange-timeout=" + std::to_string(kSeconds)};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    std::vector<std::string> environment = JobEnvironment();
    environment.insert(environment.end(), k.Also.begin(), k.Also.end());
    const RunResult run = RunProgram("/usr/bin/timeout", command, dir.Path(), "", environment);
    const std::string err = ReadFileBytes(marks / "err");
    std::istringstream said(run.Out);
    int code = -1;
    long ms = -1;
    std::string left;
    said >> code >> ms;
    std::getline(said, left);
    EXPECT_EQ(10, code) << run.Out << run.Err << err;
    EXPECT_GE(ms, kSeconds * 1000 - 100) << "the others did not wait for the deadline";
    EXPECT_LE(ms, (kSeconds + (k.MpirunToo ? kAbortSeconds : 0) + kLeeway) * 1000) << err;
    EXPECT_EQ("", left) << "processes of the job still there after mpirun ended";
    if (k.MpirunToo) {
      // Exit code 10 as waitpid reports it, for each of the other two.
      std::string word, statuses;
      int status = 0, count = 0;
      while (said >> word >> status) {
        EXPECT_EQ(10 << 8, status) << run.Out;
        ++count;
      }
      EXPECT_EQ(2, count) << run.Out;
    }
    // A process that waited names itself and where.  (The stopped one,
    // continued to be ended, may find its own deadline passed too.)
    int waited = 0;
    std::istringstream lines(err);
    for (std::string text; std::getline(lines, text);) {
      const int rank = WaitedTooLong(text, 3, kSeconds);
      if (rank >= 0 && rank != k.Stopped) ++waited;
    }
    EXPECT_GE(waited, 1) << err;
    EXPECT_EQ(kOld, ReadFileBytes(dir / "a.fms"));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.fms", "a.src"}));
  }
}

}  // namespace
}  // namespace engine_e2e
