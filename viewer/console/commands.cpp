#include "viewer/console/commands.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "common/integer_conversion.h"
#include "common/keyword_table.h"

namespace viewer {
namespace {

using CommandAction = CommandResult (*)(const ConsoleContext& c);

struct CommandEntry {
  const char* Name;
  TokenCode Code;
  CommandAction Action;
};

// What playback draws with, out of what the console holds.
PlaybackContext PlaybackOf(const ConsoleContext& c) { return {c.Store, c.Environment, c.Settings, c.Eye, c.Screen}; }

// A command with a number consumes its keyword, which scans the argument,
// takes its setting from LastNumber whether or not the argument was a
// number, and only then checks the argument: without a number the setting
// keeps whatever number was read last.

// Raises the error flag when the current token is not a number.
int CheckNumberArgument(const ConsoleContext& c) {
  if (ExpectCommandToken(c.Command, kCommandNumber) == 0) return 0;
  ++c.Command.ErrorFlag;
  return 1;
}

CommandResult SetShortSetting(const ConsoleContext& c, TokenCode keyword, std::int16_t& setting) {
  ExpectCommandToken(c.Command, keyword);
  setting = common::TruncToInt16(c.Command.LastNumber);
  CheckNumberArgument(c);
  return kGoOn;
}

CommandResult DoQuit(const ConsoleContext&) { return kEndConsole; }

// Esc ends the playback or the wait at once and the console goes on; a
// closed window ends the console.
CommandResult AfterPause(screen::WaitEnd ended) { return ended == screen::kWindowClosed ? kEndConsole : kGoOn; }

CommandResult DoMovSis(const ConsoleContext& c) {
  const std::int16_t dimension = c.Environment.SpaceDimension;
  screen::WaitEnd ended = screen::kWaitEnded;
  if (dimension < 3)
    ended = Play2D(PlaybackOf(c), c.Settings.Steep, c.Settings.Retardo);
  else if (dimension == 3)
    ended = Play3D(PlaybackOf(c), c.Settings.Steep, c.Settings.Retardo);
  return AfterPause(ended);
}

CommandResult DoEscala(const ConsoleContext& c) { return SetShortSetting(c, kCommandEscala, c.Settings.Escala); }
CommandResult DoCentrox(const ConsoleContext& c) { return SetShortSetting(c, kCommandCentrox, c.Settings.CentroX); }
CommandResult DoCentroy(const ConsoleContext& c) { return SetShortSetting(c, kCommandCentroy, c.Settings.CentroY); }
CommandResult DoSteep(const ConsoleContext& c) { return SetShortSetting(c, kCommandSteep, c.Settings.Steep); }
CommandResult DoMarca(const ConsoleContext& c) { return SetShortSetting(c, kCommandMarca, c.Settings.Marca); }

// A pause beyond the 32-bit range is the longest there is, not one whose
// low bits happen to be a week.
CommandResult DoRetardo(const ConsoleContext& c) {
  ExpectCommandToken(c.Command, kCommandRetardo);
  c.Settings.Retardo = common::TruncSaturatedToInt32(c.Command.LastNumber);
  CheckNumberArgument(c);
  return kGoOn;
}

CommandResult DoCls(const ConsoleContext& c) {
  screen::Screen& sc = c.Screen;
  const int colour = sc.GetColor();
  sc.SetColor(0);
  // In drawing-area coordinates, whose origin is the area's top-left corner.
  const ScreenArea area = DrawingArea(c.Profile);
  sc.Rectangle(0, 0, area.Right - area.Left, area.Bottom - area.Top, true);
  sc.SetColor(colour);
  return kGoOn;
}

// The text after the keyword is written as typed: the one character that
// ended the keyword is skipped, the rest is not scanned.
CommandResult DoPrint(const ConsoleContext& c) {
  const CommandScannerState& cs = c.Command;
  const std::size_t from = static_cast<std::size_t>(cs.ScanPosition) + 1;
  c.Screen.SetTextPosition(c.Settings.LocateRow, c.Settings.LocateColumn);
  if (from < cs.ConsoleLine.size()) c.Screen.OutText(std::string_view(cs.ConsoleLine).substr(from));
  return kGoOn;
}

CommandResult DoLocate(const ConsoleContext& c) {
  ExpectCommandToken(c.Command, kCommandLocate);
  c.Settings.LocateRow = common::TruncToInt16(c.Command.LastNumber);
  if (CheckNumberArgument(c)) return kGoOn;
  if (ExpectCommandToken(c.Command, ',')) {
    ++c.Command.ErrorFlag;
    return kGoOn;
  }
  c.Settings.LocateColumn = common::TruncToInt16(c.Command.LastNumber);
  CheckNumberArgument(c);
  return kGoOn;
}

CommandResult DoWait(const ConsoleContext& c) {
  ExpectCommandToken(c.Command, kCommandWait);
  const std::int64_t endTime = c.Screen.Milliseconds() + common::TruncSaturatedToInt32(c.Command.LastNumber);
  if (CheckNumberArgument(c)) return kGoOn;
  return AfterPause(Pause(c.Screen, endTime, screen::kChangedPicture));
}

CommandResult DoColor(const ConsoleContext& c) {
  ExpectCommandToken(c.Command, kCommandColor);
  c.Settings.CurrentColour = common::TruncToInt16(c.Command.LastNumber);
  c.Screen.SetTextColor(c.Settings.CurrentColour);
  CheckNumberArgument(c);
  return kGoOn;
}

CommandResult SetEyeCoordinate(const ConsoleContext& c, TokenCode keyword, float& coordinate) {
  ExpectCommandToken(c.Command, keyword);
  coordinate = c.Command.LastNumber;
  if (CheckNumberArgument(c) == 0) RecomputeNormalisers(c.Settings, c.Eye);
  return kGoOn;
}

CommandResult DoOjoX(const ConsoleContext& c) { return SetEyeCoordinate(c, kCommandOjoX, c.Settings.OjoX); }
CommandResult DoOjoY(const ConsoleContext& c) { return SetEyeCoordinate(c, kCommandOjoY, c.Settings.OjoY); }
CommandResult DoOjoZ(const ConsoleContext& c) { return SetEyeCoordinate(c, kCommandOjoZ, c.Settings.OjoZ); }

CommandResult DoEjes(const ConsoleContext& c) {
  ExpectCommandToken(c.Command, kCommandEjes);
  c.Settings.AxisHalfLength = c.Command.LastNumber;
  if (CheckNumberArgument(c) == 0) DrawAxes(PlaybackOf(c), c.Profile);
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

}  // namespace

TokenCode LookupCommand(std::string_view word) {
  const CommandEntry* entry = common::FindKeyword(CommandTable, word);
  return entry != nullptr ? entry->Code : 0;
}

CommandResult ExecuteCommand(const ConsoleContext& c) {
  const TokenCode code = c.Command.CurrentToken;
  if (code < kCommandQuit || code > kCommandEjes) {
    ++c.Command.ErrorFlag;
    return kGoOn;
  }
  return CommandTable[code - kCommandQuit].Action(c);
}

}  // namespace viewer
