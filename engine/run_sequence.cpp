#include "engine/run_sequence.h"

#include <cstdio>

#include "common/atomic_output.h"
#include "common/guarded_step.h"
#include "common/held_console.h"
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

// The steps in order, each given the records it works on; the first that
// fails gives the exit code.
int RunSteps(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  auto step = [&](auto run) { return common::Guarded(e.Console, kNoMemoryMessage, run); };
  if (step([&] { return ParseCommandLine(e.Options, e.Console, argc, argv); })) return 1;
  e.Kernel.ThreadsAsked = e.Options.ThreadsAsked;
  if (e.Options.Quiet) BeQuiet(e);
  // --check: the steps that read, as a run reads, and no file at all.
  const bool check = e.Options.CheckOnly;
  if (step([&] {
        return check ? OpenSourceToCheck(e.Files, e.Options, e.Console, e.Held)
                     : OpenFiles(e.Files, e.Options, e.Console, e.Held);
      }))
    return 2;
  // From here on a failing step leaves whatever stood under the
  // destination's name as it was.
  SystemModel& m = e.Model;
  int failed = 0;
  if (step([&] { return ReadEnvironment(e.Scanner, e.Files.Source, e.Options.SourceName, e.Console, m.Environment); }))
    failed = 3;
  else if (step([&] { return ReserveBodyTable(m, e.Options.TechMessages, e.Console); }))
    failed = 4;
  else if (step([&] { return ReadSystem(e.Scanner, m); }))
    failed = 5;
  else if (!check && step([&] { return simulate(e, context); }))
    failed = 6;
  else if (step([&] { return ReleaseBodyTable(m); }))
    failed = 7;
  else if (step([&] { return check ? CloseSource(e.Files) : CloseAllFiles(e.Files, e.Options, e.Console); }))
    failed = 8;
  if (failed) DiscardOutputs(e.Files);
  return failed;
}

}  // namespace

int RunEngine(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (int answered = 0; AnswerHelpOrVersion(argc, argv, stdout, answered)) return answered;
  common::PrepareOutputs();
  e.Console = common::HoldConsole(e.Held);
  WriteBanner(e.Console);
  const int code = RunSteps(e, argc, argv, simulate, context);
  e.Console = common::EndConsole(e.Held, e.Console, code != 0);
  std::fflush(e.Console);
  return code;
}

}  // namespace engine
