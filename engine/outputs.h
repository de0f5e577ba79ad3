// The files a run writes, one row each: the movement file (the
// destination), the energy table (--energy) and the exact trajectory
// (--netcdf).  The command line's options, the opening, committing and
// discarding of the files and the simulation's outputs all go through
// these rows, so adding an output is its own file under output/ and one
// row here.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "common/atomic_output.h"
#include "engine/output/energy_table.h"
#include "engine/output/movement_writer.h"
#include "engine/output/netcdf_trajectory.h"
#include "engine/physics/output_sink.h"

namespace engine {

struct EngineOptions;
struct RunFiles;

// The rows' order, the destination first.
enum OutputKind : int { kMovementOutput, kEnergyOutput, kTrajectoryOutput };

// Each output's own record while the simulation runs.
struct OutputStates {
  std::FILE* Report = stderr;  // the lines an output writes about the run; nullptr: none
  std::optional<MovementFile> Movement;
  std::optional<EnergyTable> Energy;
  std::optional<NetcdfTrajectory> Trajectory;
};

struct OutputRow {
  const char* Option;                    // the long option that names it ("energy"); nullptr for the destination
  std::string EngineOptions::*Name;      // the name as the command line gives it
  common::AtomicOutput RunFiles::*File;  // open from step 2 to step 8
  const char* What;                      // " ERROR - No puedo abrir el fichero WHAT: NAME"
  bool RegularFileOnly;                  // its library seeks: no pipe, no device
  const SinkRow* Sink;
  OutputSink (*Start)(OutputStates& states, common::AtomicOutput& file);
};

std::span<const OutputRow> OutputRows();

// Whether the command line asked for the output (the destination always).
bool Wanted(const OutputRow& row, const EngineOptions& o);

// What the outputs asked for read of the bodies (Gathered flags).
int OutputNeeds(const EngineOptions& o);

}  // namespace engine
