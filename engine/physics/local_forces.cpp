#include "engine/physics/local_forces.h"

namespace engine {

namespace {

void Evaluate(Forces& f, SystemModel& m, BlockMove move, Filler filler) {
  ComputeAccelerationsFast(m, *static_cast<KernelState*>(f.State), f.First, f.Last, move, filler);
}

// Alone, this process's verdict is the cycle's, and nobody waits for it.
CycleVerdict Agree(Forces&, SystemModel&, CycleVerdict local) { return local; }
void Abandon(Forces&, SystemModel&) {}

}  // namespace

Forces LocalForces(KernelState& k, int bodies) { return Forces{0, bodies, Evaluate, Agree, Abandon, &k}; }

}  // namespace engine
