// The forces of a run on this process alone: the fast kernel (threads and
// vectors) over every body.
#pragma once

#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/forces.h"

namespace engine {

// The forces of every body of a model of bodies bodies, through k.
Forces LocalForces(KernelState& k, int bodies);

}  // namespace engine
