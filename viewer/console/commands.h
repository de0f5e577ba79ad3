// The console's commands: one table, a row per command with its name, its
// code and its action, and the records the actions work on.
#pragma once

#include <string_view>

#include "viewer/console/command_scanner.h"
#include "viewer/display/display.h"
#include "viewer/display/playback.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/token_code.h"
#include "viewer/loading/viewer_environment.h"
#include "viewer/screen/screen.h"

namespace viewer {

// The token codes of the commands' keywords.
enum CommandCode : TokenCode {
  kCommandQuit = 1,
  kCommandMovSis,
  kCommandEscala,
  kCommandCentrox,
  kCommandCentroy,
  kCommandRetardo,
  kCommandSteep,
  kCommandCls,
  kCommandMarca,
  kCommandPrint,
  kCommandLocate,
  kCommandWait,
  kCommandColor,
  kCommandOjoX,
  kCommandOjoY,
  kCommandOjoZ,
  kCommandEjes,
};

// The records a command works on: the line being run, the view it
// changes, the frames it plays and the screen.
struct ConsoleContext {
  CommandScannerState& Command;
  ViewSettings& Settings;
  Projection& Eye;
  const DisplayProfile& Profile;
  const FrameStore& Store;
  const ViewerEnvironment& Environment;
  screen::Screen& Screen;
};

// What a command asks of the prompt loop.
enum CommandResult : int {
  kGoOn,
  kEndConsole,  // Quit, or the window was closed
};

// The code of the command whose name is word (letters compared without
// case), or 0 when there is none.
TokenCode LookupCommand(std::string_view word);

// Runs the command that the current token names.  A line that does not
// begin with a command raises the error flag.
CommandResult ExecuteCommand(const ConsoleContext& c);

}  // namespace viewer
