// The console's command scanner: the tokens of one console line.
#pragma once

#include <string>

#include "viewer/loading/token_code.h"

namespace viewer {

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

// Token codes of the console line besides the commands' (CommandCode) and
// punctuation.
constexpr TokenCode kCommandNumber = 250;
constexpr TokenCode kCommandEnd = -1;  // the character 26

// Scans the next token of cs.ConsoleLine from its ScanPosition and
// returns its code; a number also sets cs.LastNumber.
TokenCode NextCommandToken(CommandScannerState& cs);

// When the current token is code, moves on to the next token and returns
// 0; otherwise returns 1 and changes nothing.
int ExpectCommandToken(CommandScannerState& cs, TokenCode code);

}  // namespace viewer
