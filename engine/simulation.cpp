#include "engine/simulation.h"

#include "engine/engine.h"
#include "engine/output/movement_writer.h"
#include "engine/physics/local_forces.h"
#include "engine/physics/time_loop.h"

namespace engine {

int Simulate(Engine& e, Forces& forces) {
  MovementFile movement(e.Files.Destination);
  OutputSink outputs[] = {MovementSink(movement)};
  return RunTimeLoop(e.Model, e.Options.Frames, forces, outputs, LoopConsole{e.Console, e.Options.TechMessages});
}

int RunSimulation(Engine& e) {
  Forces forces = LocalForces(e.Kernel, e.Model.Environment.NumBodys);
  return Simulate(e, forces);
}

}  // namespace engine
