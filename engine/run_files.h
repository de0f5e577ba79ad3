// Opening and closing the engine's two files.
//
// The movement file is written to a temporary file in the destination's
// folder and put in place only when every step succeeded, so a failing or
// killed run never destroys a movement file that was there before.
#pragma once

#include <cstdio>
#include <string>

namespace engine {

struct Engine;

struct DestinationOutput {
  std::FILE* File = nullptr;   // what the writer writes to
  int Direct = 0;              // 1: an existing non-regular file written in place
  std::string TemporaryPath;   // named temporary file, when one had to be made
  std::string FinalPath;       // where the file goes: the destination or the file its link names
  int Descriptor = -1;         // descriptor behind File
  int Unnamed = 0;             // 1: an O_TMPFILE file, linked into place at the end
  std::string Pending;         // formatted text not yet handed to File
};

// Hands the pending text to the destination stream.
void FlushPending(DestinationOutput& out);

// Run step 2: opens the source for reading and prepares the destination.
int OpenFiles(Engine& e);

// Run step 8: closes both files and puts the movement file in place.
// Fails when not exactly two files closed without error.
int CloseAllFiles(Engine& e);

// Gives up the destination of a failed run: the temporary file goes away
// and whatever stood under the destination's name is left as it was.
void DiscardDestination(Engine& e);

}  // namespace engine
