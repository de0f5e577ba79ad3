// The exact trajectory (--netcdf): every written frame's positions and
// velocities as the engine holds them, single-precision numbers bit for
// bit, in a NetCDF file of the AMBER trajectory convention 1.0 (64-bit
// offsets), which the tools of the field (MDAnalysis, VMD, OVITO, cpptraj)
// open as they stand.  The numbers are in the source's own units; the
// convention's unit names are written because readers ask for them.  The
// velocities are the leapfrog's, half a step behind the positions (frame
// 0's are the source's).  Written through the NetCDF library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/atomic_output.h"
#include "engine/physics/output_sink.h"

namespace engine {

struct NetcdfTrajectory {
  common::AtomicOutput* Output;  // the file the library writes through
  const char* Program;           // who wrote it, as the file says
  const char* Version;
  int File = -1;                                     // the library's id of the open file; -1 before it is created
  int Time = -1, Coordinates = -1, Velocities = -1;  // the record variables
  std::size_t Frames = 0;                            // records written
  float FrameTime = 0;                               // of the frame handed over
  std::vector<float> Positions, Speeds;              // the frame handed over, three per body
  int Error = 0;                                     // the library's first error, 0 while none
  NetcdfTrajectory(common::AtomicOutput& out, const char* program, const char* version)
      : Output(&out), Program(program), Version(version) {}
  NetcdfTrajectory(const NetcdfTrajectory&) = delete;
  NetcdfTrajectory& operator=(const NetcdfTrajectory&) = delete;
  ~NetcdfTrajectory();
};

extern const SinkRow kNetcdfTrajectoryRow;

OutputSink NetcdfSink(NetcdfTrajectory& trajectory);

}  // namespace engine
