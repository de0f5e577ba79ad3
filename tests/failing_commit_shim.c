/* Loaded with LD_PRELOAD, makes putting an output in place fail as a file
 * system does when it cannot keep what was written (EIO, a disk gone bad or
 * a network share gone away): FAIL_AT_COMMIT=fsync fails every fsync and
 * FAIL_AT_COMMIT=close every close of a descriptor open for writing on a
 * regular file, which in these programs is only an output or its temporary
 * file.  The standard descriptors are left alone, and a failing close still
 * closes, as Linux's does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*DescriptorFunction)(int);

static int Fails(const char* call, int fd) {
  const char* chosen = getenv("FAIL_AT_COMMIT");
  struct stat st;
  int flags;
  if (chosen == NULL || strcmp(chosen, call) != 0 || fd < 3) return 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

static DescriptorFunction Next(const char* name) { return (DescriptorFunction)dlsym(RTLD_NEXT, name); }

int fsync(int fd) {
  if (Fails("fsync", fd)) {
    errno = EIO;
    return -1;
  }
  return Next("fsync")(fd);
}

int close(int fd) {
  const int fails = Fails("close", fd);
  const int closed = Next("close")(fd);
  if (!fails) return closed;
  errno = EIO;
  return -1;
}
