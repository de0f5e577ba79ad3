#include "viewer/console/option_console.h"

#include <iterator>
#include <string>

#include "common/character_class.h"
#include "common/integer_conversion.h"
#include "common/keyword_table.h"
#include "common/real_text.h"
#include "common/utf8.h"
#include "viewer/console/console_script.h"
#include "viewer/display/display.h"
#include "viewer/display/playback.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr int kWordBytes = 29;  // letters and digits of one word that fit
constexpr char kControlZ = 26;
constexpr const char* kPromptText =
    ">                                                            ";  // ">" and 60 blanks
constexpr const char* kSyntaxError = " error de sintaxis";

using common::IsDigit;
using common::IsLetter;

// The character at ScanPosition; the end of the typed text reads as the
// zero byte that ends it, and scanning never moves beyond it.
char CharAt(const CommandScannerState& cs, int position) {
  return position < static_cast<int>(cs.ConsoleLine.size()) ? cs.ConsoleLine[position] : '\0';
}

TokenCode ScanWord(CommandScannerState& cs) {
  int start = cs.ScanPosition;
  while (IsLetter(CharAt(cs, cs.ScanPosition)) || IsDigit(CharAt(cs, cs.ScanPosition))) ++cs.ScanPosition;
  int length = cs.ScanPosition - start;
  if (length > kWordBytes) return 0;
  return LookupCommand(std::string_view(cs.ConsoleLine).substr(start, length));
}

// The number is read as formatted input reads it, but the scan moves on
// over the leading digits only: "12.5" leaves ".5" to scan, and "-3" leaves
// the "-" to be read again.
TokenCode ScanNumber(CommandScannerState& cs) {
  const std::string& line = cs.ConsoleLine;
  float value = 0.0f;
  bool valid = false;
  common::ScanRealText(line.data() + cs.ScanPosition, line.size() - cs.ScanPosition, value, valid);
  if (valid) cs.LastNumber = value;
  while (IsDigit(CharAt(cs, cs.ScanPosition))) ++cs.ScanPosition;
  return kCommandNumber;
}

}  // namespace

TokenCode NextCommandToken(CommandScannerState& cs) {
  for (;;) {
    const char c = CharAt(cs, cs.ScanPosition);
    if (c == kControlZ) {
      ++cs.ScanPosition;
      return kCommandEnd;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++cs.ScanPosition;
      continue;
    }
    switch (c) {
      case '=':
      case '{':
      case '}':
      case ';':
      case '(':
      case ')':
      case '"':
      case ',': ++cs.ScanPosition; return c;
      default: break;
    }
    if (IsLetter(c)) return ScanWord(cs);
    if (IsDigit(c) || c == '-') return ScanNumber(cs);
    if (c != '\0') ++cs.ScanPosition;
    return 0;
  }
}

namespace {

// What a command asks of the prompt loop.
enum CommandResult : int {
  kGoOn,
  kEndConsole,  // Quit, or the window was closed
};

using CommandAction = CommandResult (*)(Viewer& v);

struct CommandEntry {
  const char* Name;
  TokenCode Code;
  CommandAction Action;
};

// When the current token is code, moves on to the next token and returns
// 0; otherwise returns 1 and changes nothing.
int ExpectCommandToken(CommandScannerState& cs, TokenCode code) {
  if (cs.CurrentToken != code) return 1;
  cs.CurrentToken = NextCommandToken(cs);
  return 0;
}

void ShowPrompt(Viewer& v) {
  v.Screen->SetTextPosition(v.Profile->PromptRow, 2);
  v.Screen->WriteLine(kPromptText);
}

// Returns kEndConsole when the key will never come (the window closed).
CommandResult ShowSyntaxError(Viewer& v) {
  ShowPrompt(v);
  v.Screen->SetTextPosition(v.Profile->PromptRow, 3);
  v.Screen->WriteLine(kSyntaxError);
  return v.Screen->ReadKey() ? kGoOn : kEndConsole;
}

// At most kConsoleLineBytes bytes, never cutting a character in two; a
// zero byte ends the line, as it ends the text the scanner reads.
std::string CutToConsoleLine(const std::string& line) {
  const std::string_view text = std::string_view(line).substr(0, line.find('\0'));
  return std::string(text.substr(0, common::Utf8CutPoint(text, kConsoleLineBytes)));
}

// The next line of the script, shown as if typed, or else a typed line.
// Returns false at the end of input.
bool ReadConsoleLine(Viewer& v) {
  CommandScannerState& cs = v.Command;
  v.Screen->SetTextPosition(v.Profile->PromptRow, 3);
  std::string line;
  // One byte beyond the console line shows whether the cut falls inside a
  // character.
  if (NextScriptLine(v.Script, line, kConsoleLineBytes + 1)) {
    cs.ConsoleLine = CutToConsoleLine(line);
    v.Screen->OutText(cs.ConsoleLine);
    return true;
  }
  if (!v.Screen->ReadLine(line, kConsoleLineBytes)) return false;
  cs.ConsoleLine = CutToConsoleLine(line);
  return true;
}

// ---- Commands ----------------------------------------------------------
//
// A command with a number consumes its keyword, which scans the argument,
// takes its setting from LastNumber whether or not the argument was a
// number, and only then checks the argument: without a number the setting
// keeps whatever number was read last.

// Raises the error flag when the current token is not a number.
int CheckNumberArgument(Viewer& v) {
  if (ExpectCommandToken(v.Command, kCommandNumber) == 0) return 0;
  ++v.Command.ErrorFlag;
  return 1;
}

CommandResult SetShortSetting(Viewer& v, TokenCode keyword, std::int16_t& setting) {
  ExpectCommandToken(v.Command, keyword);
  setting = common::TruncToInt16(v.Command.LastNumber);
  CheckNumberArgument(v);
  return kGoOn;
}

CommandResult DoQuit(Viewer&) { return kEndConsole; }

// Esc ends the playback or the wait at once and the console goes on; a
// closed window ends the console.
CommandResult AfterPause(screen::WaitEnd ended) { return ended == screen::kWindowClosed ? kEndConsole : kGoOn; }

CommandResult DoMovSis(Viewer& v) {
  const std::int16_t dimension = v.Environment.SpaceDimension;
  screen::WaitEnd ended = screen::kWaitEnded;
  if (dimension < 3)
    ended = Play2D(v, v.Settings.Steep, v.Settings.Retardo);
  else if (dimension == 3)
    ended = Play3D(v, v.Settings.Steep, v.Settings.Retardo);
  return AfterPause(ended);
}

CommandResult DoEscala(Viewer& v) { return SetShortSetting(v, kCommandEscala, v.Settings.Escala); }
CommandResult DoCentrox(Viewer& v) { return SetShortSetting(v, kCommandCentrox, v.Settings.CentroX); }
CommandResult DoCentroy(Viewer& v) { return SetShortSetting(v, kCommandCentroy, v.Settings.CentroY); }
CommandResult DoSteep(Viewer& v) { return SetShortSetting(v, kCommandSteep, v.Settings.Steep); }
CommandResult DoMarca(Viewer& v) { return SetShortSetting(v, kCommandMarca, v.Settings.Marca); }

// A pause beyond the 32-bit range is the longest there is, not one whose
// low bits happen to be a week.
CommandResult DoRetardo(Viewer& v) {
  ExpectCommandToken(v.Command, kCommandRetardo);
  v.Settings.Retardo = common::TruncSaturatedToInt32(v.Command.LastNumber);
  CheckNumberArgument(v);
  return kGoOn;
}

CommandResult DoCls(Viewer& v) {
  screen::Screen& sc = *v.Screen;
  const int colour = sc.GetColor();
  sc.SetColor(0);
  // In drawing-area coordinates, whose origin is the area's top-left corner.
  const ScreenArea area = DrawingArea(*v.Profile);
  sc.Rectangle(0, 0, area.Right - area.Left, area.Bottom - area.Top, true);
  sc.SetColor(colour);
  return kGoOn;
}

// The text after the keyword is written as typed: the one character that
// ended the keyword is skipped, the rest is not scanned.
CommandResult DoPrint(Viewer& v) {
  const CommandScannerState& cs = v.Command;
  const std::size_t from = static_cast<std::size_t>(cs.ScanPosition) + 1;
  v.Screen->SetTextPosition(v.Settings.LocateRow, v.Settings.LocateColumn);
  if (from < cs.ConsoleLine.size()) v.Screen->OutText(std::string_view(cs.ConsoleLine).substr(from));
  return kGoOn;
}

CommandResult DoLocate(Viewer& v) {
  ExpectCommandToken(v.Command, kCommandLocate);
  v.Settings.LocateRow = common::TruncToInt16(v.Command.LastNumber);
  if (CheckNumberArgument(v)) return kGoOn;
  if (ExpectCommandToken(v.Command, ',')) {
    ++v.Command.ErrorFlag;
    return kGoOn;
  }
  v.Settings.LocateColumn = common::TruncToInt16(v.Command.LastNumber);
  CheckNumberArgument(v);
  return kGoOn;
}

CommandResult DoWait(Viewer& v) {
  ExpectCommandToken(v.Command, kCommandWait);
  const std::int64_t endTime = v.Screen->Milliseconds() + common::TruncSaturatedToInt32(v.Command.LastNumber);
  if (CheckNumberArgument(v)) return kGoOn;
  return AfterPause(Pause(*v.Screen, endTime, screen::kChangedPicture));
}

CommandResult DoColor(Viewer& v) {
  ExpectCommandToken(v.Command, kCommandColor);
  v.Settings.CurrentColour = common::TruncToInt16(v.Command.LastNumber);
  v.Screen->SetTextColor(v.Settings.CurrentColour);
  CheckNumberArgument(v);
  return kGoOn;
}

CommandResult SetEyeCoordinate(Viewer& v, TokenCode keyword, float& coordinate) {
  ExpectCommandToken(v.Command, keyword);
  coordinate = v.Command.LastNumber;
  if (CheckNumberArgument(v) == 0) RecomputeNormalisers(v.Settings, v.Eye);
  return kGoOn;
}

CommandResult DoOjoX(Viewer& v) { return SetEyeCoordinate(v, kCommandOjoX, v.Settings.OjoX); }
CommandResult DoOjoY(Viewer& v) { return SetEyeCoordinate(v, kCommandOjoY, v.Settings.OjoY); }
CommandResult DoOjoZ(Viewer& v) { return SetEyeCoordinate(v, kCommandOjoZ, v.Settings.OjoZ); }

CommandResult DoEjes(Viewer& v) {
  ExpectCommandToken(v.Command, kCommandEjes);
  v.Settings.AxisHalfLength = v.Command.LastNumber;
  if (CheckNumberArgument(v) == 0) DrawAxes(v);
  return kGoOn;
}

// The console's keywords in lookup order.
constexpr CommandEntry CommandTable[] = {
    {"Quit", kCommandQuit, DoQuit},          {"MovSis", kCommandMovSis, DoMovSis},
    {"Escala", kCommandEscala, DoEscala},    {"Centrox", kCommandCentrox, DoCentrox},
    {"Centroy", kCommandCentroy, DoCentroy}, {"Retardo", kCommandRetardo, DoRetardo},
    {"Steep", kCommandSteep, DoSteep},       {"Cls", kCommandCls, DoCls},
    {"Marca", kCommandMarca, DoMarca},       {"Print", kCommandPrint, DoPrint},
    {"Locate", kCommandLocate, DoLocate},    {"Wait", kCommandWait, DoWait},
    {"Color", kCommandColor, DoColor},       {"OjoX", kCommandOjoX, DoOjoX},
    {"OjoY", kCommandOjoY, DoOjoY},          {"OjoZ", kCommandOjoZ, DoOjoZ},
    {"Ejes", kCommandEjes, DoEjes},
};

// ExecuteCommand takes a command's row as CommandTable[code - kCommandQuit]:
// the rows stand in the order of their codes, one for each.
constexpr bool RowsInCodeOrder() {
  constexpr int kCommands = kCommandEjes - kCommandQuit + 1;
  if (std::size(CommandTable) != kCommands) return false;
  for (int i = 0; i < kCommands; ++i)
    if (CommandTable[i].Code != kCommandQuit + i) return false;
  return true;
}
static_assert(RowsInCodeOrder(), "CommandTable's rows must follow the order of CommandCode");

// Runs the command that the current token names.  A line that does not
// begin with a command shows the syntax error.
CommandResult ExecuteCommand(Viewer& v) {
  const TokenCode code = v.Command.CurrentToken;
  if (code < kCommandQuit || code > kCommandEjes) return ShowSyntaxError(v);
  return CommandTable[code - kCommandQuit].Action(v);
}

}  // namespace

TokenCode LookupCommand(std::string_view word) {
  const CommandEntry* entry = common::FindKeyword(CommandTable, word);
  return entry != nullptr ? entry->Code : 0;
}

int RunConsole(Viewer& v) {
  CommandScannerState& cs = v.Command;
  // One number register runs through the whole program: a number missing
  // on the first line is the last one the movement file held.
  cs.LastNumber = v.MovementScanner.LastNumber;
  for (;;) {
    ShowPrompt(v);
    if (!ReadConsoleLine(v)) return 0;
    cs.ScanPosition = 0;
    cs.ErrorFlag = 0;
    cs.CurrentToken = NextCommandToken(cs);
    if (ExecuteCommand(v) == kEndConsole) return 0;
    if (cs.ErrorFlag != 0 && ShowSyntaxError(v) == kEndConsole) return 0;
    // What the command left on the screen is a frame of the recording.
    v.Screen->RecordFrame(screen::kChangedPicture);
  }
}

}  // namespace viewer
