// Where a program's messages go: standard output, except when one of the
// program's own outputs goes there (talmorex a.src /dev/stdout | ...,
// rundavex ... --png=/dev/stdout > pic.png); then they go to standard
// error, so that the data stay clean.  Until the outputs are open the
// messages are held in memory, so that not even the banner lands among
// the data.  A quiet run (--quiet) holds them to its end, and they go out
// only when it fails: its error lines then appear where they would have.
#pragma once

#include <cstddef>
#include <cstdio>

namespace common {

struct HeldConsole {
  std::FILE* Stream = nullptr;  // memory the messages go to while held
  char* Text = nullptr;
  std::size_t Size = 0;
  bool Quiet = false;           // held to the end of the run, shown only when it fails
  std::FILE* Target = nullptr;  // where SettleConsole would have sent a quiet run's messages
};

// The stream to write the messages to until SettleConsole: memory, or
// standard output when no memory can be had.
std::FILE* HoldConsole(HeldConsole& held);

// The held messages go to target, and the stream to write every later one
// to is returned: target, or console as it was when nothing was held and
// it was not standard output.  A quiet console only notes the target and
// keeps holding.
std::FILE* SettleConsole(HeldConsole& held, std::FILE* console, std::FILE* target);

// The end of the run: what is still held goes where SettleConsole sent it
// (standard output when it was never settled), except that a quiet run
// that succeeded gives it up.  Returns the stream for any later message.
std::FILE* EndConsole(HeldConsole& held, std::FILE* console, bool failed);

}  // namespace common
