#include "engine/run_sequence.h"

#include <csignal>
#include <cstdio>

#include "common/atomic_output.h"
#include "common/guarded_step.h"
#include "common/held_console.h"
#include "engine/checkpoint.h"
#include "engine/command_line.h"
#include "engine/model/body_table.h"
#include "engine/program_texts.h"
#include "engine/run_files.h"
#include "engine/source/source_parser.h"

namespace engine {

namespace {

// --quiet: the console held to the end and shown only if the run fails,
// and neither progress lines nor warnings, which would be its only words
// on a success.  Errors still reach standard error as they arise.
void BeQuiet(Engine& e) {
  e.Held.Quiet = true;
  e.Scanner.Warnings = nullptr;
  e.Scanner.ShowsProgress = false;
  e.Kernel.Warnings = nullptr;
}

// Step 2: the files opened (the source alone for --check), or, for a run
// that goes on from a checkpoint, the checkpoint read in their place (and
// the model with it).
int OpenRun(Engine& e) {
  if (!e.Options.ResumeName.empty()) {
    const int refused = ResumeFromCheckpoint(e);
    e.Console = common::SettleConsole(e.Held, e.Console, stdout);
    return refused;
  }
  if (e.Options.CheckOnly) return OpenSourceToCheck(e.Files, e.Options, e.Console, e.Held);
  if (OpenFiles(e.Files, e.Options, e.Console, e.Held)) return 1;
  if (e.Options.CheckpointName.empty() || PrepareCheckpoints(e) == 0) return 0;
  DiscardOutputs(e.Files);
  return 1;
}

// Steps 3 to 5: the source read into the model.
void ReadSource(Engine& e, int& failed) {
  auto step = [&](auto run) { return common::Guarded(e.Console, kNoMemoryMessage, run); };
  SystemModel& m = e.Model;
  if (step([&] { return ReadEnvironment(e.Scanner, e.Files.Source, e.Options.SourceName, e.Console, m.Environment); }))
    failed = 3;
  else if (step([&] { return ReserveBodyTable(m, e.Options.TechMessages, e.Console); }))
    failed = 4;
  else if (step([&] { return ReadSystem(e.Scanner, m); }))
    failed = 5;
}

// The steps in order, each given the records it works on; the first that
// fails gives the exit code.
int RunSteps(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  auto step = [&](auto run) { return common::Guarded(e.Console, kNoMemoryMessage, run); };
  if (step([&] { return ParseCommandLine(e.Options, e.Console, argc, argv); })) return 1;
  e.Kernel.ThreadsAsked = e.Options.ThreadsAsked;
  if (e.Options.Quiet) BeQuiet(e);
  if (step([&] { return OpenRun(e); })) return 2;
  // From here on a failing step leaves whatever stood under the
  // destination's name as it was.  --check runs the steps that read, as a
  // run reads, and writes no file at all.
  const bool check = e.Options.CheckOnly;
  int failed = 0;
  if (e.Options.ResumeName.empty()) ReadSource(e, failed);
  if (!failed && !check) {
    const int simulated = step([&] { return simulate(e, context); });
    if (simulated != 0) failed = simulated == kLoopStoppedAtCheckpoint ? kStoppedAtCheckpointCode : 6;
  }
  if (!failed && step([&] { return ReleaseBodyTable(e.Model); })) failed = 7;
  if (!failed && step([&] { return check ? CloseSource(e.Files) : CloseAllFiles(e.Files, e.Options, e.Console); }))
    failed = 8;
  if (!failed) {
    RemoveCheckpoint(e);
    return 0;
  }
  // The partial files a checkpoint counts on stay for the run's
  // resumption; every other output goes.
  DiscardOutputs(e.Files);
  if (TakesCheckpoints(e) && !SayHowToResume(e, failed == kStoppedAtCheckpointCode) &&
      failed == kStoppedAtCheckpointCode) {
    // Nothing to go on from: the signal ends the run as it would have.
    std::fflush(e.Console);
    std::raise(e.Checkpoints.Signal);
  }
  return failed;
}

}  // namespace

int RunEngine(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (int answered = 0; AnswerHelpOrVersion(argc, argv, stdout, answered)) return answered;
  common::PrepareOutputs();
  e.Console = common::HoldConsole(e.Held);
  WriteBanner(e.Console);
  const int code = RunSteps(e, argc, argv, simulate, context);
  // A run stopped at a checkpoint has not failed: --quiet keeps it quiet
  // but for the line on how to go on.
  e.Console = common::EndConsole(e.Held, e.Console, code != 0 && code != kStoppedAtCheckpointCode);
  std::fflush(e.Console);
  return code;
}

}  // namespace engine
