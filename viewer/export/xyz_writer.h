// The stored frames as extended XYZ, the trajectory text that ASE, OVITO,
// VMD and MDAnalysis read.  Per frame: the body count; a comment line
// "Properties=body:S:1:pos:R:3 Time=T", T the frame's time (frame x the
// file's Steep x IncTemporal); then one line "B<index> x y z" per body,
// each number with 9 significant digits, so a single-precision value reads
// back exactly; coordinates the system does not have are 0.  The bodies'
// names stand in a column of their own, not as chemical species, which a
// reader such as ASE would refuse.
#pragma once

#include <cstdio>

#include "common/atomic_output.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/viewer_environment.h"

namespace viewer {

// Writes every stored frame of store to out.  Returns 0, or 1 when a
// write failed.
int WriteXyz(const FrameStore& store, const ViewerEnvironment& e, std::FILE* out);

// The trajectory's export (--xyz): every stored frame into the open
// output.  Returns whether all of it was written.
bool WriteXyzExport(const FrameStore& store, const ViewerEnvironment& e, common::AtomicOutput& out);

}  // namespace viewer
