/* Loaded with LD_PRELOAD, makes the programs see a file system without
 * O_TMPFILE: such opens fail with EOPNOTSUPP, as on file systems that
 * cannot make a file without a name, and every other open goes through. */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

static int Refused(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

static mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

#define SHIM_OPEN(name)                                                 \
  int name(const char* path, int flags, ...) {                          \
    static OpenFunction next;                                           \
    va_list args;                                                       \
    mode_t mode;                                                        \
    if (Refused(flags)) return -1;                                      \
    if (!next) next = (OpenFunction)dlsym(RTLD_NEXT, #name);            \
    va_start(args, flags);                                              \
    mode = ModeOf(flags, args);                                         \
    va_end(args);                                                       \
    return next(path, flags, mode);                                     \
  }

#define SHIM_OPENAT(name)                                               \
  int name(int folder, const char* path, int flags, ...) {              \
    static OpenAtFunction next;                                         \
    va_list args;                                                       \
    mode_t mode;                                                        \
    if (Refused(flags)) return -1;                                      \
    if (!next) next = (OpenAtFunction)dlsym(RTLD_NEXT, #name);          \
    va_start(args, flags);                                              \
    mode = ModeOf(flags, args);                                         \
    va_end(args);                                                       \
    return next(folder, path, flags, mode);                             \
  }

SHIM_OPEN(open)
SHIM_OPEN(open64)
SHIM_OPENAT(openat)
SHIM_OPENAT(openat64)
