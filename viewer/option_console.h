// The option console: the prompt line, its command scanner and the
// commands that play, draw, write, wait and change the view settings.
#pragma once

#include <string_view>

#include "viewer/viewer_state.h"

namespace viewer {

// Token codes of the console line besides the keywords and punctuation.
constexpr TokenCode kCommandNumber = 250;
constexpr TokenCode kCommandEnd = -1;  // the character 26

enum CommandCode : TokenCode {
  kQuit = 1, kMovSis, kEscala, kCentrox, kCentroy, kRetardo, kSteep, kCls,
  kMarca, kPrint, kLocate, kWait, kColor, kOjoX, kOjoY, kOjoZ, kEjes,
};

// Runs the prompt loop until Quit or the end of input.  Returns 0.
int RunConsole(Viewer& v);

}  // namespace viewer
