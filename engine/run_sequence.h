// The engine's run: the banner and eight steps in a fixed order; the first
// step that fails ends the run with its number as the exit code.  Both
// programs, talmorex and talmorex-mpi, run this one sequence; they differ
// only in how step 6 advances the cycles.
#pragma once

#include "engine/engine.h"

namespace engine {

// Step 6 as a program runs it: 0 on success, non-zero on failure.
using SimulationStep = int (*)(Engine& e, void* context);

// The banner, then the steps from the command line to the closing of the
// files, with simulate as step 6; or, asked for --help or --version, only
// that answer (exit code 0, or 1 when it could not be written).  Returns the exit code; a failure after
// step 2 leaves whatever stood under the destination's name as it was.
int RunEngine(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context);

}  // namespace engine
