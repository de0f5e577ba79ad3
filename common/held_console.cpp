/*
 * Messages gather in a memory stream until SettleConsole copies them to the target and empties the
 * record.
 */
#include "common/held_console.h"

#include <cstdlib>

namespace common {

std::FILE* HoldConsole(HeldConsole& held) {
  held.Stream = open_memstream(&held.Text, &held.Size);
  return held.Stream != nullptr ? held.Stream : stdout;
}

std::FILE* SettleConsole(HeldConsole& held, std::FILE* console, std::FILE* target) {
  if (held.Stream == nullptr) return console == stdout ? target : console;
  // Closing brings Text and Size up to date, so it must precede the write.
  std::fclose(held.Stream);
  held.Stream = nullptr;
  std::fwrite(held.Text, 1, held.Size, target);
  std::fflush(target);
  std::free(held.Text);
  held.Text = nullptr;
  held.Size = 0;
  return target;
}

}  // namespace common
