// The energy table (--energy): for every written frame one row of the
// system's kinetic, potential and total energy, its momentum and its
// angular momentum, in double precision from the engine's own state, so
// that a run shows whether it conserves what its laws conserve.
//
//   # cycle time kinetic potential total px py pz Lx Ly Lz
//   # non-reciprocal pairs: N
//   0 0 12.5 -25 -12.5 0 0 0 0 0 3.5
//
// The velocity of frame n >= 1 is the leapfrog's, half a step behind the
// positions, kicked the other half step by the forces at the frame's
// positions: v(n - 1/2) + dt/2 a(x_n); frame 0's is the source's.  The
// numbers are written so that they read back exactly (the shortest text
// that does).  When the run ends, one line on standard error gives the
// largest drift of the total energy and of |p| from frame 0's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/atomic_output.h"
#include "engine/output/block_writer.h"
#include "engine/physics/output_sink.h"

namespace engine {

struct EnergyTable {
  std::string Pending;  // rows not yet handed to the file
  BlockWriter Blocks;
  std::FILE* Report;  // where the lines about the run's energy go; nullptr: nowhere
  // The frame's state, kept from when the frame is written until its
  // forces are known (with the next cycle).
  std::vector<double> X, V;
  // Frame 0's total energy and |p|, and the largest drifts since.
  bool Started = false;
  double FirstTotal = 0, FirstMomentum = 0, TotalDrift = 0, MomentumDrift = 0;
  EnergyTable(common::AtomicOutput& out, std::FILE* report) : Blocks(Pending, out), Report(report) {}
};

extern const SinkRow kEnergyTableRow;

OutputSink EnergySink(EnergyTable& table);

// A double as the shortest text that reads back as the same double.
void AppendExact(std::string& text, double value);

}  // namespace engine
