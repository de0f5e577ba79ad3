// A run step that runs out of memory anywhere fails as a step fails, with
// the memory message on the program's console, instead of ending the
// program with an abort.  Both programs run every step through it.
#pragma once

#include <cstdio>
#include <new>

namespace common {

// step() under the guard; console is read when the message is written,
// since a step may move the console (from memory to its real stream).
template <typename Step>
int Guarded(std::FILE* const& console, const char* memoryMessage, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    std::fputs(memoryMessage, console);
    return 1;
  }
}

}  // namespace common
