// The movement file: the environment header, then one frame of all
// positions per cycle, written while the simulation runs.
#pragma once

#include <string>

#include "engine/acceleration_kernel.h"
#include "engine/frame_selection.h"
#include "engine/model.h"

namespace engine {

struct Engine;

// The movement file's text as it is formatted, before it goes to the file
// (block_writer.h).
struct MovementWriter {
  std::string Pending;  // formatted text not yet written
};

// How a run advances its cycles: on this process alone, or together with
// other processes that each move a block of the bodies.
struct CycleRunner {
  // One cycle, with side run beside phase 1.  0 while the state stays
  // finite (on every process), 1 once it does not.
  int (*Advance)(Engine& e, SideTask side, void* context) = nullptr;
  void* Context = nullptr;
};

// The cycles of this process alone: the fast cycle on every body.
CycleRunner LocalCycles();

// What every process that takes part in a run sets up alike before the
// first cycle: the law table, the cycle count and the integration flags.
void StartSimulation(Engine& e);

// Run step 6: derives the cycle count, writes the header and frame 0, then
// runs one integration step per cycle, with a progress line, and writes the
// frames that e.Frames selects.
// 0 on success; 1 when the state stops being finite (the cycle is named).
int RunSimulation(Engine& e, CycleRunner cycles);
int RunSimulation(Engine& e);

// The DefEntorno block of the movement file, for the frames that frames
// selects.
void WriteEnvironmentHeader(MovementWriter& w, const EngineEnvironment& env, const FrameSelection& frames);

// One frame of the current positions of all bodies.
void WriteFrame(MovementWriter& w, const SystemModel& m);

}  // namespace engine
