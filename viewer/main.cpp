// rundavex: loads a movement file whole and hands it to the display and
// its console.  Eight steps in a fixed order; the first that fails ends the
// program with its own number as the exit code.  Only this file sees the
// whole program record: each step is handed the records it works on.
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
#include "viewer/display_step.h"
#include "viewer/export/session_outputs.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_file.h"
#include "viewer/loading/movement_reader.h"
#include "viewer/program_texts.h"
#include "viewer/screen/backends.h"
#include "viewer/viewer.h"
#include "viewer/viewer_options.h"

namespace viewer {
namespace {

// A step under the memory guard, its message on the console as it then is.
template <typename Step>
int Guarded(Viewer& v, Step step) {
  return common::Guarded(v.Console, kNoMemoryMessage, step);
}

int ShowDisplay(Viewer& v) {
  std::unique_ptr<screen::Screen> backEnd =
      v.Options.Headless
          ? screen::CreateHeadlessScreen(stdin)
          : screen::CreateWindowScreen("RUNDAVEX - " + v.Options.MovementFileName, v.Options.Scale, kProgramName);
  v.Screen = backEnd.get();
  int result = RunDisplay(v);
  v.Screen = nullptr;
  return result;
}

// Steps 2 to 8; the exit code.
int RunSteps(Viewer& v) {
  const ViewerOptions& o = v.Options;
  const ReaderContext reader{v.MovementFile, v.MovementScanner,   v.Environment, v.Store,
                             v.Console,      o.TechMessages != 0, o.Quiet == 0};
  if (Guarded(v, [&] { return OpenMovementFile(v.MovementFile, o.MovementFileName, kProgramName, v.Console); }))
    return 2;
  // The script is opened before the long part of the load, so that a
  // script that cannot be had fails at once.
  if (Guarded(v, [&] { return OpenConsoleScript(v.Script, o.ScriptFile, kProgramName, v.Console); })) return 6;
  if (Guarded(v, [&] { return ReadMovementEnvironment(reader); })) return 3;
  if (Guarded(v, [&] { return ReserveFrameStore(v.Store, v.Environment, o.TechMessages != 0, v.Console); })) return 4;
  if (int failed = Guarded(v, [&] { return ReadMovements(reader); })) return failed == kFrameStoreShort ? 4 : 5;
  std::fflush(v.Console);
  if (Guarded(v, [&] { return WriteFrameExports(v.Outputs, v.Store, v.Environment, v.Console); }) ||
      Guarded(v, [&] { return ShowDisplay(v); }))
    return 6;
  if (Guarded(v, [&] { return ReleaseFrameStore(v.Store); })) return 7;
  if (Guarded(v, [&] { return CloseMovementFile(v.MovementFile, v.Console); })) return 8;
  return 0;
}

// The command line and the outputs, then steps 2 to 8; the exit code.
int RunViewer(Viewer& v, int argc, char** argv) {
  const ViewerOptions& o = v.Options;
  if (Guarded(v, [&] { return ReadViewerOptions(v.Options, v.Console, argc, argv); })) return 1;
  // --quiet: the messages are held to the end and shown only if it fails.
  v.Held.Quiet = v.Options.Quiet != 0;
  // Outputs that would destroy an input or each other make the command
  // line one that cannot be run as it stands.
  if (Guarded(v, [&] {
        return RefuseClashingOutputs(o.Exports, o.MovementFileName, o.ScriptFile, kProgramName, v.Console);
      }))
    return 1;
  // Before anything is read: a long session must not end by losing its files.
  if (Guarded(v, [&] { return OpenSessionOutputs(v.Outputs, o.Exports, kProgramName, v.Console); })) return 6;
  v.Console = common::SettleConsole(v.Held, v.Console, OutputOnStandardOutput(v.Outputs) ? stderr : stdout);
  const int code = RunSteps(v);
  if (code != 0) DiscardSessionOutputs(v.Outputs);
  return code;
}

}  // namespace
}  // namespace viewer

int main(int argc, char** argv) {
  // Answered first, as talmorex does: a standard output that was closed
  // is then still closed, and the answer fails as it should.
  if (int answered = 0; viewer::AnswerHelpOrVersion(argc, argv, stdout, answered)) return answered;
  common::PrepareOutputs();
  viewer::Viewer v;
  v.Console = common::HoldConsole(v.Held);
  viewer::WriteBanner(v.Console);
  const int code = viewer::RunViewer(v, argc, argv);
  v.Console = common::EndConsole(v.Held, v.Console, code != 0);
  std::fflush(v.Console);
  return code;
}
