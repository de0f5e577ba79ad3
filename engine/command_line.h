// The engine's command line: options, the source and destination names and
// the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/physics/frame_selection.h"

namespace engine {

// What the command line gives the run.
struct EngineOptions {
  std::int16_t TechMessages = 0;  // "/t" options given: non-zero writes the " TEC:" lines
  std::string SourceName;
  std::string DestinationName;
  bool DestinationDerived = false;  // no destination was named: it came from the source's name
  std::string EnergyName;           // --energy: the energy table, none when empty
  std::string TrajectoryName;       // --netcdf: the exact trajectory, none when empty
  int ThreadsAsked = 0;             // --threads: 0 lets the engine choose
  FrameSelection Frames;            // --every
  bool EveryGiven = false;          // --every was on the command line
  std::string CheckpointName;       // --checkpoint: none when empty
  double CheckpointSeconds = 600;   // --checkpoint-every
  bool CheckpointSecondsGiven = false;
  std::string ResumeName;  // --resume: the run goes on from this checkpoint
  bool Quiet = false;      // --quiet: nothing shown unless the run fails
  bool CheckOnly = false;  // --check: the reading steps alone, and no file written
  // --exchange-timeout: how long a process of talmorex-mpi waits for the
  // others at an exchange before it ends the job (talmorex waits for none).
  double ExchangeSeconds = 30;
};

// Run step 1.  0 when a source was named, or --resume a checkpoint (and
// then nothing the checkpoint holds: no name, --every or output); 1 on /h
// before any name, on no name at all, on an unknown or badly valued long
// option, or on options that do not go together (named on standard
// error).
int ParseCommandLine(EngineOptions& o, std::FILE* console, int argc, const char* const* argv);

}  // namespace engine
