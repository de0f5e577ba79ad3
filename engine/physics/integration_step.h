// One leapfrog cycle of the whole system, written as a plain routine that
// follows the order of operations operation by operation: the reference.
// Its phase 1 is also the fast kernel's portable path, shared out over
// threads; the vector paths (acceleration_lanes.h) are held to it byte for
// byte by acceleration_kernel_test, the engine fuzzer and
// engine_threads_test.
#pragma once

#include "engine/model/system_model.h"
#include "engine/physics/pair_potential.h"

namespace engine {

// Phase 1 for the bodies first .. last-1: clears and sums their
// Acceleration from the current positions of all bodies; with potential,
// each one's share of the potential energy too (pair_potential.h).
void ComputeAccelerations(SystemModel& m, int first, int last, PairPotential* potential = nullptr);

// One whole cycle: ComputeAccelerations for every body, then the time
// loop's kick, drift and buffer flip (MoveBodies).
void IntegrationStep(SystemModel& m);

}  // namespace engine
