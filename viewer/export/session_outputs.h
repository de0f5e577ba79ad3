// The exports of one run (export_table.h).  All are opened at start-up,
// before the movement file is read, so that a destination that cannot be
// written is refused before any work is done; each appears complete when
// written whole, or not at all.
#pragma once

#include <cstdio>
#include <string>

#include "common/atomic_output.h"
#include "viewer/export/export_table.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/viewer_environment.h"
#include "viewer/screen/screen.h"

namespace viewer {

// Open from start-up; each is put in place once written whole.  Not to be
// moved once open: a stream over an output points at it.
struct SessionOutputs {
  ExportFiles Files;                           // as the command line named them
  const char* Program = "";                    // signs the system's reasons
  common::AtomicOutput Outputs[kExportCount];  // by ExportKind
  bool Written[kExportCount] = {};             // how far the screen's exports got
};

// Refuses a command line whose exports would destroy what the session
// reads, or each other: an export that is the movement file or the script
// (the same file, through any link, hard links included), or that is the
// same file as another export (which would be lost under it).  Only the
// names are looked at; nothing is opened, created or changed.  Returns 0,
// or 1 after the export's message on console and the reason on standard
// error, signed with program.
int RefuseClashingOutputs(const ExportFiles& files, const std::string& movementFile, const std::string& script,
                          const char* program, std::FILE* console);

// Opens every export that files names.  Returns 0, or 1 when one cannot
// be written, after a message on console and the system's reason on
// standard error, signed with program; then nothing is left open and
// nothing under the names has changed.
int OpenSessionOutputs(SessionOutputs& s, const ExportFiles& files, const char* program, std::FILE* console);

// Whether an open output goes to standard output (--png=/dev/stdout):
// then the program's messages go to standard error.
bool OutputOnStandardOutput(const SessionOutputs& s);

// The exports of the frames (--xyz): each asked for is written and put in
// place.  Returns 0, or 1 after the same message and reason as at start-up
// when one cannot be saved.
int WriteFrameExports(SessionOutputs& s, const FrameStore& store, const ViewerEnvironment& env, std::FILE* console);

// The exports of the screen (--gif, --png): begun before the layout is
// drawn, ended once the console has ended, and finished after the screen
// is given back: each put in place when written whole, or given up.
// FinishScreenExports returns 0, or 1 after the message and reason of
// each that could not be saved.
void BeginScreenExports(SessionOutputs& s, screen::Screen& sc);
void EndScreenExports(SessionOutputs& s, screen::Screen& sc);
int FinishScreenExports(SessionOutputs& s, std::FILE* console);

// Gives up every output not put in place yet, for a run that failed.
void DiscardSessionOutputs(SessionOutputs& s);

}  // namespace viewer
