/*
 * Gathers the wanted outputs and the loop settings from the engine's options, files and checkpoint
 * state, then returns the time loop's result unchanged.
 */
#include "engine/simulation.h"

#include <vector>

#include "engine/checkpoint.h"
#include "engine/engine.h"
#include "engine/outputs.h"
#include "engine/physics/local_forces.h"
#include "engine/physics/time_loop.h"

namespace engine {

int Simulate(Engine& e, Forces& forces) {
  OutputStates states;
  // Cleared before the loop below, because each started row is handed states.
  if (e.Options.Quiet) states.Report = nullptr;
  std::vector<OutputSink> outputs;
  // row.File is a pointer to member: it selects the row's entry in e.Files.
  for (const OutputRow& row : OutputRows())
    if (Wanted(row, e.Options)) outputs.push_back(row.Start(states, e.Files.*row.File));
  LoopSettings settings;
  settings.Console = e.Console;
  settings.TechMessages = e.Options.TechMessages;
  settings.Needs = OutputNeeds(e.Options);
  settings.Checkpoints = CheckpointHookOf(e);
  settings.ResumeCycle = e.Checkpoints.ResumeCycle;
  settings.Saved = e.Checkpoints.Saved;
  settings.ShowsProgress = !e.Options.Quiet;
  return RunTimeLoop(e.Model, e.Options.Frames, forces, outputs, settings);
}

int RunSimulation(Engine& e) {
  // Takes NumBodys, so the environment must already be read.
  Forces forces = LocalForces(e.Kernel, e.Model.Environment.NumBodys);
  return Simulate(e, forces);
}

}  // namespace engine
