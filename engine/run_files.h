// Opening and closing the engine's two files.
//
// The movement file is an atomic output (common/atomic_output.h): it
// appears under the destination's name only once the whole run has
// succeeded and every byte of it is on the disk, so a failing or killed
// run never destroys a movement file that was there before.
#pragma once

#include <cstdio>

#include "common/atomic_output.h"
#include "common/held_console.h"
#include "engine/command_line.h"
#include "engine/source/source_input.h"

namespace engine {

// The engine's two files, open from step 2 to step 8.
struct RunFiles {
  SourceInput Source;                // read by the scanner
  common::AtomicOutput Destination;  // the movement file
  common::AtomicOutput Energy;       // --energy
  common::AtomicOutput Trajectory;   // --netcdf
};

// Run step 2: opens the source for reading and prepares the outputs (as
// partial files when the run takes checkpoints).
// The console's held messages go out once the destination is known (to
// standard error when the movement file goes to standard output).
int OpenFiles(RunFiles& f, const EngineOptions& o, std::FILE*& console, common::HeldConsole& held);

// Run step 2 of --check: the source alone, opened as OpenFiles opens it,
// and the console settled on standard output.  No output is opened, so
// none can be refused, and a source that is no regular file is read.
int OpenSourceToCheck(RunFiles& f, const EngineOptions& o, std::FILE*& console, common::HeldConsole& held);

// Step 8 of --check: closes the source; fails when it does not close.
int CloseSource(RunFiles& f);

// Run step 8: closes the source and the outputs and puts the outputs in
// place; only then says that the data were saved.  Fails when not every
// file closed without error.
int CloseAllFiles(RunFiles& f, const EngineOptions& o, std::FILE* console);

// Gives up the outputs of a failed run: whatever stood under their names
// is left as it was.
void DiscardOutputs(RunFiles& f);

}  // namespace engine
