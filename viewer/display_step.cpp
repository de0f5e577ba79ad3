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
  const bool recording = WantsOutput(v, kAnimationOutput);
  bool recorded = !recording || v.Screen->StartRecording(v.Outputs.Animation);
  DrawLayout(*v.Screen, *v.Profile);
  // The animation begins with the layout and ends with the screen as the
  // console left it.
  v.Screen->RecordFrame(screen::kChangedPicture);
  RunConsole({v.Command, v.Settings, v.Eye, *v.Profile, v.Store, v.Environment, *v.Screen}, v.Script,
             v.MovementScanner.LastNumber);
  v.Screen->RecordFrame(screen::kChangedPicture);
  if (recording && !v.Screen->FinishRecording()) recorded = false;
  const bool saving = WantsOutput(v, kPictureOutput);
  const bool saved = saving && v.Screen->SaveImage(v.Outputs.Picture);
  v.Screen->SetVideoMode(screen::kStartupMode);
  int failed = ReportScriptFailure(v.Script, v.Options.ScriptFile, v.Console);
  if (recording) failed |= FinishSessionOutput(v, kAnimationOutput, recorded);
  if (saving) failed |= FinishSessionOutput(v, kPictureOutput, saved);
  return failed;
}

}  // namespace viewer
