#include "common/atomic_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <zlib.h>

#include "common/utf8.h"

namespace common {

namespace {

// ---- Temporary files a signal must remove --------------------------------
//
// A fixed table, so the signal handler reads nothing but static memory and
// calls nothing but unlink.  An entry is free, being filled, or live; only
// live entries are removed.
constexpr int kTemporarySlots = 16;
enum SlotState : int { kSlotFree = 0, kSlotFilling = 1, kSlotLive = 2 };

struct TemporarySlot {
  std::atomic<int> State{kSlotFree};
  char Path[PATH_MAX];
};
TemporarySlot gTemporaries[kTemporarySlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table without locks");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveLiveTemporaries() {
  for (TemporarySlot& slot : gTemporaries)
    if (slot.State.load() == kSlotLive) unlink(slot.Path);
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
  RemoveLiveTemporaries();
  // The handler was installed to run once: the default action is back, and
  // the signal raised again ends the process as it would have.
  raise(signal);
}

// The ending signals held off while a temporary file is created and
// entered in the table, so none can fall between the two.
struct HeldSignals {
  sigset_t Previous;
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &Previous);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
};

// Enters the hidden file just created under path in the table as out's.
// 1 when the table is full or the path too long for it; the file is then
// removed again, since nothing could remove it on a signal.
int RegisterTemporary(AtomicOutput& out, const std::string& path) {
  if (path.size() < PATH_MAX) {
    for (int i = 0; i < kTemporarySlots; ++i) {
      int expected = kSlotFree;
      if (!gTemporaries[i].State.compare_exchange_strong(expected, kSlotFilling)) continue;
      std::memcpy(gTemporaries[i].Path, path.c_str(), path.size() + 1);
      gTemporaries[i].State.store(kSlotLive);
      out.Slot = i;
      return 0;
    }
  }
  unlink(path.c_str());
  return 1;
}

bool HasHiddenName(const AtomicOutput& out) { return out.Slot >= 0; }

const char* HiddenName(const AtomicOutput& out) { return gTemporaries[out.Slot].Path; }

// The hidden name is given up: it went with a rename, or is removed.
void ForgetTemporary(AtomicOutput& out) {
  if (HasHiddenName(out)) gTemporaries[out.Slot].State.store(kSlotFree);
  out.Slot = -1;
}

// ---- The process's standard descriptors ---------------------------------

// Standard descriptors that were closed when the program started and are
// now held by /dev/null: a name for one of them names nothing to write.
int gClosedAtStart[3] = {0, 0, 0};

bool IsPlaceholder(int fd) { return fd >= 0 && fd < 3 && gClosedAtStart[fd]; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsStandardOutput(int fd) {
  struct stat mine, standard;
  if (IsPlaceholder(1) || fstat(fd, &mine) != 0 || fstat(1, &standard) != 0) return false;
  return SameFile(mine, standard);
}

bool OpenForWriting(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

// A descriptor of this process open on the file st describes: one open
// for writing when there is one, else one open only for reading, else -1.
int DescriptorOpenOn(const struct stat& st) {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int found = -1;
  while (dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(folder) || IsPlaceholder(static_cast<int>(fd))) continue;
    struct stat open;
    if (fstat(static_cast<int>(fd), &open) != 0 || !SameFile(open, st)) continue;
    if (OpenForWriting(static_cast<int>(fd))) {
      found = static_cast<int>(fd);
      break;
    }
    if (found < 0) found = static_cast<int>(fd);
  }
  closedir(folder);
  return found;
}

// ---- Names --------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside path, short whatever the length of path's own name:
// a dot, at most 32 bytes of that name (never cut inside a character) and
// the given ending.  With ".XXXXXX" it stays far below the 255-byte limit.
std::string HiddenNameBeside(const std::string& path, const std::string& ending) {
  std::string base = BaseOf(path);
  return FolderOf(path) + "/." + base.substr(0, Utf8CutPoint(base, 32)) + ending;
}

// The file a name stands for once every symbolic link is followed; for a
// dangling link, the file it would create.  1 on a loop or an error.
int FollowLinks(const std::string& name, std::string& resolved) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return 1;
      resolved = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = path;
      return 0;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return 1;
    target[n] = '\0';
    path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return 1;
}

// The permission bits a newly created file gets from the process.
mode_t CreationBits() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// ---- Opening ------------------------------------------------------------

int Refuse(AtomicOutput& out, int error) {
  out.Error = error;
  errno = error;
  return 1;
}

// Where a new file for name goes (out.FinalPath, its links followed) and
// its permission bits: those of the regular file it replaces (replaced,
// or nullptr when there is none), or those the process gives a file it
// creates.  1, with the reason in errno, when it may not go there.
int PlaceNewFile(AtomicOutput& out, const std::string& name, const struct stat* replaced, mode_t& permissionBits) {
  if (replaced != nullptr) {
    // A file the user may not write is not replaced behind its back.
    if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return 1;
    permissionBits = replaced->st_mode & 0777;
  } else {
    permissionBits = CreationBits();
  }
  return FollowLinks(name, out.FinalPath);
}

// The output is written at fd, just opened (-1 when that failed, with
// the reason in errno), where it stands.
int WriteInPlace(AtomicOutput& out, int fd) {
  if (fd < 0) return Refuse(out, errno);
  out.Descriptor = fd;
  out.InPlace = 1;
  out.ToStandardOutput = IsStandardOutput(fd);
  return 0;
}

// Writes through a descriptor the process already holds, as the shell
// would: into the very stream, at its own position (a log opened to be
// appended to is appended to).
int OpenOnDescriptor(AtomicOutput& out, int fd) {
  if (IsPlaceholder(fd) || fcntl(fd, F_GETFD) < 0 || !OpenForWriting(fd)) return Refuse(out, EBADF);
  return WriteInPlace(out, fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

// A device, a pipe or a socket is written where it stands: there is
// nothing to keep, and renaming a file over it would put a file there.
int OpenDevice(AtomicOutput& out, const std::string& name) {
  return WriteInPlace(out, open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
}

bool ProcDescriptorsVisible() {
  static const bool visible = access("/proc/self/fd", X_OK) == 0;
  return visible;
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The file that will become the output: one without a name in the
// destination's folder, or, where the file system cannot do that, a hidden
// named one beside the destination, removed by the signals that end us;
// either gets permissionBits.
int OpenTemporary(AtomicOutput& out, mode_t permissionBits) {
  const std::string folder = FolderOf(out.FinalPath);
  int fd = -1;
  if (ProcDescriptorsVisible()) {
    fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Any other failure (no such folder, no permission) is the reason.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Refuse(out, errno);
  }
  if (fd < 0) {
    std::string name = HiddenNameBeside(out.FinalPath, ".XXXXXX");
    HeldSignals held;
    fd = mkstemp(name.data());
    if (fd < 0) return Refuse(out, errno);
    if (RegisterTemporary(out, name)) {
      close(fd);
      return Refuse(out, ENAMETOOLONG);
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  out.Descriptor = fd;
  if (fchmod(fd, permissionBits) != 0) {
    const int error = errno;
    DiscardOutput(out);
    return Refuse(out, error);
  }
  return 0;
}

// ---- Putting in place ---------------------------------------------------

int Fail(AtomicOutput& out, int error) {
  if (!out.Failed) out.Error = error;
  out.Failed = 1;
  return 1;
}

// Gives the unnamed file a hidden name beside the destination, so that it
// can then be renamed over the file that stands there.
int LinkUnderHiddenName(AtomicOutput& out) {
  const std::string proc = ProcPathOf(out.Descriptor);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string ending = ".";
    ending += std::to_string(getpid());
    ending += '-';
    ending += std::to_string(attempt);
    const std::string name = HiddenNameBeside(out.FinalPath, ending);
    HeldSignals held;
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return Fail(out, errno);
    }
    return RegisterTemporary(out, name) ? Fail(out, ENAMETOOLONG) : 0;
  }
  return Fail(out, EEXIST);
}

// The folder's entry of a file just renamed into it is on the disk too.
void SyncFolderOf(const std::string& path) {
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

// The complete, synced file goes under its name.
int PutInPlace(AtomicOutput& out) {
  if (!out.PartialPath.empty()) {
    if (rename(out.PartialPath.c_str(), out.FinalPath.c_str()) != 0) return Fail(out, errno);
    ForgetTemporary(out);
    return 0;
  }
  if (!HasHiddenName(out)) {
    const std::string proc = ProcPathOf(out.Descriptor);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, out.FinalPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return Fail(out, errno);
    if (LinkUnderHiddenName(out)) return 1;
  }
  if (rename(HiddenName(out), out.FinalPath.c_str()) != 0) return Fail(out, errno);
  ForgetTemporary(out);
  return 0;
}

// The stream's bytes are handed over, and the stream closed; a failing
// write marks the output failed.
void CloseStream(AtomicOutput& out) {
  if (out.Stream == nullptr) return;
  std::FILE* stream = out.Stream;
  out.Stream = nullptr;
  if (std::fclose(stream) != 0) Fail(out, errno ? errno : EIO);
}

ssize_t WriteFromStream(void* cookie, const char* data, std::size_t size) {
  AtomicOutput& out = *static_cast<AtomicOutput*>(cookie);
  if (WriteOutput(out, data, size)) {
    errno = out.Error;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

namespace {

volatile std::sig_atomic_t* gDeferredFlag = nullptr;
constexpr int kDeferredSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};
bool gDeferred[std::size(kDeferredSignals)] = {};  // not ignored by the caller: held off

extern "C" void DeferEndingSignal(int signal) {
  *gDeferredFlag = signal;
  // SIGUSR1 only ever asks; after any of them, the next SIGINT, SIGTERM
  // or SIGHUP ends the process, as before.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveTemporariesAndEnd;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t k = 0; k < std::size(kDeferredSignals); ++k)
    if (gDeferred[k] && kDeferredSignals[k] != SIGUSR1) sigaction(kDeferredSignals[k], &action, nullptr);
}

}  // namespace

void DeferEndingSignals(volatile std::sig_atomic_t* flag) {
  gDeferredFlag = flag;
  for (std::size_t k = 0; k < std::size(kDeferredSignals); ++k) {
    struct sigaction previous;
    // A signal the caller chose to ignore (nohup) stays ignored.
    gDeferred[k] = !(sigaction(kDeferredSignals[k], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN);
    if (!gDeferred[k]) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = DeferEndingSignal;
    sigfillset(&action.sa_mask);
    sigaction(kDeferredSignals[k], &action, nullptr);
  }
}

void PrepareOutputs() {
  signal(SIGPIPE, SIG_IGN);
  for (int s : kEndingSignals) {
    struct sigaction previous;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporariesAndEnd;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(s, &action, nullptr);
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
    gClosedAtStart[fd] = 1;
  }
}

int OpenOutput(AtomicOutput& out, const std::string& name) {
  out = AtomicOutput{};
  if (name.empty()) return Refuse(out, ENOENT);
  const int named = DescriptorNamed(name);
  if (named >= 0) return OpenOnDescriptor(out, named);
  struct stat st;
  const bool exists = stat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Refuse(out, errno);
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Refuse(out, EISDIR);
    const int open = DescriptorOpenOn(st);
    if (open >= 0 && (S_ISREG(st.st_mode) || OpenForWriting(open))) return OpenOnDescriptor(out, open);
    if (!S_ISREG(st.st_mode)) return OpenDevice(out, name);
  }
  mode_t permissionBits = 0;
  if (PlaceNewFile(out, name, exists ? &st : nullptr, permissionBits)) return Refuse(out, errno);
  return OpenTemporary(out, permissionBits);
}

int WriteOutput(AtomicOutput& out, const void* data, std::size_t size) {
  if (out.Failed) return 1;
  if (out.Descriptor < 0) return Fail(out, EBADF);
  const char* p = static_cast<const char*>(data);
  if (!out.PartialPath.empty()) {
    out.Crc = static_cast<std::uint32_t>(crc32_z(out.Crc, reinterpret_cast<const Bytef*>(p), size));
    out.Length += size;
  }
  while (size > 0) {
    const ssize_t n = write(out.Descriptor, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A stream left non-blocking by whoever gave it to us: wait for room.
      pollfd wait{out.Descriptor, POLLOUT, 0};
      poll(&wait, 1, -1);
    } else {
      return Fail(out, n < 0 ? errno : EIO);
    }
  }
  return 0;
}

int OpenPartialOutput(AtomicOutput& out, const std::string& name) {
  out = AtomicOutput{};
  if (name.empty()) return Refuse(out, ENOENT);
  if (DescriptorNamed(name) >= 0) return Refuse(out, ESPIPE);
  struct stat st;
  const bool exists = stat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Refuse(out, errno);
  if (exists && S_ISDIR(st.st_mode)) return Refuse(out, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) return Refuse(out, ESPIPE);
  mode_t permissionBits = 0;
  if (PlaceNewFile(out, name, exists ? &st : nullptr, permissionBits)) return Refuse(out, errno);
  const std::string partial = out.FinalPath + ".partial";
  HeldSignals held;
  // A partial file already there is a stopped run's, which its checkpoint
  // counts on: never written over.
  const int fd = open(partial.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return Refuse(out, errno);
  if (RegisterTemporary(out, partial)) {
    close(fd);
    return Refuse(out, ENAMETOOLONG);
  }
  out.PartialPath = partial;
  out.Descriptor = fd;
  // Held until the process ends, so that no resumption of a checkpoint
  // writes into the file while this run still does.
  flock(fd, LOCK_EX | LOCK_NB);
  if (fchmod(fd, permissionBits) != 0) {
    const int error = errno;
    DiscardOutput(out);
    return Refuse(out, error);
  }
  return 0;
}

void KeepPartialOutput(AtomicOutput& out) {
  ForgetTemporary(out);
  out.Kept = 1;
}

int ResumePartialOutput(AtomicOutput& out, const std::string& finalPath, const std::string& partialPath,
                        std::uint64_t length, std::uint32_t crc) {
  out = AtomicOutput{};
  out.FinalPath = finalPath;
  out.PartialPath = partialPath;
  out.Kept = 1;
  const int fd = open(partialPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Refuse(out, errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    return Refuse(out, error);
  }
  out.Descriptor = fd;
  if (ftruncate(fd, static_cast<off_t>(length)) != 0 || lseek(fd, static_cast<off_t>(length), SEEK_SET) < 0) {
    const int error = errno;
    close(fd);
    out.Descriptor = -1;
    return Refuse(out, error);
  }
  out.Length = length;
  out.Crc = crc;
  return 0;
}

int SyncOutput(AtomicOutput& out) {
  if (out.Failed) return 1;
  if (out.Descriptor < 0 || fsync(out.Descriptor) != 0) return Fail(out, out.Descriptor < 0 ? EBADF : errno);
  return 0;
}

bool ReadBackCrc(int fd, std::uint64_t begin, std::uint64_t end, std::uint32_t& crc) {
  char buffer[1 << 16];
  while (begin < end) {
    const ssize_t n = pread(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, end - begin)),
                            static_cast<off_t>(begin));
    if (n <= 0) return false;
    crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<std::size_t>(n)));
    begin += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::FILE* OutputStream(AtomicOutput& out) {
  if (out.Stream == nullptr && out.Descriptor >= 0) {
    cookie_io_functions_t functions{};
    functions.write = WriteFromStream;
    out.Stream = fopencookie(&out, "w", functions);
  }
  return out.Stream;
}

int SealOutput(AtomicOutput& out) {
  CloseStream(out);
  if (out.Descriptor < 0 && !out.Sealed) Fail(out, EBADF);
  if (out.InPlace) {
    if (out.Descriptor >= 0 && close(out.Descriptor) != 0) Fail(out, errno);
    out.Descriptor = -1;
  } else if (!out.Failed && !out.Sealed) {
    if (fsync(out.Descriptor) != 0) Fail(out, errno);
    // A named temporary file is closed before it is renamed, so that a
    // failing close still keeps it out; an unnamed one is linked through
    // its descriptor.
    if (!out.Failed && (HasHiddenName(out) || !out.PartialPath.empty())) {
      const int closed = close(out.Descriptor);
      out.Descriptor = -1;
      if (closed != 0) Fail(out, errno);
    }
  }
  out.Sealed = !out.Failed;
  if (out.Failed) {
    DiscardOutput(out);
    errno = out.Error;
    return 1;
  }
  return 0;
}

int PlaceOutput(AtomicOutput& out) {
  if (!out.Sealed) Fail(out, EBADF);
  if (!out.Failed && !out.InPlace && PutInPlace(out) == 0) SyncFolderOf(out.FinalPath);
  if (out.Failed) {
    DiscardOutput(out);
    errno = out.Error;
    return 1;
  }
  if (out.Descriptor >= 0) close(out.Descriptor);
  out.Descriptor = -1;
  return 0;
}

int CommitOutput(AtomicOutput& out) { return SealOutput(out) != 0 ? 1 : PlaceOutput(out); }

const char* FailureReason(const AtomicOutput& out) {
  return out.Reason != nullptr ? out.Reason : std::strerror(out.Error);
}

void DiscardOutput(AtomicOutput& out) {
  if (out.Stream != nullptr) {
    // What the stream still holds goes nowhere.
    out.Failed = 1;
    CloseStream(out);
  }
  if (out.Descriptor >= 0) close(out.Descriptor);
  out.Descriptor = -1;
  // A partial file a checkpoint counts on stays for the run's resumption.
  if (out.Kept) return;
  if (HasHiddenName(out)) unlink(HiddenName(out));
  ForgetTemporary(out);
}

int DescriptorNamed(const std::string& name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    const std::size_t length = std::strlen(folder);
    if (name.compare(0, length, folder) != 0 || name.size() == length || name.size() > length + 9) continue;
    int fd = 0;
    for (std::size_t i = length; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return -1;
      fd = fd * 10 + (name[i] - '0');
    }
    return fd;
  }
  return -1;
}

void RemoveTemporaryFiles() { RemoveLiveTemporaries(); }

}  // namespace common
