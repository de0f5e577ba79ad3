// Checkpoints and resumption, as a user meets them: a run stopped by a
// signal or killed outright, again and again, and each time resumed with
// another number of threads, writes the very bytes of a run never
// stopped; a checkpoint or a partial output that is not what the run left
// is refused with nothing touched; the options that do not go together
// are refused before anything is opened.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"

namespace engine_e2e {
namespace {

using testing_support::FileExists;
using testing_support::FolderEntries;

// Long enough to be stopped many times over (about 0.2 s in a plain
// build), with frames that are not every cycle, so that a checkpoint falls
// between written frames as well as on them.
std::string LongCloud() { return GeneratedCloud(96, "120", "0.01"); }

const std::vector<std::string> kOutputs = {"run.fms", "--every=7", "--energy=run.energy", "--netcdf=run.nc"};
const char* const kFinalFiles[] = {"run.fms", "run.energy", "run.nc"};

// The three outputs of the run never stopped.
struct Outputs {
  std::string Movement, Energy, Trajectory;
};

Outputs ReadOutputs(const TempDir& dir) {
  return {ReadFileBytes(dir / "run.fms"), ReadFileBytes(dir / "run.energy"), ReadFileBytes(dir / "run.nc")};
}

const Outputs& Uninterrupted() {
  static const Outputs outputs = [] {
    TempDir dir;
    WriteFileBytes(dir / "a.src", LongCloud());
    std::vector<std::string> args = {"a.src"};
    args.insert(args.end(), kOutputs.begin(), kOutputs.end());
    const RunResult r = Talmorex(dir, args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return ReadOutputs(dir);
  }();
  return outputs;
}

// The last percentage the progress line showed.
int LastPercent(const std::string& out) {
  const std::size_t at = out.rfind("Hecho: ");
  return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 7);
}

std::string ThreadsOption(int threads) { return "--threads=" + std::to_string(threads); }

// A user's loop around a long run: start it with checkpoints, and every
// time it ends before its last cycle (stopped by a signal, or killed with
// no warning at all), go on from its checkpoint if it left one, or start
// it again if it did not; each time on another number of threads.  The
// signals, the moments and the threads come from a seed, shown on a
// failure and taken from CHECKPOINT_SEED to repeat one.
TEST(Checkpoints, AStoppedAndKilledRunResumedWritesTheBytesOfOneNeverStopped) {
  const Outputs& expected = Uninterrupted();
  std::uint32_t seed = std::random_device{}();
  if (const char* given = std::getenv("CHECKPOINT_SEED"))
    seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
  SCOPED_TRACE("CHECKPOINT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGKILL};
  TempDir dir;
  WriteFileBytes(dir / "a.src", LongCloud());
  int percent = 0, stops = 0, kills = 0;
  for (int attempt = 0; attempt < 12; ++attempt) {
    const int signal = signals[random() % std::size(signals)];
    const int threads = 1 + static_cast<int>(random() % 4);
    const bool resuming = FileExists(dir / "run.ckpt");
    std::vector<std::string> args;
    if (resuming) {
      args = {"--resume=run.ckpt", "--checkpoint-every=0.01"};
    } else {
      // Killed before its first checkpoint: what it left counts for
      // nothing, and a new run refuses to write over it until it goes.
      for (const char* name : kFinalFiles) unlink((dir / (std::string(name) + ".partial")).c_str());
      args = {"a.src", "--checkpoint=run.ckpt", "--checkpoint-every=0.01"};
      args.insert(args.end(), kOutputs.begin(), kOutputs.end());
    }
    args.push_back(ThreadsOption(threads));
    // Stopped some way past where the last run got to; the last attempts
    // run to the end.
    const int at = attempt < 8 ? std::min(percent + 1 + static_cast<int>(random() % 15), 97) : 101;
    SCOPED_TRACE("attempt " + std::to_string(attempt) + ": signal " + std::to_string(signal) + " at " +
                 std::to_string(at) + " %, " + std::to_string(threads) + " threads" + (resuming ? ", resumed" : ""));
    const testing_support::SignalledRun run = testing_support::SignalWhenShown(
        TALMOREX_PATH, args, dir.Path(), "Hecho: " + std::to_string(at) + " %", signal);
    if (!run.Shown) {
      ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Out;
      break;
    }
    percent = std::max(percent, LastPercent(run.Result.Out));
    if (signal == SIGKILL) {
      ASSERT_EQ(run.Result.ExitCode, 128 + SIGKILL);
      ++kills;
      continue;
    }
    // A signal that asks stops the run at its next checkpoint, unless the
    // run was already past its last cycle.
    if (run.Result.ExitCode == 0) break;
    ASSERT_EQ(run.Result.ExitCode, 9) << run.Result.Out;
    ASSERT_TRUE(FileExists(dir / "run.ckpt"));
    ++stops;
  }
  if (FileExists(dir / "run.ckpt")) {
    const RunResult r = Talmorex(dir, {"--resume=run.ckpt"});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }
  EXPECT_GT(stops + kills, 0) << "the run was never interrupted";
  const Outputs got = ReadOutputs(dir);
  EXPECT_TRUE(got.Movement == expected.Movement) << "the movement file differs";
  EXPECT_TRUE(got.Energy == expected.Energy) << "the energy table differs";
  EXPECT_TRUE(got.Trajectory == expected.Trajectory) << "the trajectory differs";
  // Done: the checkpoint and the partial files are gone.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "run.energy", "run.fms", "run.nc"}));
}

// A run that stops at a checkpoint says so and how to go on; the outputs
// are not yet under their names.
TEST(Checkpoints, AStoppedRunNamesItsCheckpointAndPutsNoOutputInPlace) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", LongCloud());
  std::vector<std::string> args = {"a.src", "--checkpoint=run.ckpt"};
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  const auto run = testing_support::SignalWhenShown(TALMOREX_PATH, args, dir.Path(), "Hecho: 5 %", SIGTERM);
  ASSERT_TRUE(run.Shown);
  ASSERT_EQ(run.Result.ExitCode, 9);
  for (const char* name : kFinalFiles) {
    EXPECT_FALSE(FileExists(dir / name)) << name;
    EXPECT_TRUE(FileExists(dir / (std::string(name) + ".partial"))) << name;
  }
  const RunResult r = Talmorex(dir, {"--resume=run.ckpt"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find(" Continuando desde el punto de control: run.ckpt (ciclo "), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find(" Proceso terminado. Los datos han sido grabados en run.fms"), std::string::npos) << r.Out;
  EXPECT_TRUE(ReadOutputs(dir).Movement == Uninterrupted().Movement);
}

// What a shell prints of talmorex on a.src into run.fms with
// --checkpoint=run.ckpt and options (its redirections among them), sent
// the signal once its partial file shows: the exit code.  The shell runs
// before first.
std::string SignalWhenWriting(const TempDir& dir, const std::string& options, const std::string& signal,
                              const std::string& before = "") {
  const std::string script = before + "'" + TALMOREX_PATH + "' a.src run.fms --checkpoint=run.ckpt " + options +
                             " & p=$!; while [ ! -s run.fms.partial ]; do sleep 0.01; done; kill -" + signal +
                             " $p; wait $p; echo $?";
  return testing_support::RunProgram("/bin/sh", {"-c", script}, dir.Path()).Out;
}

// The message of a stop goes to standard error, which SignalWhenShown
// does not keep: a stop by hand shows it.
TEST(Checkpoints, TheStopSaysWhereTheRunGoesOn) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", LongCloud());
  EXPECT_EQ(SignalWhenWriting(dir, ">/dev/null 2>err", "TERM"), "9\n");
  const std::string err = ReadFileBytes(dir / "err");
  EXPECT_NE(err.find(" AVISO - Ejecucion detenida en el ciclo "), std::string::npos) << err;
  EXPECT_NE(err.find(": continue con --resume=run.ckpt\n"), std::string::npos) << err;
}

// ---- Refusals -------------------------------------------------------------

// A run stopped once, its files as it left them.
struct StoppedRun {
  TempDir Dir;
  StoppedRun() {
    WriteFileBytes(Dir / "a.src", LongCloud());
    std::vector<std::string> args = {"a.src", "--checkpoint=run.ckpt"};
    args.insert(args.end(), kOutputs.begin(), kOutputs.end());
    const auto run = testing_support::SignalWhenShown(TALMOREX_PATH, args, Dir.Path(), "Hecho: 20 %", SIGTERM);
    EXPECT_EQ(run.Result.ExitCode, 9);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> bytes;
    for (const std::string& name : FolderEntries(Dir.Path())) bytes.push_back(name + ":" + ReadFileBytes(Dir / name));
    return bytes;
  }
};

std::uint32_t Crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The checkpoint's bytes with its checksum made right again.
std::string Resealed(std::string bytes) {
  const std::uint32_t crc = Crc(bytes.substr(0, bytes.size() - 4));
  bytes.replace(bytes.size() - 4, 4, reinterpret_cast<const char*>(&crc), 4);
  return bytes;
}

struct Damage {
  const char* What;
  void (*Do)(const TempDir& dir);
  const char* Reason;  // in the line that gives the reason on standard error
};

void FlipByte(const std::string& path, std::size_t at) {
  std::string bytes = ReadFileBytes(path);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  WriteFileBytes(path, bytes);
}

const Damage kDamages[] = {
    {"no checkpoint", [](const TempDir& d) { unlink((d / "run.ckpt").c_str()); }, "run.ckpt: No such file"},
    {"a source instead", [](const TempDir& d) { WriteFileBytes(d / "run.ckpt", ReadFileBytes(d / "a.src")); },
     "run.ckpt: not a checkpoint of talmorex"},
    {"cut short",
     [](const TempDir& d) {
       const std::string bytes = ReadFileBytes(d / "run.ckpt");
       WriteFileBytes(d / "run.ckpt", bytes.substr(0, bytes.size() / 2));
     },
     "run.ckpt: damaged"},
    {"cut to its first bytes",
     [](const TempDir& d) { WriteFileBytes(d / "run.ckpt", ReadFileBytes(d / "run.ckpt").substr(0, 22)); },
     "run.ckpt: damaged: it is cut short"},
    {"one byte changed", [](const TempDir& d) { FlipByte(d / "run.ckpt", 200); },
     "run.ckpt: damaged: its checksum does not match"},
    {"a newer version",
     [](const TempDir& d) {
       std::string bytes = ReadFileBytes(d / "run.ckpt");
       bytes[20] = 2;  // the version, after the 20 bytes of the magic
       WriteFileBytes(d / "run.ckpt", Resealed(bytes));
     },
     "run.ckpt: written by a newer talmorex"},
    {"another kind of machine",
     [](const TempDir& d) {
       std::string bytes = ReadFileBytes(d / "run.ckpt");
       std::swap(bytes[24], bytes[27]);
       std::swap(bytes[25], bytes[26]);
       WriteFileBytes(d / "run.ckpt", Resealed(bytes));
     },
     "run.ckpt: written on a machine of another kind"},
    {"a partial output gone", [](const TempDir& d) { unlink((d / "run.energy.partial").c_str()); },
     "run.energy.partial: No such file"},
    {"a partial output shorter", [](const TempDir& d) { truncate((d / "run.nc.partial").c_str(), 100); },
     "run.nc.partial: shorter than at the checkpoint"},
    {"a partial output changed", [](const TempDir& d) { FlipByte(d / "run.fms.partial", 300); },
     "run.fms.partial: changed since the checkpoint"},
};

TEST(Checkpoints, AResumptionRefusesWhatIsNotAsTheRunLeftItAndTouchesNothing) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.What);
    StoppedRun stopped;
    damage.Do(stopped.Dir);
    const std::vector<std::string> before = stopped.Files();
    const RunResult r = Talmorex(stopped.Dir, {"--resume=run.ckpt"});
    EXPECT_EQ(r.ExitCode, 2) << r.Out << r.Err;
    EXPECT_NE(r.Out.find(" ERROR - No puedo continuar desde el punto de control: run.ckpt"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Err.find(damage.Reason), std::string::npos) << r.Err;
    EXPECT_TRUE(stopped.Files() == before) << "a file changed";
  }
}

// A partial output that a run still writes (it holds the file's lock) is
// not another run's to write into.
TEST(Checkpoints, AResumptionRefusesOutputsARunStillWrites) {
  StoppedRun stopped;
  const int fd = open((stopped.Dir / "run.fms.partial").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const RunResult r = Talmorex(stopped.Dir, {"--resume=run.ckpt"});
  close(fd);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("run.fms.partial: a run of talmorex still writes it"), std::string::npos) << r.Err;
  EXPECT_EQ(Talmorex(stopped.Dir, {"--resume=run.ckpt"}).ExitCode, 0);
}

// A new run never writes over a checkpoint or a partial output: they may
// be a stopped run's.  Nor may the checkpoint have an output's name, nor
// the outputs of a run that takes checkpoints be anything but files.
TEST(Checkpoints, ANewRunRefusesACheckpointNameItCannotUse) {
  struct Case {
    std::vector<std::string> Args;
    const char* Reason;
  };
  const Case cases[] = {
      {{"a.src", "--checkpoint=old.ckpt"}, "old.ckpt: a file has that name"},
      {{"a.src", "--checkpoint=a.fms"}, "a.fms: an output of the run has that name"},
      {{"a.src", "--checkpoint=a.fms.partial"}, "a.fms.partial: an output of the run has that name"},
      {{"a.src", "--checkpoint=nodir/x.ckpt"}, "nodir/x.ckpt: No such file or directory"},
      {{"a.src", "/dev/null", "--checkpoint=x.ckpt"}, "a run that takes checkpoints writes its outputs to files"},
      {{"a.src", "a.fms", "--energy=old.energy", "--checkpoint=x.ckpt"},
       "old.energy: its .partial file is a stopped run's: go on with --resume, or remove it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.back());
    TempDir dir;
    WriteFileBytes(dir / "a.src", GeneratedCloud(4));
    WriteFileBytes(dir / "old.ckpt", "kept");
    WriteFileBytes(dir / "old.energy.partial", "a stopped run's");
    const RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, 2) << r.Out;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "old.ckpt", "old.energy.partial"}));
    EXPECT_EQ(ReadFileBytes(dir / "old.ckpt"), "kept");
    EXPECT_EQ(ReadFileBytes(dir / "old.energy.partial"), "a stopped run's");
  }
}

TEST(Checkpoints, OptionsThatDoNotGoTogetherAreRefused) {
  struct Case {
    std::vector<std::string> Args;
    const char* Reason;
  };
  const Case cases[] = {
      {{"--resume=r.ckpt", "a.src"}, "--resume takes no file names"},
      {{"--resume=r.ckpt", "--every=2"}, "--resume takes neither --every nor --checkpoint"},
      {{"--resume=r.ckpt", "--checkpoint=s.ckpt"}, "--resume takes neither --every nor --checkpoint"},
      {{"--resume=r.ckpt", "--energy=e"}, "--resume takes no outputs"},
      {{"--resume=r.ckpt", "--netcdf=t.nc"}, "--resume takes no outputs"},
      {{"a.src", "--checkpoint-every=5"}, "--checkpoint-every needs --checkpoint=FILE"},
      {{"--resume="}, "option needs a file name: --resume="},
      {{"a.src", "--checkpoint="}, "option needs a file name: --checkpoint="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    TempDir dir;
    WriteFileBytes(dir / "a.src", GeneratedCloud(4));
    const RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.src"});
  }
  for (const char* seconds : {"0", "-1", "abc", "1e3", "", "5s", "31622401", "nan", "inf"}) {
    SCOPED_TRACE(seconds);
    TempDir dir;
    const RunResult r = Talmorex(dir, {"a.src", "--checkpoint=c", std::string("--checkpoint-every=") + seconds});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("option needs a number of seconds above 0"), std::string::npos) << r.Err;
  }
  for (const char* seconds : {"0.5", "600", ".25", "31622400"}) {
    SCOPED_TRACE(seconds);
    TempDir dir;
    WriteFileBytes(dir / "a.src", GeneratedCloud(4));
    const RunResult r = Talmorex(dir, {"a.src", "--checkpoint=c", std::string("--checkpoint-every=") + seconds});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.fms", "a.src"}));
  }
}

// --quiet: a stop is no failure, so only the line on how to go on is
// shown, and the resumed run says nothing at all.
TEST(Checkpoints, AQuietRunStopsAndGoesOnQuietly) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", LongCloud());
  EXPECT_EQ(SignalWhenWriting(dir, "--quiet >out 2>err", "TERM"), "9\n");
  EXPECT_EQ(ReadFileBytes(dir / "out"), "");
  const std::string err = ReadFileBytes(dir / "err");
  EXPECT_EQ(err.rfind(" AVISO - Ejecucion detenida en el ciclo ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  const RunResult resumed = Talmorex(dir, {"--resume=run.ckpt", "--quiet"});
  EXPECT_EQ(resumed.ExitCode, 0);
  EXPECT_EQ(resumed.Out + resumed.Err, "");
}

// Under nohup a hang-up stays ignored: it must not stop the run.
TEST(Checkpoints, AnIgnoredHangUpStaysIgnored) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", LongCloud());
  EXPECT_EQ(SignalWhenWriting(dir, ">/dev/null 2>&1", "HUP", "trap '' HUP; "), "0\n");
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "run.fms"}));
  const RunResult plain = Talmorex(dir, {"a.src", "plain.fms"});
  ASSERT_EQ(plain.ExitCode, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "run.fms") == ReadFileBytes(dir / "plain.fms"));
}

}  // namespace
}  // namespace engine_e2e
