// Where the engine's messages go: standard output, except when the
// movement file itself goes there (talmorex a.src /dev/stdout | ...); then
// they go to standard error, so that the data stay clean.  Until the
// destination is known the messages are held, so that not even the banner
// lands among the data.
#pragma once

#include <cstddef>
#include <cstdio>

namespace engine {

struct Engine;

struct HeldConsole {
  std::FILE* Stream = nullptr;  // memory the messages go to while held
  char* Text = nullptr;
  std::size_t Size = 0;
};

// From now until SettleConsole, e.Console writes into memory.
void HoldConsole(Engine& e);

// The held messages go to target, and so does every later one.  Without
// held messages, a console on standard output moves to target.
void SettleConsole(Engine& e, std::FILE* target);

}  // namespace engine
