// The simulation, run step 6: the run's outputs gathered for the time loop,
// and the loop run with the forces of this process or of several.
#pragma once

#include "engine/physics/forces.h"

namespace engine {

struct Engine;

// The run's outputs (outputs.h) through the time loop, with forces, from
// the start or from a checkpoint.  0 on success; 1 when the state stops
// being finite (the cycle is named); kLoopStoppedAtCheckpoint when a
// signal stopped the run at a checkpoint.
int Simulate(Engine& e, Forces& forces);

// Run step 6 of talmorex: Simulate with the forces of this process alone.
int RunSimulation(Engine& e);

}  // namespace engine
