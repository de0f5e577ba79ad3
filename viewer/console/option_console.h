// The option console: the prompt line, its command scanner and the
// commands that play, draw, write, wait and change the view settings.
#pragma once

#include <string>
#include <string_view>

#include "viewer/loading/token_code.h"

namespace viewer {

struct Viewer;

constexpr int kConsoleLineBytes = 59;  // typed characters that fit the line

// The command scanner's state: the line being run and how far it has been
// read.
struct CommandScannerState {
  std::string ConsoleLine;
  int ScanPosition = 0;
  TokenCode CurrentToken = 0;
  int ErrorFlag = 0;
  // The latest number read on any line.  It starts as the movement file's
  // last (RunConsole), so a missing number on the first line takes that.
  float LastNumber = 0.0f;
};

// Token codes of the console line besides the keywords and punctuation.
constexpr TokenCode kCommandNumber = 250;
constexpr TokenCode kCommandEnd = -1;  // the character 26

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

// The code of the keyword equal to word (letters compared without case),
// or 0 when there is none.
TokenCode LookupCommand(std::string_view word);

// Scans the next token of cs.ConsoleLine from its ScanPosition and
// returns its code; a number also sets cs.LastNumber.
TokenCode NextCommandToken(CommandScannerState& cs);

// Runs the prompt loop until Quit or the end of input.  Returns 0.
int RunConsole(Viewer& v);

}  // namespace viewer
