// For end-to-end tests: runs a built program in a folder of its own, the
// way a user runs it from a shell, and captures what it writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int ExitCode = -1;        // the exit code, or 128 + signal when it was killed
  std::string Out;          // standard output, byte for byte
  std::string Err;          // standard error
  long PeakResidentKb = 0;  // the largest resident size the program reached
};

// Runs program with args (argument 0 is program itself) in workdir, giving
// it input on standard input (closed after it), with an optional
// environment override list of "NAME=VALUE" entries added to ours.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                     const std::string& input = "", const std::vector<std::string>& extraEnvironment = {});

// Starts program as RunProgram does, reads its standard output until it
// holds sign, calls whenShown (which may look at the files it is writing)
// and sends it the signal.  Shown says whether the sign appeared; the
// result holds the exit code (128 + signal when killed) and the output.
struct SignalledRun {
  int Shown = 0;
  RunResult Result;
};
SignalledRun SignalWhenShown(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workdir, const std::string& sign, int signal,
                             const std::vector<std::string>& extraEnvironment = {},
                             const std::function<void()>& whenShown = {});

// RunProgram with the program held to at most memoryBytes of memory, so
// that a path whose memory grows without bound fails fast instead of
// filling the machine.  A plain build is held by RLIMIT_AS.  Under
// AddressSanitizer, which reserves terabytes of address space, its own
// limits stand in: a resident size of twice the bound ends the program,
// and a single block above half of it cannot be had.
RunResult RunProgramWithin(std::size_t memoryBytes, const std::string& program, const std::vector<std::string>& args,
                           const std::string& workdir, const std::string& input = "");

// Runs body in a forked copy of this process: what body returns, or
// 128 + signal when the copy was killed.
int RunInChild(const std::function<int()>& body);

// The account the cases where permissions matter run as, since the
// superuser passes every permission check: "nobody" when the tests run as
// root, else the user running them.  Found is 0 when there is none.
struct Unprivileged {
  int Found = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
};
Unprivileged UnprivilegedAccount();

// Makes this process (a child) that account for good; 0 on success.
int BecomeUnprivileged(const Unprivileged& who);

// RunProgram as that account.
RunResult RunProgramUnprivileged(const Unprivileged& who, const std::string& program,
                                 const std::vector<std::string>& args, const std::string& workdir,
                                 const std::string& input = "", const std::vector<std::string>& extraEnvironment = {});

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A copy of a built program for the runs as that account, in a folder of
// its own that every account may enter: the build itself may lie in a
// folder that only its owner can enter (a clone under /root, or in a
// folder made by mktemp -d), and a program the account starts (a shell,
// prlimit) could not start it there.
class ProgramCopy {
 public:
  ProgramCopy(const std::string& program, const Unprivileged& who);
  const std::string& Path() const { return path_; }
  // Empty when the account can start the copy; else why it cannot.
  const std::string& Unreachable() const { return unreachable_; }

 private:
  TempDir folder_;
  std::string path_;
  std::string unreachable_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The names in a folder, without "." and "..", sorted.
std::vector<std::string> FolderEntries(const std::string& path);

}  // namespace testing_support
