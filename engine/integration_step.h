// One leapfrog cycle of the whole system, written as a plain routine that
// follows the order of operations operation by operation.  Every faster
// form of the same arithmetic is checked against this one, byte for byte.
#pragma once

#include "engine/model.h"

namespace engine {

// Phase 1 for the bodies first .. last-1: clears and sums their
// Acceleration from the current positions of all bodies.
void ComputeAccelerations(Engine& e, int first, int last);

// Phases 2 and 3: the velocity kick (half a step while FirstStep is 1),
// the drift of the positions into the other buffers, and the buffer flip.
void MoveBodies(Engine& e);

// One whole cycle: ComputeAccelerations for every body, then MoveBodies.
void IntegrationStep(Engine& e);

// 1 when every used position and velocity component of the current
// buffers is a finite number, 0 otherwise.
int StateIsFinite(const Engine& e);

}  // namespace engine
