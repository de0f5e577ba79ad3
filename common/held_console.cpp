/*
 * Messages collect in an open_memstream buffer and are then written out once or dropped; a null
 * Stream means nothing is held, so EndConsole can follow SettleConsole without repeating them.
 */
#include "common/held_console.h"

#include <cstdlib>

namespace common {

std::FILE* HoldConsole(HeldConsole& held) {
  held.Stream = open_memstream(&held.Text, &held.Size);
  return held.Stream != nullptr ? held.Stream : stdout;
}

namespace {

// Closes the memory stream; its text is then in held.Text.
void StopHolding(HeldConsole& held) {
  std::fclose(held.Stream);
  held.Stream = nullptr;
}

void FreeText(HeldConsole& held) {
  std::free(held.Text);
  held.Text = nullptr;
  held.Size = 0;
}

}  // namespace

std::FILE* SettleConsole(HeldConsole& held, std::FILE* console, std::FILE* target) {
  // A console already moved to standard error stays there, even when EndConsole passes stdout as
  // target.
  if (held.Stream == nullptr) return console == stdout ? target : console;
  if (held.Quiet) {
    held.Target = target;
    return held.Stream;
  }
  // Closing comes first because Text and Size are current only after a flush or close.
  StopHolding(held);
  std::fwrite(held.Text, 1, held.Size, target);
  std::fflush(target);
  FreeText(held);
  return target;
}

std::FILE* EndConsole(HeldConsole& held, std::FILE* console, bool failed) {
  std::FILE* target = held.Target != nullptr ? held.Target : stdout;
  if (held.Stream != nullptr && held.Quiet && !failed) {
    StopHolding(held);
    FreeText(held);
    return target;
  }
  // With Quiet still set, SettleConsole would keep holding and a failed run's messages would never
  // appear.
  held.Quiet = false;
  return SettleConsole(held, console, target);
}

}  // namespace common
