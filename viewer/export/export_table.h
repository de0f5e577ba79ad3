// The viewer's exports: the files a session writes besides the screen, one
// row each.  A row names the long option that asks for the export, the
// words of its message and what writes it when; the session's outputs
// open, write, commit and discard every export by its row alone, so a new
// export is its writer and one more row.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/atomic_output.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/viewer_environment.h"
#include "viewer/screen/screen.h"

namespace viewer {

// The exports, in the order they are opened, written and committed.
enum ExportKind : int { kAnimationExport, kPictureExport, kTrajectoryExport, kExportCount };

// The file the command line named for each export, by ExportKind; empty
// when the export was not asked for.
using ExportFiles = std::array<std::string, kExportCount>;

// Each writer puts its part into the open output and returns whether it
// was written.
using FramesWriter = bool (*)(const FrameStore& store, const ViewerEnvironment& env, common::AtomicOutput& out);
using ScreenWriter = bool (*)(screen::Screen& sc, common::AtomicOutput& out);

// An export is written either from the frames once they are loaded, and
// put in place at once, or from the screen around the console, and put in
// place when the display ends.  The writers a row has not are nullptr.
struct ExportRow {
  ExportKind Kind;
  const char* Option;  // --OPTION=FILE asks for it
  const char* What;    // in " ERROR - No puedo guardar WHAT FILE"
  FramesWriter FromFrames;
  ScreenWriter BeforeConsole;  // begins it, before the layout is drawn
  ScreenWriter AfterConsole;   // ends it, once the console has ended
};

// The row of an export kind (0 to kExportCount - 1).
const ExportRow& ExportOf(int kind);

// The kind of the export whose option is exactly option (long options
// keep their case), or kExportCount when there is none.
int FindExport(std::string_view option);

}  // namespace viewer
