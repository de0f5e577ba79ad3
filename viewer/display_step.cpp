/*
 * Takes the screen from the chosen profile through the console and back to the start-up mode.
 * Exports begin before the layout is drawn and end while the final picture still stands. Their
 * files are put in place only after the mode is given back.
 */
#include "viewer/display_step.h"

#include <cstdio>

#include "viewer/console/console_script.h"
#include "viewer/console/option_console.h"
#include "viewer/display/display.h"
#include "viewer/export/session_outputs.h"
#include "viewer/viewer.h"

namespace viewer {

int RunDisplay(Viewer& v) {
  v.Profile = FindDisplayProfile(v.Options.AdapterChoice);
  if (v.Profile == nullptr) return 1;
  SetStartingViewSettings(v.Settings, v.Eye, *v.Profile);
  if (!v.Screen->SetVideoMode(v.Profile->VideoMode)) {
    std::fprintf(v.Console, "\n\nERROR: no puedo inicializar la pantalla de video.\n");
    return 1;
  }
  BeginScreenExports(v.Outputs, *v.Screen);
  DrawLayout(*v.Screen, *v.Profile);
  // The animation begins with the layout and ends with the screen as the
  // console left it.
  v.Screen->RecordFrame(screen::kChangedPicture);
  RunConsole({v.Command, v.Settings, v.Eye, *v.Profile, v.Store, v.Environment, *v.Screen}, v.Script,
             v.MovementScanner.LastNumber);
  v.Screen->RecordFrame(screen::kChangedPicture);
  EndScreenExports(v.Outputs, *v.Screen);
  v.Screen->SetVideoMode(screen::kStartupMode);
  // Joined with |= rather than ||, so the screen's exports are still finished after a failed
  // script.
  int failed = ReportScriptFailure(v.Script, v.Options.ScriptFile, v.Console);
  failed |= FinishScreenExports(v.Outputs, v.Console);
  return failed;
}

}  // namespace viewer
