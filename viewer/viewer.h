// The viewer's program-wide state: one record that aggregates the state of
// every module, so that a test can build a fresh viewer and run any step
// on it.  Only the top of the viewer (the run sequence and the display
// step) sees it whole; each step is handed the records it works on.
#pragma once

#include <cstdio>

#include "common/held_console.h"
#include "viewer/console/command_scanner.h"
#include "viewer/console/console_script.h"
#include "viewer/display/display.h"
#include "viewer/display/playback.h"
#include "viewer/export/session_outputs.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_input.h"
#include "viewer/loading/movement_scanner.h"
#include "viewer/loading/viewer_environment.h"
#include "viewer/screen/screen.h"
#include "viewer/viewer_options.h"

namespace viewer {

struct Viewer {
  ViewerOptions Options;
  std::FILE* Console = stdout;  // the program's messages outside the screen
  common::HeldConsole Held;     // those messages, until the outputs are open

  MovementInput MovementFile;
  MovementScannerState MovementScanner;
  ViewerEnvironment Environment;
  FrameStore Store;

  const DisplayProfile* Profile = nullptr;
  ViewSettings Settings;
  Projection Eye;
  CommandScannerState Command;
  ConsoleScript Script;

  screen::Screen* Screen = nullptr;  // the display back end, set up by step 6
  SessionOutputs Outputs;
};

}  // namespace viewer
