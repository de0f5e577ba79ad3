#include "viewer/console/option_console.h"

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace viewer {
namespace {

constexpr const char* kPromptText =
    ">                                                            ";  // ">" and 60 blanks
constexpr const char* kSyntaxError = " error de sintaxis";

void ShowPrompt(const ConsoleContext& c) {
  c.Screen.SetTextPosition(c.Profile.PromptRow, 2);
  c.Screen.WriteLine(kPromptText);
}

// Returns kEndConsole when the key will never come (the window closed).
CommandResult ShowSyntaxError(const ConsoleContext& c) {
  ShowPrompt(c);
  c.Screen.SetTextPosition(c.Profile.PromptRow, 3);
  c.Screen.WriteLine(kSyntaxError);
  return c.Screen.ReadKey() ? kGoOn : kEndConsole;
}

// At most kConsoleLineBytes bytes, never cutting a character in two; a
// zero byte ends the line, as it ends the text the scanner reads.
std::string CutToConsoleLine(const std::string& line) {
  const std::string_view text = std::string_view(line).substr(0, line.find('\0'));
  return std::string(text.substr(0, common::Utf8CutPoint(text, kConsoleLineBytes)));
}

// The next line of the script, shown as if typed, or else a typed line.
// Returns false at the end of input.
bool ReadConsoleLine(const ConsoleContext& c, ConsoleScript& script) {
  CommandScannerState& cs = c.Command;
  c.Screen.SetTextPosition(c.Profile.PromptRow, 3);
  std::string line;
  // One byte beyond the console line shows whether the cut falls inside a
  // character.
  if (NextScriptLine(script, line, kConsoleLineBytes + 1)) {
    cs.ConsoleLine = CutToConsoleLine(line);
    c.Screen.OutText(cs.ConsoleLine);
    return true;
  }
  if (!c.Screen.ReadLine(line, kConsoleLineBytes)) return false;
  cs.ConsoleLine = CutToConsoleLine(line);
  return true;
}

}  // namespace

int RunConsole(const ConsoleContext& c, ConsoleScript& script, float fileLastNumber) {
  CommandScannerState& cs = c.Command;
  cs.LastNumber = fileLastNumber;
  for (;;) {
    ShowPrompt(c);
    if (!ReadConsoleLine(c, script)) return 0;
    cs.ScanPosition = 0;
    cs.ErrorFlag = 0;
    cs.CurrentToken = NextCommandToken(cs);
    if (ExecuteCommand(c) == kEndConsole) return 0;
    if (cs.ErrorFlag != 0 && ShowSyntaxError(c) == kEndConsole) return 0;
    // What the command left on the screen is a frame of the recording.
    c.Screen.RecordFrame(screen::kChangedPicture);
  }
}

}  // namespace viewer
