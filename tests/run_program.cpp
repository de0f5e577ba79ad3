/*
 * Starts programs as child processes for the tests, collects what they print and how they end, and
 * supplies scratch folders, file helpers and an account without privileges. RunProgram and
 * RunProgramWithin go through Spawn, which feeds the input while it drains both outputs;
 * SignalWhenShown has its own loop because it must act in the middle of the output. Both kinds of
 * child end in ExecuteInChild, where a failed start shows as exit code 126 or 127. RunInChild
 * forks without starting a program, which suits BecomeUnprivileged, since that changes the calling
 * process for good.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

// Follows the shell's convention: a child killed by SIGKILL (9) gives 137, the same as one that
// exits with 137 itself.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// In the forked child, once its streams are in place: becomes program,
// run in workdir.
[[noreturn]] void ExecuteInChild(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& workdir, const std::vector<std::string>& extraEnvironment) {
  // _exit skips the exit handlers and stdio buffers that fork copied from the test process. The
  // code 126 tells a bad workdir from a program that cannot be started (127).
  if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
  // The program starts as from a shell, not with what this process ignores.
  ::signal(SIGPIPE, SIG_DFL);
  // putenv keeps the pointer, not a copy; the strings live until execve replaces the process, and
  // only the child's environment changes.
  for (const std::string& kv : extraEnvironment) putenv(const_cast<char*>(kv.c_str()));
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // No search of PATH is made, and a relative program path is resolved from workdir, because chdir
  // came first. execve returns only when it fails.
  execve(program.c_str(), argv.data(), environ);
  _exit(127);
}

// RunProgram, with the child's address space held to addressSpace bytes
// when that is not 0.
RunResult Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                const std::string& input, const std::vector<std::string>& extraEnvironment, std::size_t addressSpace) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Without this the child would hold the write end of its own input and never see that input
    // end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Set after the fork, so it binds the child alone, and it stays in force across execve. Exit
    // code 125 marks a limit that could not be set.
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    ExecuteInChild(program, args, workdir, extraEnvironment);
  }
  // While the parent held the write ends of out and err, its reads would never report the end and
  // the loop below would not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A program may exit without reading its input; the write must then fail with an error rather
  // than kill the tests. It stays set for the whole test process, and since an ignored signal
  // stays ignored across execve, ExecuteInChild restores the default.
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::size_t written = 0;
  int inFd = in[1];
  // Empty input is closed at once, so the program reads an immediate end. Otherwise the writes
  // must not block: with a large input, the parent could wait for room in the pipe while the child
  // waits for its full output to be read.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  int outFd = out[0], errFd = err[0];
  char buffer[65536];
  while (outFd >= 0 || errFd >= 0) {
    // Rebuilt on every pass, so a stream that has been closed drops out.
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; ++k) {
      // Hang-ups and errors also set revents; the read or write below then reports them.
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // A failed write, as when the program has closed its input, only ends the feeding; the
        // output is still collected.
        if (w < 0 || written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t r = read(fds[k].fd, buffer, sizeof buffer);
      std::string& sink = fds[k].fd == outFd ? result.Out : result.Err;
      if (r > 0) {
        sink.append(buffer, static_cast<std::size_t>(r));
        continue;
      }
      close(fds[k].fd);
      if (fds[k].fd == outFd)
        outFd = -1;
      else
        errFd = -1;
    }
  }
  // Both outputs can end before all the input has been taken.
  if (inFd >= 0) close(inFd);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so the peak memory is not mixed with that of earlier
  // children.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.PeakResidentKb = usage.ru_maxrss;
  result.ExitCode = ExitCodeOf(status);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                     const std::string& input, const std::vector<std::string>& extraEnvironment) {
  return Spawn(program, args, workdir, input, extraEnvironment, 0);
}

// Runs the program with its memory bounded by memoryBytes. A plain build limits the address space;
// under AddressSanitizer, whose shadow reserves a huge address range, the sanitizer's own limits
// are used instead.
RunResult RunProgramWithin(std::size_t memoryBytes, const std::string& program, const std::vector<std::string>& args,
                           const std::string& workdir, const std::string& input) {
#if defined(__SANITIZE_ADDRESS__)
  // Room for the shadow beside the program's own memory, and freed blocks
  // held back from reuse (the quarantine, which a realloc fills with the
  // old block) kept to a share of the bound.
  const std::size_t megabytes = memoryBytes >> 20;
  const char* options = std::getenv("ASAN_OPTIONS");
  // The limits follow the options already set, so they win where both name the same one. A bound
  // of 100 MiB gives 200 for resident memory, 50 for one allocation and 25 for the quarantine.
  // With allocator_may_return_null a refused request returns null, as malloc does, instead of
  // ending the program.
  const std::string limits = std::string("ASAN_OPTIONS=") + (options ? options : "") +
                             ":hard_rss_limit_mb=" + std::to_string(2 * megabytes) +
                             ":max_allocation_size_mb=" + std::to_string(megabytes / 2) +
                             ":quarantine_size_mb=" + std::to_string(megabytes / 4) + ":allocator_may_return_null=1";
  return Spawn(program, args, workdir, input, {limits}, 0);
#else
  return Spawn(program, args, workdir, input, {}, memoryBytes);
#endif
}

// Reads the program's standard output until sign appears, calls whenShown, sends the signal and
// collects the rest. Input and error output go to /dev/null, so only Out and ExitCode of the
// result are filled.
SignalledRun SignalWhenShown(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workdir, const std::string& sign, int signal,
                             const std::vector<std::string>& extraEnvironment, const std::function<void()>& whenShown) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 2);
    // A core dump (SIGQUIT) would land in the folder under test.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ExecuteInChild(program, args, workdir, extraEnvironment);
  }
  close(out[1]);
  SignalledRun run;
  char buffer[4096];
  ssize_t n;
  // The whole text so far is searched, so a sign split between two reads is found, and the search
  // comes first so that no read blocks once the sign is there.
  while (run.Result.Out.find(sign) == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
    run.Result.Out.append(buffer, static_cast<std::size_t>(n));
  run.Shown = run.Result.Out.find(sign) != std::string::npos;
  if (run.Shown && whenShown) whenShown();
  // Sent even when the sign never came, so that a program which has closed its output does not run
  // on. The pid cannot belong to another process yet, because the child has not been waited for.
  kill(pid, signal);
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.Result.Out.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.Result.ExitCode = ExitCodeOf(status);
  return run;
}

int RunInChild(const std::function<int()>& body) {
  // The child inherits the stdio buffers; text still pending would be written twice if body
  // flushed them.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  // Only the low eight bits reach the parent, so 256 would read as 0. _exit flushes nothing, so
  // body must flush what it prints through stdio.
  if (pid == 0) _exit(body());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

Unprivileged UnprivilegedAccount() {
  Unprivileged who;
  // Without root the current account already serves.
  if (geteuid() != 0) {
    who.Found = 1;
    who.Uid = geteuid();
    who.Gid = getegid();
    return who;
  }
  // An account with uid 0 would drop nothing, so it counts as not found.
  if (const passwd* account = getpwnam("nobody"); account != nullptr && account->pw_uid != 0) {
    who.Found = 1;
    who.Uid = account->pw_uid;
    who.Gid = account->pw_gid;
  }
  return who;
}

int BecomeUnprivileged(const Unprivileged& who) {
  if (!who.Found) return 1;
  // A process that is not root stays as it is, whichever account who names.
  if (geteuid() != 0) return 0;
  // Groups go first, because after setresuid the process may no longer change them. Setting the
  // real, effective and saved ids together leaves no way back to root.
  if (setgroups(0, nullptr) != 0 || setresgid(who.Gid, who.Gid, who.Gid) != 0 ||
      setresuid(who.Uid, who.Uid, who.Uid) != 0)
    return 1;
  return 0;
}

RunResult RunProgramUnprivileged(const Unprivileged& who, const std::string& program,
                                 const std::vector<std::string>& args, const std::string& workdir,
                                 const std::string& input, const std::vector<std::string>& extraEnvironment) {
  // who.Found is not looked at here, so as root the caller must have checked it before Uid and Gid
  // are used.
  if (geteuid() != 0) return RunProgram(program, args, workdir, input, extraEnvironment);
  std::vector<std::string> all = {"--reuid=" + std::to_string(who.Uid), "--regid=" + std::to_string(who.Gid),
                                  "--clear-groups", program};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/setpriv", all, workdir, input, extraEnvironment);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/talmorex-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy. The
  // folder it makes is open to its owner alone.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = name.data();
}

TempDir::~TempDir() {
  // A destructor must not throw, so failures to clean up are dropped.
  std::error_code ignored;
  // Folders a test made read-only must become writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only at the next increment, so the mode is changed before the
    // folder is opened.
    if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

// Puts a copy of the program where another account can reach it, then tries it with --version as
// that account. Any failure is kept as text in unreachable_ instead of being thrown. The path is
// passed to the shell as $0, not pasted into the script, so spaces in it do no harm.
ProgramCopy::ProgramCopy(const std::string& program, const Unprivileged& who) {
  // TempDir's folder starts closed to other accounts, which could not reach the copy inside.
  chmod(folder_.Path().c_str(), 0755);
  path_ = folder_ / std::filesystem::path(program).filename().string();
  std::error_code error;
  if (!std::filesystem::copy_file(program, path_, error)) {
    unreachable_ = "cannot copy " + program + ": " + error.message();
    return;
  }
  chmod(path_.c_str(), 0755);
  // Started as the tests start it, by a program the account runs: setpriv
  // itself may still pass every permission check as it starts its program.
  RunResult run = RunProgramUnprivileged(who, "/bin/sh", {"-c", "exec \"$0\" --version", path_}, "/");
  while (!run.Err.empty() && run.Err.back() == '\n') run.Err.pop_back();
  if (run.ExitCode != 0)
    unreachable_ = "the unprivileged account cannot run " + path_ + " (exit code " + std::to_string(run.ExitCode) +
                   ": " + run.Err + "); TMPDIR must be a folder every account may enter";
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The stream is closed on return, so a program started next sees the bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  // readdir promises no order; sorting lets a test compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
