// The atomic output: a file appears complete under its name or not at
// all; links are written through, permissions kept, devices and streams
// written in place; every failure leaves the name as it was.
#include "common/atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/run_program.h"

namespace {

using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Opens, writes and commits in one go: 0 when the file is in place, 1 when the name is refused.
// The result of the write is dropped because a failed write is remembered and makes the commit
// fail, as the file size test below checks.
int Put(const std::string& name, const std::string& bytes) {
  common::AtomicOutput out;
  if (common::OpenOutput(out, name)) return 1;
  common::WriteOutput(out, bytes.data(), bytes.size());
  return common::CommitOutput(out);
}

// Follows links, so tests that ask about a link itself call lstat instead. The result of stat is
// not checked; the record starts zeroed, so a missing file shows mode 0 and inode 0, not stray
// memory.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

TEST(AtomicOutput, TheFileAppearsOnlyAtTheCommit) {
  TempDir dir;
  common::AtomicOutput out;
  ASSERT_EQ(common::OpenOutput(out, dir / "new.out"), 0);
  ASSERT_EQ(common::WriteOutput(out, "part one, ", 10), 0);
  // The direct write and the stream share one output: the commit has to flush the stream, and its
  // text must land after the bytes written before it.
  std::fputs("part two", common::OutputStream(out));
  EXPECT_FALSE(testing_support::FileExists(dir / "new.out"));
  ASSERT_EQ(common::CommitOutput(out), 0);
  EXPECT_EQ(ReadFileBytes(dir / "new.out"), "part one, part two");
  // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
  // gives an expected mode of 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(StatOf(dir / "new.out").st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"new.out"});
}

TEST(AtomicOutput, AReplacedFileKeepsItsPermissions) {
  // None of these is 0644, the mode a new file gets under the common mask 022, so a replacement
  // made with default permissions would show.
  for (mode_t mode : {0600, 0640, 0604}) {
    TempDir dir;
    WriteFileBytes(dir / "old.out", "old");
    chmod((dir / "old.out").c_str(), mode);
    // The old file still holds its inode while the new one is written beside it, so a different
    // number afterwards proves a replacement.
    const ino_t before = StatOf(dir / "old.out").st_ino;
    ASSERT_EQ(Put(dir / "old.out", "new"), 0) << mode;
    EXPECT_EQ(ReadFileBytes(dir / "old.out"), "new");
    EXPECT_EQ(StatOf(dir / "old.out").st_mode & 0777, mode);
    EXPECT_NE(StatOf(dir / "old.out").st_ino, before) << "replaced whole, not rewritten in place";
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.out"});
  }
}

TEST(AtomicOutput, LinksAreWrittenThrough) {
  TempDir dir;
  mkdir((dir / "store").c_str(), 0755);
  WriteFileBytes(dir / "store/kept.out", "old");
  chmod((dir / "store/kept.out").c_str(), 0600);
  // The targets are relative, so they must be resolved from the folder of the link, not from the
  // working directory. link2.out leads to link.out and on to store/kept.out; dangling.out names a
  // file that does not exist until the output creates it.
  ASSERT_EQ(symlink("store/kept.out", (dir / "link.out").c_str()), 0);
  ASSERT_EQ(symlink("link.out", (dir / "link2.out").c_str()), 0);
  ASSERT_EQ(symlink("store/missing.out", (dir / "dangling.out").c_str()), 0);
  ASSERT_EQ(Put(dir / "link2.out", "through two links"), 0);
  ASSERT_EQ(Put(dir / "dangling.out", "created"), 0);
  EXPECT_EQ(ReadFileBytes(dir / "store/kept.out"), "through two links");
  EXPECT_EQ(StatOf(dir / "store/kept.out").st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileBytes(dir / "store/missing.out"), "created");
  for (const char* link : {"link.out", "link2.out", "dangling.out"}) {
    struct stat st;
    // A stat would follow the link and report the file behind it; lstat shows whether the link
    // itself was replaced by a plain file.
    ASSERT_EQ(lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(FolderEntries(dir / "store"), (std::vector<std::string>{"kept.out", "missing.out"}));
}

// The temporary name stays short whatever the destination's length.
TEST(AtomicOutput, NamesUpToTheComponentLimitWorkEveryTime) {
  // 255 bytes is the usual limit of one name. A temporary name made by adding even six characters
  // to the destination would already fail at 250.
  for (std::size_t length : {250, 254, 255}) {
    TempDir dir;
    const std::string name = dir / (std::string(length - 4, 'n') + ".out");
    // Run 0 creates the file, runs 1 and 2 replace it; a temporary file left by any of them would
    // raise the count of entries above one.
    for (int run = 0; run < 3; ++run) {
      ASSERT_EQ(Put(name, "run " + std::to_string(run)), 0) << length << " bytes, run " << run;
      EXPECT_EQ(ReadFileBytes(name), "run " + std::to_string(run));
    }
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u);
  }
}

TEST(AtomicOutput, RefusedNamesSayWhy) {
  TempDir dir;
  mkdir((dir / "folder").c_str(), 0755);
  // A link to itself can never be resolved, which the system reports as ELOOP.
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  struct Case {
    std::string Name;
    int Error;
  };
  const Case cases[] = {
      {"", ENOENT},          {dir / "missing/x.out", ENOENT}, {dir / "folder", EISDIR},
      {dir / "loop", ELOOP}, {"/proc/x.out", ENOENT},
  };
  for (const Case& c : cases) {
    common::AtomicOutput out;
    EXPECT_EQ(common::OpenOutput(out, c.Name), 1) << c.Name;
    EXPECT_EQ(out.Error, c.Error) << c.Name << ": " << std::strerror(out.Error);
    // A refused open must leave no descriptor behind, just as the folder listing after the loop
    // shows that it leaves no file.
    EXPECT_EQ(out.Descriptor, -1);
  }
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"folder", "loop"}));
}

TEST(AtomicOutput, ADiscardedOutputLeavesTheOldFile) {
  TempDir dir;
  WriteFileBytes(dir / "old.out", "old");
  common::AtomicOutput out;
  ASSERT_EQ(common::OpenOutput(out, dir / "old.out"), 0);
  common::WriteOutput(out, "new", 3);
  // This text may still sit in the stream's buffer, so the discard has to drop it without letting
  // it reach the old file.
  std::fputs("more", common::OutputStream(out));
  common::DiscardOutput(out);
  EXPECT_EQ(ReadFileBytes(dir / "old.out"), "old");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.out"});
}

// A partial output: written under NAME.partial with its length and CRC-32
// counted; until a checkpoint keeps it, a discard removes it like any
// temporary file; once kept, it outlives the discard, and is taken up
// again cut back to a length, to be put in place at the commit.
TEST(AtomicOutput, APartialOutputIsKeptForItsResumption) {
  TempDir dir;
  WriteFileBytes(dir / "old.out", "old");
  {
    common::AtomicOutput out;
    ASSERT_EQ(common::OpenPartialOutput(out, dir / "old.out"), 0);
    common::WriteOutput(out, "abc", 3);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"old.out", "old.out.partial"}));
    common::DiscardOutput(out);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.out"});
  }
  common::AtomicOutput out;
  ASSERT_EQ(common::OpenPartialOutput(out, dir / "old.out"), 0);
  common::WriteOutput(out, "first ", 6);
  EXPECT_EQ(out.Length, 6u);
  EXPECT_EQ(out.Crc, crc32_z(0, reinterpret_cast<const Bytef*>("first "), 6));
  ASSERT_EQ(common::SyncOutput(out), 0);
  // Copied here because the count moves on with the next write, while the resumption needs the
  // value for the first 6 bytes.
  const std::uint32_t crc = out.Crc;
  common::KeepPartialOutput(out);
  // Written after the checkpoint, so the kept file holds 10 bytes of which only the first 6 are
  // vouched for.
  common::WriteOutput(out, "lost", 4);
  common::DiscardOutput(out);
  EXPECT_EQ(ReadFileBytes(dir / "old.out.partial"), "first lost");
  EXPECT_EQ(ReadFileBytes(dir / "old.out"), "old");

  common::AtomicOutput again;
  // Cuts "first lost" back to the 6 bytes of "first ". Length and CRC go on from there, so 6 more
  // bytes give 12 and the checksum of the whole text, not of the new part alone.
  ASSERT_EQ(common::ResumePartialOutput(again, dir / "old.out", dir / "old.out.partial", 6, crc), 0);
  common::WriteOutput(again, "second", 6);
  EXPECT_EQ(again.Length, 12u);
  EXPECT_EQ(again.Crc, crc32_z(0, reinterpret_cast<const Bytef*>("first second"), 12));
  ASSERT_EQ(common::CommitOutput(again), 0);
  EXPECT_EQ(ReadFileBytes(dir / "old.out"), "first second");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.out"});
}

// A partial output must be a file it can cut back: streams and devices
// are refused; and one a run still writes (it holds its lock) cannot be
// taken up.
TEST(AtomicOutput, APartialOutputIsAFileOfOneRun) {
  TempDir dir;
  for (const char* name : {"/dev/null", "/dev/stdout"}) {
    common::AtomicOutput out;
    EXPECT_EQ(common::OpenPartialOutput(out, name), 1) << name;
    EXPECT_EQ(out.Error, ESPIPE) << name;
  }
  common::AtomicOutput writing;
  ASSERT_EQ(common::OpenPartialOutput(writing, dir / "a.out"), 0);
  common::KeepPartialOutput(writing);
  // Tried from a child process, as a second run would be: some kinds of file lock never refuse the
  // process that holds them.
  const int taken = RunInChild([&] {
    common::AtomicOutput other;
    return common::ResumePartialOutput(other, dir / "a.out", dir / "a.out.partial", 0, 0) == 1 && other.Error == EBUSY
               ? 0
               : 1;
  });
  EXPECT_EQ(taken, 0);
  // Gives up the lock but leaves the kept file, so the same resumption now succeeds. Length 0 goes
  // with CRC 0, the CRC-32 of no bytes.
  common::DiscardOutput(writing);
  common::AtomicOutput after;
  EXPECT_EQ(common::ResumePartialOutput(after, dir / "a.out", dir / "a.out.partial", 0, 0), 0);
  common::DiscardOutput(after);
}

// A file size limit makes the disk "full" part way: the commit refuses,
// through the raw writes as through the stream, and the old file stays.
TEST(AtomicOutput, AWriteThatFailsKeepsTheOldFile) {
  for (int throughStream = 0; throughStream < 2; ++throughStream) {
    TempDir dir;
    WriteFileBytes(dir / "old.out", "old");
    // The limit and the ignored signal apply to a whole process, so they are set in a child and
    // the test program keeps its own.
    const int result = RunInChild([&] {
      // By default this signal ends the process at the limit; ignored, it lets the write fail with
      // EFBIG instead.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{100, 100};
      setrlimit(RLIMIT_FSIZE, &limit);
      common::AtomicOutput out;
      if (common::OpenOutput(out, dir / "old.out")) return 10;
      // One byte more than the limit of 100.
      const std::string bytes(101, 'x');
      // Bytes sent through the stream may wait in its buffer, so their failure may only appear
      // when the commit flushes them.
      if (throughStream)
        std::fwrite(bytes.data(), 1, bytes.size(), common::OutputStream(out));
      else
        common::WriteOutput(out, bytes.data(), bytes.size());
      if (common::CommitOutput(out) == 0) return 11;
      return out.Error == EFBIG ? 0 : 12;
    });
    EXPECT_EQ(result, 0) << (throughStream ? "through the stream" : "written directly");
    EXPECT_EQ(ReadFileBytes(dir / "old.out"), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"old.out"});
  }
}

TEST(AtomicOutput, DevicesAreWrittenInPlace) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);
  // /dev/full opens like any device but refuses each write with ENOSPC, so the error has to
  // surface at the commit.
  ASSERT_EQ(symlink("/dev/full", (dir / "full").c_str()), 0);
  EXPECT_EQ(Put(dir / "null", "gone"), 0);
  common::AtomicOutput out;
  ASSERT_EQ(common::OpenOutput(out, dir / "full"), 0);
  EXPECT_TRUE(out.InPlace);
  common::WriteOutput(out, "x", 1);
  EXPECT_EQ(common::CommitOutput(out), 1);
  EXPECT_EQ(out.Error, ENOSPC);
  for (const char* name : {"null", "full"}) {
    struct stat st;
    ASSERT_EQ(lstat((dir / name).c_str(), &st), 0);
    // A rename onto the name would have left a plain file here; the link must remain and still
    // lead to a character device.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    EXPECT_TRUE(S_ISCHR(StatOf(dir / name).st_mode)) << name;
  }
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"full", "null"}));
}

// The names of the process's own streams, and any name of a file it holds
// open, are written into that very stream: a log that standard output
// appends to is appended to, never replaced.
TEST(AtomicOutput, TheProcesssOwnStreamsAreWrittenInPlace) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "by its path"}) {
    TempDir dir;
    WriteFileBytes(dir / "build.log", "old log\n");
    const ino_t before = StatOf(dir / "build.log").st_ino;
    const int result = RunInChild([&] {
      // Descriptor 1 of the child becomes the log, opened for appending, so "data" must follow the
      // old line.
      const int log = open((dir / "build.log").c_str(), O_WRONLY | O_APPEND);
      if (log < 0 || dup2(log, 1) < 0) return 10;
      close(log);
      common::AtomicOutput out;
      // "by its path" is a marker for the log's real path, which must be recognised as the file
      // already open on descriptor 1.
      const std::string target = std::string(name) == "by its path" ? dir / "build.log" : name;
      if (common::OpenOutput(out, target)) return 11;
      if (!out.InPlace || !out.ToStandardOutput) return 12;
      common::WriteOutput(out, "data\n", 5);
      return common::CommitOutput(out) == 0 ? 0 : 13;
    });
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(ReadFileBytes(dir / "build.log"), "old log\ndata\n") << name;
    EXPECT_EQ(StatOf(dir / "build.log").st_ino, before) << name;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"build.log"}) << name;
  }
}

// A stream that is closed, or open only for reading, is nothing to write:
// its name is refused, and no file is put where it points.
TEST(AtomicOutput, AStreamThatCannotBeWrittenIsRefused) {
  TempDir dir;
  WriteFileBytes(dir / "input.txt", "input");
  const int result = RunInChild([&] {
    close(1);
    // With 1 closed, open may return 1 itself as the lowest free descriptor; the close after dup2
    // frees it again, leaving 0 open for reading only and 1 closed.
    const int input = open((dir / "input.txt").c_str(), O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0) return 10;
    close(input);
    common::PrepareOutputs();
    int failures = 0;
    for (const std::string name : {"/dev/stdout", "/proc/self/fd/1", "/dev/stdin", "/dev/fd/0"}) {
      common::AtomicOutput out;
      if (common::OpenOutput(out, name) == 0 || out.Error != EBADF) ++failures;
    }
    common::AtomicOutput out;
    // The file's own path is refused too, since the process holds that file only for reading.
    if (common::OpenOutput(out, dir / "input.txt") == 0 || out.Error != EBADF) ++failures;
    return failures;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(dir / "input.txt"), "input");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"input.txt"});
}

TEST(AtomicOutput, AFileTheUserMayNotWriteIsNotReplaced) {
  const testing_support::Unprivileged who = testing_support::UnprivilegedAccount();
  if (!who.Found) GTEST_SKIP() << "no unprivileged account to run as (no user \"nobody\")";
  TempDir dir;
  // Anyone may create and rename here, so the system itself would allow kept.out to be replaced;
  // the refusal has to come from checking the file's own permissions.
  chmod(dir.Path().c_str(), 0777);
  WriteFileBytes(dir / "kept.out", "kept");
  chmod((dir / "kept.out").c_str(), 0444);
  mkdir((dir / "locked").c_str(), 0555);
  // Rights given up cannot be taken back, so this happens in a child.
  const int result = RunInChild([&] {
    if (testing_support::BecomeUnprivileged(who)) return 10;
    common::AtomicOutput out;
    if (common::OpenOutput(out, dir / "kept.out") == 0 || out.Error != EACCES) return 11;
    // The same record is opened again, which relies on a refused open leaving it fit for use.
    if (common::OpenOutput(out, dir / "locked/new.out") == 0 || out.Error != EACCES) return 12;
    return Put(dir / "free.out", "mine") == 0 ? 0 : 13;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(dir / "kept.out"), "kept");
  EXPECT_EQ(ReadFileBytes(dir / "free.out"), "mine");
  EXPECT_TRUE(FolderEntries(dir / "locked").empty());
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"free.out", "kept.out", "locked"}));
}

}  // namespace
