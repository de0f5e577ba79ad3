/*
 * Diverts e.Console into a growing memory buffer, then replays it to the chosen stream.
 */
#include "engine/console.h"

#include <cstdlib>

#include "engine/model.h"

namespace engine {

void HoldConsole(Engine& e) {
  HeldConsole& held = e.Held;
  held.Stream = open_memstream(&held.Text, &held.Size);
  if (held.Stream != nullptr) e.Console = held.Stream;
}

void SettleConsole(Engine& e, std::FILE* target) {
  HeldConsole& held = e.Held;
  if (held.Stream == nullptr) {
    if (e.Console == stdout) e.Console = target;
    return;
  }
  // Closing comes first: it brings Text and Size up to date and leaves the buffer for free().
  std::fclose(held.Stream);
  held.Stream = nullptr;
  std::fwrite(held.Text, 1, held.Size, target);
  std::fflush(target);
  std::free(held.Text);
  held.Text = nullptr;
  held.Size = 0;
  e.Console = target;
}

}  // namespace engine
