// The option console: the prompt line, where each line of the script and
// then each typed line is read and its command run.
#pragma once

#include "viewer/console/commands.h"
#include "viewer/console/console_script.h"

namespace viewer {

constexpr int kConsoleLineBytes = 59;  // typed characters that fit the line

// Runs the prompt loop on the lines of script, then on typed lines, until
// Quit or the end of input.  fileLastNumber is the last number the
// movement file held: one number register runs through the whole program,
// so a number missing on the first line is that one.  Returns 0.
int RunConsole(const ConsoleContext& c, ConsoleScript& script, float fileLastNumber);

}  // namespace viewer
