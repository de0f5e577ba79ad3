/*
 * Moves to column 3 of the prompt row, reads one line and returns 0.
 */
#include "viewer/option_console.h"

namespace viewer {

int RunConsole(Viewer& v) {
  std::string line;
  v.Screen->SetTextPosition(v.Profile->PromptRow, 3);
  v.Screen->ReadLine(line, kConsoleLineBytes);
  return 0;
}

}  // namespace viewer
