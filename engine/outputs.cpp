/*
 * One constant table ties each output of a run to its option, its file and the function that
 * starts it, and the queries below walk or test its rows.
 */
#include "engine/outputs.h"

#include <cstdio>

#include "engine/command_line.h"
#include "engine/program_texts.h"
#include "engine/run_files.h"

namespace engine {

namespace {

OutputSink StartMovement(OutputStates& states, common::AtomicOutput& file) {
  // emplace destroys any record already held, so starting the same output twice on one
  // OutputStates ends the first record.
  return MovementSink(states.Movement.emplace(file));
}

// The table's lines about the run's energy go with the other reasons, to
// standard error.
OutputSink StartEnergy(OutputStates& states, common::AtomicOutput& file) {
  return EnergySink(states.Energy.emplace(file, states.Report));
}

OutputSink StartTrajectory(OutputStates& states, common::AtomicOutput& file) {
  return NetcdfSink(states.Trajectory.emplace(file, kProgramName, kProgramVersion));
}

// Keep the rows in the order of OutputKind.
const OutputRow kOutputs[] = {
    {nullptr, &EngineOptions::DestinationName, &RunFiles::Destination, "destino", false, &kMovementSinkRow,
     StartMovement},
    {"energy", &EngineOptions::EnergyName, &RunFiles::Energy, "de energia", false, &kEnergyTableRow, StartEnergy},
    {"netcdf", &EngineOptions::TrajectoryName, &RunFiles::Trajectory, "de trayectoria", true, &kNetcdfTrajectoryRow,
     StartTrajectory},
};

}  // namespace

std::span<const OutputRow> OutputRows() { return kOutputs; }

// The row without an option is wanted even when its name is empty.
bool Wanted(const OutputRow& row, const EngineOptions& o) { return row.Option == nullptr || !(o.*row.Name).empty(); }

int OutputNeeds(const EngineOptions& o) {
  // Positions are asked for whichever rows are wanted.
  int needs = kGatherPositions;
  for (const OutputRow& row : kOutputs)
    if (Wanted(row, o)) needs |= row.Sink->Needs;
  return needs;
}

}  // namespace engine
