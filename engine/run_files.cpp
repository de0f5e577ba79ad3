#include "engine/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/model.h"

namespace engine {

namespace {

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

int OpenSource(Engine& e) {
  std::FILE* f = std::fopen(e.SourceName.c_str(), "rb");
  struct stat st;
  if (f != nullptr && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
  }
  if (f == nullptr) return 1;
  e.SourceFile.File = f;
  e.SourceFile.PushedBack = -1;
  return 0;
}

// The permission bits a newly created file gets from the process.
mode_t CreationMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A file with no name yet in the destination's folder, or, where the file
// system cannot do that, a hidden named one beside the destination.
int OpenTemporary(Engine& e) {
  DestinationOutput& out = e.DestinationFile;
  const std::string folder = FolderOf(out.FinalPath);
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, CreationMode());
  if (fd >= 0) {
    out.Unnamed = 1;
  } else {
    std::string name = folder + "/." + BaseOf(out.FinalPath) + ".XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) return 1;
    out.TemporaryPath = name;
    fchmod(fd, CreationMode());
  }
  out.Descriptor = fd;
  return 0;
}

// Where the movement file is put: a symbolic link is written through, as
// opening it for writing would, instead of being replaced by a file.
std::string FinalPathOf(const std::string& destination) {
  struct stat st;
  if (lstat(destination.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return destination;
  char* resolved = realpath(destination.c_str(), nullptr);
  if (resolved == nullptr) return destination;
  std::string path = resolved;
  std::free(resolved);
  return path;
}

int OpenDestination(Engine& e) {
  DestinationOutput& out = e.DestinationFile;
  // No file has an empty name: found out now, not after the whole run.
  if (e.DestinationName.empty()) return 1;
  const char* name = e.DestinationName.c_str();
  struct stat st;
  const int exists = stat(name, &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return 1;
  if (exists && !S_ISREG(st.st_mode)) {
    // A pipe or a device is written in place: there is nothing to keep.
    out.Descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.Descriptor < 0) return 1;
    out.Direct = 1;
  } else {
    // A movement file the user may not write is not replaced behind its back.
    if (exists && access(name, W_OK) != 0) return 1;
    out.FinalPath = FinalPathOf(e.DestinationName);
    if (OpenTemporary(e)) return 1;
  }
  out.File = fdopen(out.Descriptor, "wb");
  if (out.File == nullptr) {
    close(out.Descriptor);
    out.Descriptor = -1;
    if (!out.TemporaryPath.empty()) unlink(out.TemporaryPath.c_str());
    out.TemporaryPath.clear();
    return 1;
  }
  // The writer hands the stream blocks of about a megabyte: unbuffered, each
  // goes to the file straight from the writer's memory, without a copy.
  std::setvbuf(out.File, nullptr, _IONBF, 0);
  return 0;
}

// A name nobody uses, next to the destination, for the link-then-rename of
// an unnamed file over an existing one.
int LinkUnderFreshName(int fd, const std::string& destination, std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = FolderOf(destination) + "/." + BaseOf(destination) + "." + std::to_string(getpid()) + "." +
           std::to_string(attempt);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return 1;
  }
  return 1;
}

// Gives the new file the permissions of the one it is about to replace.
void KeepPermissions(int fd, const std::string& destination) {
  struct stat st;
  if (stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
}

// Puts the finished temporary file under the destination's name.
int PlaceDestination(Engine& e) {
  DestinationOutput& out = e.DestinationFile;
  const std::string& destination = out.FinalPath;
  if (out.Unnamed) {
    const std::string proc = "/proc/self/fd/" + std::to_string(out.Descriptor);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return 1;
    KeepPermissions(out.Descriptor, destination);
    if (LinkUnderFreshName(out.Descriptor, destination, out.TemporaryPath)) {
      out.TemporaryPath.clear();
      return 1;
    }
  } else {
    KeepPermissions(out.Descriptor, destination);
  }
  if (rename(out.TemporaryPath.c_str(), destination.c_str()) != 0) return 1;
  out.TemporaryPath.clear();
  return 0;
}

// Closes the destination; 0 when every byte reached the file and, for a
// temporary file, the file now stands under the destination's name.
int CloseDestination(Engine& e) {
  DestinationOutput& out = e.DestinationFile;
  if (out.File == nullptr) return 1;
  FlushPending(out);
  int failed = std::fflush(out.File) != 0 || std::ferror(out.File);
  if (!failed && !out.Direct) failed = fsync(out.Descriptor) != 0 || PlaceDestination(e);
  if (std::fclose(out.File) != 0) failed = 1;
  out.File = nullptr;
  out.Descriptor = -1;
  if (!out.TemporaryPath.empty()) unlink(out.TemporaryPath.c_str());
  out.TemporaryPath.clear();
  return failed;
}

}  // namespace

void FlushPending(DestinationOutput& out) {
  if (out.Pending.empty() || out.File == nullptr) return;
  std::fwrite(out.Pending.data(), 1, out.Pending.size(), out.File);
  out.Pending.clear();
}

int OpenFiles(Engine& e) {
  if (OpenSource(e)) {
    std::fprintf(e.Console, " ERROR - No puedo abrir el fichero fuente: %s", e.SourceName.c_str());
    return 1;
  }
  if (OpenDestination(e)) {
    std::fprintf(e.Console, " ERROR - No puedo abrir el fichero destino: %s", e.DestinationName.c_str());
    return 1;
  }
  return 0;
}

int CloseAllFiles(Engine& e) {
  int closed = 0;
  if (e.SourceFile.File != nullptr) {
    if (std::fclose(e.SourceFile.File) == 0) ++closed;
    e.SourceFile.File = nullptr;
  }
  if (CloseDestination(e) == 0) ++closed;
  if (closed != 2) {
    std::fputs(" ERROR - No he podido cerrar todos los ficheros\n", e.Console);
    return 1;
  }
  return 0;
}

void DiscardDestination(Engine& e) {
  DestinationOutput& out = e.DestinationFile;
  if (out.File != nullptr) {
    out.Pending.clear();
    std::fclose(out.File);
    out.File = nullptr;
    out.Descriptor = -1;
  }
  if (!out.TemporaryPath.empty()) unlink(out.TemporaryPath.c_str());
  out.TemporaryPath.clear();
}

}  // namespace engine
