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

// What a command asks of the prompt loop.
constexpr int kGoOn = 0;
constexpr int kEndConsole = 1;  // Quit, or the window was closed

using CommandAction = int (*)(Viewer& v);

struct CommandEntry {
  const char* Name;
  TokenCode Code;
  CommandAction Action;
};

// The console keywords in lookup order, ended by an entry with code 0.
extern const CommandEntry CommandTable[];

// The code of the keyword equal to word (letters compared without case),
// or 0 when there is none.
TokenCode LookupCommand(std::string_view word);

// Scans the next token of v.Command.ConsoleLine from its ScanPosition and
// returns its code; a number also sets v.LastNumber.
TokenCode NextCommandToken(Viewer& v);

// When the current token is code, moves on to the next token and returns
// 0; otherwise returns 1 and changes nothing.
int ExpectCommandToken(Viewer& v, TokenCode code);

// Runs the command that the current token names: kGoOn or kEndConsole.
// A line that does not begin with a command shows the syntax error.
int ExecuteCommand(Viewer& v);

// Runs the prompt loop until Quit or the end of input.  Returns 0.
int RunConsole(Viewer& v);

}  // namespace viewer
