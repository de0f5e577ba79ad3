// Steps 2 and 8 of the viewer: the movement file is held open from the
// start of loading until the end of the run.
#pragma once

#include <cstdio>
#include <string>

#include "viewer/loading/movement_input.h"

namespace viewer {

// Opens the file name for binary reading into in.  Returns 1 when it
// cannot be opened, with a message on console and the system's reason on
// standard error, signed with the program's name.
int OpenMovementFile(MovementInput& in, const std::string& name, const char* program, std::FILE* console);

// Closes the movement file.  Returns 1, with a message, when closing fails.
int CloseMovementFile(MovementInput& in, std::FILE* console);

}  // namespace viewer
