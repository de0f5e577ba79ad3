// Steps 2 and 8 of the viewer: the movement file is held open from the
// start of loading until the end of the run.
#pragma once

namespace viewer {

struct Viewer;

// Opens v.Options.MovementFileName for binary reading into v.MovementFile.
// Returns 1, with a message, when it cannot be opened.
int OpenMovementFile(Viewer& v);

// Closes the movement file.  Returns 1, with a message, when closing fails.
int CloseMovementFile(Viewer& v);

}  // namespace viewer
