// The simulation, run step 6: the time loop that advances the model one
// cycle at a time and has the writer write the frames that are selected.
#pragma once

#include "engine/model/system_model.h"
#include "engine/physics/acceleration_kernel.h"

namespace engine {

struct Engine;

// How a run advances its cycles: on this process alone, or together with
// other processes that each move a block of the bodies.
struct CycleRunner {
  // One cycle, with side run beside phase 1.  0 while the state stays
  // finite (on every process), 1 once it does not.
  int (*Advance)(Engine& e, SideTask side, void* context) = nullptr;
  void* Context = nullptr;
};

// What every process that takes part in a run sets up alike before the
// first cycle: the cycle count and the integration flags.
void StartSimulation(SystemModel& m);

// Run step 6: derives the cycle count, writes the header and frame 0, then
// runs one integration step per cycle, with a progress line, and writes the
// frames that e.Frames selects.
// 0 on success; 1 when the state stops being finite (the cycle is named).
int RunSimulation(Engine& e, CycleRunner cycles);
int RunSimulation(Engine& e);

}  // namespace engine
