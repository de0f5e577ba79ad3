// One leapfrog cycle of the whole system, written as a plain routine that
// follows the order of operations operation by operation: the reference.
// It is also the fast kernel's portable path, shared out over threads;
// the vector paths (acceleration_lanes.h) are held to it byte for byte by
// acceleration_kernel_test, the engine fuzzer and engine_threads_test.
#pragma once

#include "engine/model/system_model.h"

namespace engine {

// Phase 1 for the bodies first .. last-1: clears and sums their
// Acceleration from the current positions of all bodies.
void ComputeAccelerations(SystemModel& m, int first, int last);

// Phase 2 for the bodies first .. last-1: the velocity kick (half a step
// while FirstStep is 1) and the drift of the positions into the other
// buffers.  Each body reads only its own records, so any bodies may move
// as soon as their own accelerations are known.
void KickAndDrift(SystemModel& m, int first, int last);

// Phases 2 and 3: KickAndDrift, then the buffer flip.  The ranged form
// moves only the bodies first .. last-1 (the others' new buffers are left
// as they were) and flips all the same.
void MoveBodies(SystemModel& m);
void MoveBodies(SystemModel& m, int first, int last);

// Phase 3 alone: the buffers just written become the current ones.
void FlipBuffers(SystemModel& m);

// One whole cycle: ComputeAccelerations for every body, then MoveBodies.
void IntegrationStep(SystemModel& m);

// Whether every used position and velocity component of the current
// buffers is a finite number; the ranged form looks only at
// the bodies first .. last-1.
bool StateIsFinite(const SystemModel& m);
bool StateIsFinite(const SystemModel& m, int first, int last);

}  // namespace engine
