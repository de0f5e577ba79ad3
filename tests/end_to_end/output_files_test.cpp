// The files both programs write, end to end.  Each case is a command as a
// user types it, run by the shell in a fresh folder; the table says its
// exit code and what becomes of the source, the old destination and a log
// beside them, and every other file the folder then holds, so that a
// temporary file left behind shows.  A file system without O_TMPFILE is
// simulated by a shim loaded with LD_PRELOAD ($SHIM); one that cannot keep
// what was written, failing fsync or close (FAIL_AT_COMMIT), by another
// ($FAILING); a disk that fills at the last block by a file size limit one
// byte short of the whole file ($LAST).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/viewer/movement_text.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Sixteen bodies drifting for 3500 cycles: a movement file of two write
// blocks, and more progress text than a pipe holds.
std::string DriftSource() {
  std::string source =
      "DefEntorno = { Tiempo = 3500; IncTemporal = 1; SpaceDimension = 3; NumCampos = 1; NumBodys = 16; }\n"
      "DefSistema = {";
  for (int b = 0; b < 16; ++b) {
    const std::string at = std::to_string(b);
    source += std::string(b ? "," : "") + "\n { {" + at + ", 0, -" + at + "}, {0.125, 0." + at + ", -1}, {Null}, {1} }";
  }
  return source + "\n}\n";
}
const std::string kSource = DriftSource();
const char kOldDestination[] = "an old file\r\n";
const char kOldLog[] = "old log\n";
constexpr mode_t kOldMode = 0600;

// A destination name of 254 bytes, one short of the limit of a name.
const std::string kLongName = std::string(250, 'n') + ".out";

std::string RunAlone(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                     const std::string& output) {
  TempDir dir;
  WriteFileBytes(dir / "input", input);
  RunResult r = RunProgram(program, args, dir.Path());
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  return ReadFileBytes(dir / output);
}

// What each program writes from the tables' inputs in a plain run.
const std::string& MovementFile() {
  static const std::string bytes = RunAlone(TALMOREX_PATH, {"input", "out.fms"}, kSource, "out.fms");
  return bytes;
}
const std::string& ViewedMovement() {
  static const std::string bytes =
      loading_test::EnvironmentText(3, 2, 2) + loading_test::MovementBlockText(loading_test::NumberedRecords(3, 2, 2));
  return bytes;
}
const std::string& Picture() {
  static const std::string bytes =
      RunAlone(RUNDAVEX_PATH, {"input", "--headless", "--png=out.png"}, ViewedMovement(), "out.png");
  return bytes;
}

enum class Is {
  Untouched,  // the same bytes in the same file as before
  Output,     // what the program writes in a plain run
  OldLogThenOutput,
  OldDestination,  // a copy of the old destination's bytes
  Source,          // a copy of the source
  Link,
  Folder,
  Fifo,
  Anything,  // there, whatever it holds
};

struct Expected {
  std::string Path;
  Is What;
};

struct FileCase {
  const char* Command;
  int Exit;
  Is Source, Destination, Log;
  std::vector<Expected> Creates;  // every other file the folder then holds
  const char* Err = "";           // a line standard error must hold
};

// The folder each case starts from.
struct Start {
  const char* SourceName;
  std::string SourceBytes;
  const char* DestinationName;
  const std::string& Output;
};

struct Snapshot {
  std::string Bytes;
  ino_t Inode = 0;
};

Snapshot Take(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return {ReadFileBytes(path), st.st_ino};
}

// Every path under dir, folders and what they hold, sorted.
std::vector<std::string> AllEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : FolderEntries(dir)) {
    names.push_back(name);
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      for (const std::string& inner : AllEntries(dir + "/" + name)) names.push_back(name + "/" + inner);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Check(const std::string& path, Is what, const Snapshot& before, const Start& start, const std::string& label) {
  SCOPED_TRACE(label);
  struct stat st {
  }, target{};
  const int exists = lstat(path.c_str(), &st) == 0;
  // A pipe is never read: that would wait for a writer.
  const std::string bytes = stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) ? ReadFileBytes(path) : "";
  switch (what) {
    case Is::Untouched:
      EXPECT_TRUE(bytes == before.Bytes && st.st_ino == before.Inode) << "changed: " << bytes.substr(0, 80);
      break;
    case Is::Output:
      EXPECT_TRUE(bytes == start.Output) << "holds " << bytes.size() << " bytes: " << bytes.substr(0, 80);
      break;
    case Is::OldLogThenOutput:
      EXPECT_TRUE(bytes == kOldLog + start.Output) << "holds " << bytes.size() << " bytes: " << bytes.substr(0, 80);
      break;
    case Is::OldDestination: EXPECT_EQ(bytes, kOldDestination); break;
    case Is::Source: EXPECT_EQ(bytes, start.SourceBytes); break;
    case Is::Link: EXPECT_TRUE(exists && S_ISLNK(st.st_mode)); break;
    case Is::Folder: EXPECT_TRUE(exists && S_ISDIR(st.st_mode)); break;
    case Is::Fifo: EXPECT_TRUE(exists && S_ISFIFO(st.st_mode)); break;
    case Is::Anything: EXPECT_TRUE(exists); break;
  }
}

std::vector<std::string> Environment() {
  return {"TALMOREX=" TALMOREX_PATH, "RUNDAVEX=" RUNDAVEX_PATH, "SHIM=" NO_TMPFILE_SHIM, "FAILING=" FAILING_COMMIT_SHIM,
          "LONG=" + kLongName, "LAST=" + std::to_string(MovementFile().size() - 1),
          "PNG_LAST=" + std::to_string(Picture().size() - 1),
          // The shim comes before the sanitizers' run time in a sanitized build.
          "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0"};
}

// As holds the account to run as, and environment what it runs in its stead.
void RunCase(const FileCase& c, const Start& start, const testing_support::Unprivileged* as = nullptr,
             const std::vector<std::string>& environment = {}) {
  SCOPED_TRACE(c.Command);
  TempDir dir;
  WriteFileBytes(dir / start.SourceName, start.SourceBytes);
  WriteFileBytes(dir / start.DestinationName, kOldDestination);
  chmod((dir / start.DestinationName).c_str(), kOldMode);
  WriteFileBytes(dir / "build.log", kOldLog);
  if (as != nullptr) {
    chmod(dir.Path().c_str(), 0777);
    chown((dir / start.DestinationName).c_str(), as->Uid, as->Gid);
    chown((dir / "build.log").c_str(), as->Uid, as->Gid);
  }
  const Snapshot source = Take(dir / start.SourceName);
  const Snapshot destination = Take(dir / start.DestinationName);
  const Snapshot log = Take(dir / "build.log");

  const std::vector<std::string> shell = {"-c", c.Command};
  std::vector<std::string> all = Environment();
  all.insert(all.end(), environment.begin(), environment.end());
  RunResult r = as != nullptr ? testing_support::RunProgramUnprivileged(*as, "/bin/sh", shell, dir.Path(), "", all)
                              : RunProgram("/bin/sh", shell, dir.Path(), "", all);

  EXPECT_EQ(r.ExitCode, c.Exit) << r.Err.substr(0, 2000);
  Check(dir / start.SourceName, c.Source, source, start, "the source");
  Check(dir / start.DestinationName, c.Destination, destination, start, "the old destination");
  if (c.Destination == Is::Output) {
    struct stat st {};
    stat((dir / start.DestinationName).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, kOldMode) << "the permissions of the file replaced";
  }
  Check(dir / "build.log", c.Log, log, start, "the log");
  std::vector<std::string> expected = {start.SourceName, start.DestinationName, "build.log"};
  for (const Expected& e : c.Creates) {
    Check(dir / e.Path, e.What, Snapshot{}, start, e.Path.substr(0, 40));
    expected.push_back(e.Path);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(AllEntries(dir.Path()), expected) << "nothing else is left in the folder";
  if (*c.Err) {
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err.substr(0, 2000);
  }
  // Success is claimed only for a file that stands complete.
  if (r.ExitCode != 0) {
    EXPECT_EQ((r.Out + r.Err).find(" Proceso terminado."), std::string::npos);
  }
}

const Start kEngineStart{"a.src", kSource, "out.fms", MovementFile()};

TEST(OutputFiles, TheEnginesFileCases) {
  const FileCase cases[] = {
      {"\"$TALMOREX\" a.src out.fms", 0, Is::Untouched, Is::Output, Is::Untouched, {}},
      // Standard output and any name of a file the process has open are
      // written in place; the messages then go to standard error.
      {"\"$TALMOREX\" a.src /dev/stdout >> build.log",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::OldLogThenOutput,
       {},
       " Proceso terminado. Los datos han sido grabados en /dev/stdout"},
      {"\"$TALMOREX\" a.src build.log >> build.log",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::OldLogThenOutput,
       {},
       " Proceso terminado. Los datos han sido grabados en build.log"},
      {"\"$TALMOREX\" a.src /dev/stdout | cat > piped.fms",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"piped.fms", Is::Output}}},
      {"\"$TALMOREX\" a.src /proc/self/fd/1 | \"$RUNDAVEX\" /dev/stdin --headless",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {}},
      {"\"$TALMOREX\" a.src /dev/stdout >&-",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: /dev/stdout: Bad file descriptor\n"},
      // Messages that cannot be shown are no reason to lose the file; the
      // movement file itself going nowhere is.
      {"{ \"$TALMOREX\" a.src out.fms; echo $? > status; } | head -c 300 > /dev/null; exit $(cat status)",
       0,
       Is::Untouched,
       Is::Output,
       Is::Untouched,
       {{"status", Is::Anything}}},
      {"{ \"$TALMOREX\" a.src /dev/stdout; echo $? > status; } | head -c 300 > /dev/null; exit $(cat status)",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"status", Is::Anything}},
       "talmorex: /dev/stdout: Broken pipe\n"},
      // The source is never its own destination.
      {"\"$TALMOREX\" a.src a.src",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: a.src: the destination is the source file\n"},
      {"cp a.src run.fms && \"$TALMOREX\" run.fms",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"run.fms", Is::Source}},
       "talmorex: run.fms: the destination is the source file\n"},
      {"ln -s a.src same.src && \"$TALMOREX\" a.src same.src",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"same.src", Is::Link}},
       "talmorex: same.src: the destination is the source file\n"},
      // A source with no name to derive one from needs a destination.
      {"\"$TALMOREX\" /dev/stdin < a.src",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: /dev/stdin: not a regular file: name a destination for the movement file\n"},
      {"cat a.src | \"$TALMOREX\" /dev/stdin",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: /dev/stdin: not a regular file"},
      {"mkfifo pipe.src && timeout 10 \"$TALMOREX\" pipe.src",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"pipe.src", Is::Fifo}},
       "talmorex: pipe.src: not a regular file"},
      {"cat a.src | \"$TALMOREX\" /dev/stdin out.fms", 0, Is::Untouched, Is::Output, Is::Untouched, {}},
      // Links are written through; a dangling one creates its target.
      {"mkdir store && ln -s store/new.fms link.fms && \"$TALMOREX\" a.src link.fms",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"store", Is::Folder}, {"store/new.fms", Is::Output}, {"link.fms", Is::Link}}},
      // A name at the length limit, twice: the temporary name stays short.
      {"\"$TALMOREX\" a.src \"$LONG\" && \"$TALMOREX\" a.src \"$LONG\"",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{kLongName, Is::Output}}},
      {"export LD_PRELOAD=\"$SHIM\"; \"$TALMOREX\" a.src \"$LONG\" && \"$TALMOREX\" a.src \"$LONG\"",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{kLongName, Is::Output}}},
      {"LD_PRELOAD=\"$SHIM\" \"$TALMOREX\" a.src out.fms", 0, Is::Untouched, Is::Output, Is::Untouched, {}},
      // A run that fails after it has begun to write removes the hidden
      // temporary file as well (no signal did it here).
      {"printf 'DefEntorno = { Tiempo = 9; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }"
       " DefSistema = { { {0}, {2e38}, {Null}, {1} } }' > far.src && LD_PRELOAD=\"$SHIM\" \"$TALMOREX\" far.src "
       "out.fms",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"far.src", Is::Anything}}},
      // A full disk: the old file stays, and nothing claims success.
      {"\"$TALMOREX\" a.src /dev/full",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: /dev/full: No space left on device\n"},
      {"trap '' XFSZ; prlimit --fsize=$LAST \"$TALMOREX\" a.src out.fms",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: File too large\n"},
      {"trap '' XFSZ; LD_PRELOAD=\"$SHIM\" prlimit --fsize=$LAST \"$TALMOREX\" a.src out.fms",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: File too large\n"},
      // A file system that cannot keep the file: the sync of the new file,
      // the close of a named temporary file before its rename, or the close
      // of an output written in place fails.
      {"FAIL_AT_COMMIT=fsync LD_PRELOAD=\"$FAILING\" \"$TALMOREX\" a.src out.fms",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: Input/output error\n"},
      {"FAIL_AT_COMMIT=fsync LD_PRELOAD=\"$SHIM $FAILING\" \"$TALMOREX\" a.src out.fms",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: Input/output error\n"},
      {"FAIL_AT_COMMIT=close LD_PRELOAD=\"$SHIM $FAILING\" \"$TALMOREX\" a.src out.fms",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: Input/output error\n"},
      {"FAIL_AT_COMMIT=close LD_PRELOAD=\"$FAILING\" \"$TALMOREX\" a.src /dev/stdout >> build.log",
       8,
       Is::Untouched,
       Is::Untouched,
       Is::OldLogThenOutput,
       {},
       "talmorex: /dev/stdout: Input/output error\n"},
      {"\"$TALMOREX\" a.src nodir/x.fms",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: nodir/x.fms: No such file or directory\n"},
  };
  const int strayBefore = FileExists("/dev/stdin.fms");
  for (const FileCase& c : cases) RunCase(c, kEngineStart);
  // The old engine created this as the superuser; never leave it there.
  if (!strayBefore && FileExists("/dev/stdin.fms")) {
    unlink("/dev/stdin.fms");
    ADD_FAILURE() << "/dev/stdin.fms was created";
  }
}

TEST(OutputFiles, TheViewersFileCases) {
  const Start start{"v.fms", ViewedMovement(), "old.png", Picture()};
  const FileCase cases[] = {
      {"\"$RUNDAVEX\" v.fms --headless --png=old.png", 0, Is::Untouched, Is::Output, Is::Untouched, {}},
      {"mkdir store && ln -s store/pic.png link.png && \"$RUNDAVEX\" v.fms --headless --png=link.png &&"
       " \"$RUNDAVEX\" v.fms --headless --png=link.png",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"store", Is::Folder}, {"store/pic.png", Is::Output}, {"link.png", Is::Link}}},
      {"\"$RUNDAVEX\" v.fms --headless --png=/proc/self/fd/2 2>> build.log",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::OldLogThenOutput,
       {}},
      // A picture on standard output is the picture alone: the messages
      // go to standard error.  (Not /dev/stdout: a fault there would
      // replace the system's link.)
      {"\"$RUNDAVEX\" v.fms --headless --png=/proc/self/fd/1 > pic.png",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"pic.png", Is::Output}},
       " Selecionado fichero de movimientos: v.fms\n"},
      {"\"$RUNDAVEX\" v.fms --headless --png=\"$LONG\" && \"$RUNDAVEX\" v.fms --headless --png=\"$LONG\"",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{kLongName, Is::Output}}},
      {"export LD_PRELOAD=\"$SHIM\"; \"$RUNDAVEX\" v.fms --headless --png=\"$LONG\" &&"
       " \"$RUNDAVEX\" v.fms --headless --png=\"$LONG\"",
       0,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{kLongName, Is::Output}}},
      {"trap '' XFSZ; prlimit --fsize=$PNG_LAST \"$RUNDAVEX\" v.fms --headless --png=old.png",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: old.png: File too large\n"},
      {"trap '' XFSZ; LD_PRELOAD=\"$SHIM\" prlimit --fsize=$PNG_LAST \"$RUNDAVEX\" v.fms --headless --png=old.png",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: old.png: File too large\n"},
      {"FAIL_AT_COMMIT=fsync LD_PRELOAD=\"$FAILING\" \"$RUNDAVEX\" v.fms --headless --png=old.png",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: old.png: Input/output error\n"},
      {"\"$RUNDAVEX\" v.fms --headless --png=/dev/full",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: /dev/full: No space left on device\n"},
      {"\"$RUNDAVEX\" v.fms --headless --png=nodir/x.png",
       6,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: nodir/x.png: No such file or directory\n"},
      {"\"$RUNDAVEX\" missing.fms --headless",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "rundavex: missing.fms: No such file or directory\n"},
  };
  for (const FileCase& c : cases) RunCase(c, start);
}

// Where permissions matter the cases run as an account without privileges:
// the superuser passes every permission check.
TEST(OutputFiles, TheCasesWherePermissionsMatter) {
  const testing_support::Unprivileged who = testing_support::UnprivilegedAccount();
  if (!who.Found) GTEST_SKIP() << "no unprivileged account to run as (no user \"nobody\")";
  const testing_support::ProgramCopy talmorex(TALMOREX_PATH, who);
  if (!talmorex.Unreachable().empty()) GTEST_SKIP() << talmorex.Unreachable();
  const FileCase cases[] = {
      {"\"$TALMOREX\" a.src out.fms", 0, Is::Untouched, Is::Output, Is::Untouched, {}},
      {"chmod 444 out.fms && \"$TALMOREX\" a.src out.fms",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {},
       "talmorex: out.fms: Permission denied\n"},
      {"mkdir locked && cp out.fms locked/ && chmod 555 locked && \"$TALMOREX\" a.src locked/out.fms",
       2,
       Is::Untouched,
       Is::Untouched,
       Is::Untouched,
       {{"locked", Is::Folder}, {"locked/out.fms", Is::OldDestination}},
       "talmorex: locked/out.fms: Permission denied\n"},
      {"\"$TALMOREX\" a.src /dev/stdout >> build.log", 0, Is::Untouched, Is::Untouched, Is::OldLogThenOutput, {}},
  };
  for (const FileCase& c : cases) RunCase(c, kEngineStart, &who, {"TALMOREX=" + talmorex.Path()});
}

// The last share of the progress shown, in percent.
int LastProgress(const std::string& out) {
  const std::size_t at = out.rfind("Hecho: ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 7);
}

// A disk full from the first block: the run ends there, not millions of
// cycles later.
TEST(OutputFiles, AFullDiskEndsTheRunAtTheNextBlock) {
  TempDir dir;
  WriteFileBytes(dir / "long.src", ReadFileBytes(std::string(FIXTURES_DIR) + "/faults/long_run.src"));
  WriteFileBytes(dir / "out.fms", kOldDestination);
  RunResult r = RunProgram("/bin/sh", {"-c", "trap '' XFSZ; prlimit --fsize=100000 \"$TALMOREX\" long.src out.fms"},
                           dir.Path(), "", Environment());
  EXPECT_EQ(r.ExitCode, 8);
  EXPECT_LE(LastProgress(r.Out), 2) << "the progress went on to " << LastProgress(r.Out) << " %";
  EXPECT_EQ(r.Err, "talmorex: out.fms: File too large\n");
  EXPECT_EQ(ReadFileBytes(dir / "out.fms"), kOldDestination);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"long.src", "out.fms"}));
}

// The signals that end a program remove the temporary file it was writing
// (a hidden named one where the file system has no O_TMPFILE) and end it
// as they would have.
TEST(OutputFiles, EndingSignalsLeaveNoTemporaryFile) {
  for (int withoutTmpfile : {1, 0}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (withoutTmpfile ? ", without O_TMPFILE" : ""));
      TempDir dir;
      WriteFileBytes(dir / "long.src", ReadFileBytes(std::string(FIXTURES_DIR) + "/faults/long_run.src"));
      WriteFileBytes(dir / "out.fms", kOldDestination);
      std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0"};
      if (withoutTmpfile) environment.push_back("LD_PRELOAD=" NO_TMPFILE_SHIM);
      std::vector<std::string> whileRunning;
      testing_support::SignalledRun run =
          testing_support::SignalWhenShown(TALMOREX_PATH, {"long.src", "out.fms"}, dir.Path(), "Hecho: 1 %", signal,
                                           environment, [&] { whileRunning = FolderEntries(dir.Path()); });
      ASSERT_TRUE(run.Shown) << run.Result.Out.substr(0, 500);
      EXPECT_EQ(run.Result.ExitCode, 128 + signal);
      // The hidden file shows that the simulated file system took effect.
      EXPECT_EQ(whileRunning.size(), withoutTmpfile ? 3u : 2u);
      EXPECT_EQ(ReadFileBytes(dir / "out.fms"), kOldDestination);
      EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"long.src", "out.fms"}));
    }
  }
}

}  // namespace
