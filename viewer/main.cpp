// rundavex: loads a movement file whole and hands it to the display and
// its console.  Eight steps in a fixed order; the first that fails ends the
// program with its own number as the exit code.
//
// Results: each step, and each operation whose failure a step passes on
// as its own, returns 0 when done and 1 when it failed (its message
// written); a question, and every call of the screen, answers with a bool.
#include <cstdio>
#include <memory>

#include "common/atomic_output.h"
#include "common/guarded_step.h"
#include "common/held_console.h"
#include "viewer/console/console_script.h"
#include "viewer/display/display.h"
#include "viewer/export/session_outputs.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_file.h"
#include "viewer/loading/movement_reader.h"
#include "viewer/program_texts.h"
#include "viewer/screen/backends.h"
#include "viewer/viewer.h"
#include "viewer/viewer_options.h"

namespace {

int ShowDisplay(viewer::Viewer& v) {
  std::unique_ptr<screen::Screen> backEnd =
      v.Options.Headless ? screen::CreateHeadlessScreen(stdin)
                         : screen::CreateWindowScreen("RUNDAVEX - " + v.Options.MovementFileName, v.Options.Scale);
  v.Screen = backEnd.get();
  int result = viewer::RunDisplay(v);
  v.Screen = nullptr;
  return result;
}

int Guarded(viewer::Viewer& v, int (*step)(viewer::Viewer&)) {
  return common::Guarded(v.Console, viewer::kNoMemoryMessage, [&] { return step(v); });
}

// Steps 2 to 8; the exit code.
int RunSteps(viewer::Viewer& v) {
  if (Guarded(v, viewer::OpenMovementFile)) return 2;
  // The script is opened before the long part of the load, so that a
  // script that cannot be had fails at once.
  if (Guarded(v, viewer::OpenConsoleScript)) return 6;
  if (Guarded(v, viewer::ReadMovementEnvironment)) return 3;
  if (Guarded(v, viewer::ReserveFrameStore)) return 4;
  if (int failed = Guarded(v, viewer::ReadMovements)) return failed == viewer::kFrameStoreShort ? 4 : 5;
  std::fflush(v.Console);
  if (Guarded(v, viewer::WriteTrajectory) || Guarded(v, ShowDisplay)) return 6;
  if (Guarded(v, viewer::ReleaseFrameStore)) return 7;
  if (Guarded(v, viewer::CloseMovementFile)) return 8;
  return 0;
}

// The command line and the outputs, then steps 2 to 8; the exit code.
int RunViewer(viewer::Viewer& v, int argc, char** argv) {
  if (common::Guarded(v.Console, viewer::kNoMemoryMessage, [&] { return viewer::ReadViewerOptions(v, argc, argv); }))
    return 1;
  // Before anything is read: a long session must not end by losing its files.
  if (Guarded(v, viewer::OpenSessionOutputs)) return 6;
  v.Console = common::SettleConsole(v.Held, v.Console, viewer::OutputOnStandardOutput(v) ? stderr : stdout);
  const int code = RunSteps(v);
  if (code != 0) viewer::DiscardSessionOutputs(v);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  common::PrepareOutputs();
  viewer::Viewer v;
  if (viewer::AnswerHelpOrVersion(argc, argv, stdout)) return 0;
  v.Console = common::HoldConsole(v.Held);
  viewer::WriteBanner(v.Console);
  const int code = RunViewer(v, argc, argv);
  v.Console = common::SettleConsole(v.Held, v.Console, stdout);
  std::fflush(v.Console);
  return code;
}
