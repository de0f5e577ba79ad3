/* Loaded before the C library (LD_PRELOAD) by the tests of running out of
   memory: every request for FAIL_ALLOCATIONS_FROM bytes or more fails as
   it fails when the memory is spent, so that a test can make the
   allocations of one size fail and see what the program does then. */
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static size_t Threshold(void) {
  static size_t threshold = 0;
  if (threshold == 0) {
    const char* text = getenv("FAIL_ALLOCATIONS_FROM");
    threshold = text != NULL ? (size_t)strtoull(text, NULL, 10) : (size_t)-1;
  }
  return threshold;
}

static int Refused(size_t size) {
  if (size < Threshold()) return 0;
  errno = ENOMEM;
  return 1;
}

void* malloc(size_t size) { return Refused(size) ? NULL : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > (size_t)-1 / size) return __libc_calloc(count, size);
  return Refused(count * size) ? NULL : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) { return Refused(size) ? NULL : __libc_realloc(block, size); }
