// Step 1 of the viewer: the command line.
#pragma once

#include "viewer/viewer_state.h"

namespace viewer {

// Fills v.Options from the process arguments (argv[0] is the program's
// path).  Writes the selection lines on v.Console; an unknown or malformed
// long option is reported on standard error.  Returns 0, or 1 when the
// command line is refused.
int ReadViewerOptions(Viewer& v, int argc, const char* const argv[]);

// The usage text, with v.Options.ProgramName.
void ShowViewerUsage(Viewer& v);

}  // namespace viewer
