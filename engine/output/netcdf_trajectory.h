// The exact trajectory (--netcdf): every written frame's positions and
// velocities as the engine holds them, single-precision numbers bit for
// bit, in a NetCDF file of the AMBER trajectory convention 1.0 (64-bit
// offsets), which the tools of the field (MDAnalysis, VMD, OVITO, cpptraj)
// open as they stand.  The numbers are in the source's own units; the
// convention's unit names are written because readers ask for them.  The
// velocities are the leapfrog's, half a step behind the positions (frame
// 0's are the source's).  Written through the NetCDF library.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/atomic_output.h"
#include "engine/physics/output_sink.h"

namespace engine {

// One frame on its way to the library.
struct NetcdfRecord {
  float Time = 0;
  std::vector<float> Positions, Speeds;  // three per body
};

struct NetcdfTrajectory {
  common::AtomicOutput* Output;  // the file the library writes through
  const char* Program;           // who wrote it, as the file says
  const char* Version;
  int File = -1;                                     // the library's id of the open file; -1 before it is created
  int Time = -1, Coordinates = -1, Velocities = -1;  // the record variables
  std::atomic<int> Error{0};                         // the library's first error, 0 while none
  // A frame is copied into one record by the pool's threads beside the next
  // cycle, while one of them hands the record before to the library: the
  // cycles never wait for it.  Record k is in Records[k % 2].
  const SystemModel* Model = nullptr;  // whose current state the frame being copied shows
  NetcdfRecord Records[2];
  std::size_t Handed = 0;   // records whole, to be written
  std::size_t Written = 0;  // records the library has written
  // For the checkpoints: the bytes before the first record (the header,
  // whose count of records changes), and the CRC-32 of the records' bytes
  // up to DataEnd, read back from the disk as the checkpoints come.
  std::uint64_t HeaderBytes = 0;
  std::uint64_t DataEnd = 0;
  std::uint32_t DataCrc = 0;
  NetcdfTrajectory(common::AtomicOutput& out, const char* program, const char* version)
      : Output(&out), Program(program), Version(version) {}
  NetcdfTrajectory(const NetcdfTrajectory&) = delete;
  NetcdfTrajectory& operator=(const NetcdfTrajectory&) = delete;
  ~NetcdfTrajectory();
};

extern const SinkRow kNetcdfTrajectoryRow;

// Where the header holds the count of records (four bytes, big-endian):
// the bytes the file had there at a checkpoint are put back before the run
// goes on from it.
constexpr std::uint64_t kRecordCountOffset = 4;

OutputSink NetcdfSink(NetcdfTrajectory& trajectory);

}  // namespace engine
