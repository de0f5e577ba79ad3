// talmorex: reads a source file, simulates the system it defines and writes
// the movement file, all in this one process.
#include "engine/engine.h"
#include "engine/run_sequence.h"
#include "engine/simulation.h"

namespace {

int SimulateHere(engine::Engine& e, void*) { return engine::RunSimulation(e); }

}  // namespace

int main(int argc, char** argv) {
  // Fixed storage, as the list pool in it is: nothing is allocated before
  // the first step, whose failures all have their message.
  static engine::Engine e;
  return engine::RunEngine(e, argc, argv, SimulateHere, nullptr);
}
