#include "engine/physics/local_forces.h"

namespace engine {

namespace {

void Evaluate(Forces& f, SystemModel& m, BlockMove move, Filler filler, PairPotential* potential) {
  ComputeAccelerationsFast(m, *static_cast<KernelState*>(f.State), f.First, f.Last, move, filler, potential);
}

// Alone, this process's verdict is the cycle's, nobody waits for it, and
// every body's state is here already.
int Agree(Forces&, SystemModel&, int local, int, PairPotential*) { return local; }
void Abandon(Forces&, SystemModel&) {}

}  // namespace

Forces LocalForces(KernelState& k, int bodies) { return Forces{0, bodies, Evaluate, Agree, Abandon, &k}; }

}  // namespace engine
