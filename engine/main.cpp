// talmorex: reads a source file, simulates the system it defines and writes
// the movement file, all in this one process.
#include <memory>

#include "engine/model.h"
#include "engine/movement_writer.h"
#include "engine/run_sequence.h"

namespace {

int SimulateHere(engine::Engine& e, void*) { return engine::RunSimulation(e); }

}  // namespace

int main(int argc, char** argv) {
  auto e = std::make_unique<engine::Engine>();
  return engine::RunEngine(*e, argc, argv, SimulateHere, nullptr);
}
