// Step 1 of the viewer: the command line.
#pragma once

#include <cstdio>
#include <string>

#include "viewer/display/display.h"
#include "viewer/export/export_table.h"

namespace viewer {

struct ViewerOptions {
  std::string ProgramName;         // as started, upper-cased (letters a to z)
  std::string MovementFileName;    // the whole first plain argument
  int AdapterChoice = kNoAdapter;  // an AdapterCode
  int TechMessages = 0;
  // The project's long options.
  int Headless = 0;        // --headless
  int Quiet = 0;           // --quiet: nothing shown on the terminal unless the run fails
  ExportFiles Exports;     // --gif=FILE, --png=FILE, --xyz=FILE, by ExportKind
  std::string ScriptFile;  // --script=FILE
  int Scale = 0;           // --scale=N, 0 = the largest that fits
};

// Fills o from the process arguments (argv[0] is the program's path).
// Writes the selection lines on console; an unknown or malformed long
// option is reported on standard error.  Returns 0, or 1 when the command
// line is refused.
int ReadViewerOptions(ViewerOptions& o, std::FILE* console, int argc, const char* const argv[]);

}  // namespace viewer
