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

/* The open call name, of type Function, taking params (flags the last
 * named one) and passing args on to the next definition of name. */
#define SHIM(name, Function, params, args)               \
  int name params {                                      \
    static Function next;                                \
    va_list varying;                                     \
    mode_t mode;                                         \
    if (Refused(flags)) return -1;                       \
    if (!next) next = (Function)dlsym(RTLD_NEXT, #name); \
    va_start(varying, flags);                            \
    mode = ModeOf(flags, varying);                       \
    va_end(varying);                                     \
    return next args;                                    \
  }

SHIM(open, OpenFunction, (const char* path, int flags, ...), (path, flags, mode))
SHIM(open64, OpenFunction, (const char* path, int flags, ...), (path, flags, mode))
SHIM(openat, OpenAtFunction, (int folder, const char* path, int flags, ...), (folder, path, flags, mode))
SHIM(openat64, OpenAtFunction, (int folder, const char* path, int flags, ...), (folder, path, flags, mode))
