#include "engine/run_sequence.h"

#include <cstdio>
#include <new>

#include "common/atomic_output.h"
#include "common/held_console.h"
#include "engine/body_table.h"
#include "engine/command_line.h"
#include "engine/program_texts.h"
#include "engine/run_files.h"
#include "engine/source_parser.h"

namespace engine {

namespace {

// A step that runs out of memory anywhere fails as a step fails, with the
// memory message, instead of ending the program with an abort.
template <typename Step>
int Guarded(Engine& e, Step step) {
  try {
    return step(e);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemoryMessage, e.Console);
    return 1;
  }
}

int RunSteps(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (Guarded(e, [&](Engine& x) { return ParseCommandLine(x, argc, argv); })) return 1;
  if (Guarded(e, OpenFiles)) return 2;
  // From here on a failing step leaves whatever stood under the
  // destination's name as it was.
  int failed = 0;
  if (Guarded(e, ReadEnvironment))
    failed = 3;
  else if (Guarded(e, ReserveBodyTable))
    failed = 4;
  else if (Guarded(e, ReadSystem))
    failed = 5;
  else if (Guarded(e, [&](Engine& x) { return simulate(x, context); }))
    failed = 6;
  else if (Guarded(e, ReleaseBodyTable))
    failed = 7;
  else if (Guarded(e, CloseAllFiles))
    failed = 8;
  if (failed) DiscardDestination(e);
  return failed;
}

}  // namespace

int RunEngine(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (AnswerHelpOrVersion(argc, argv, stdout)) return 0;
  common::PrepareOutputs();
  e.Console = common::HoldConsole(e.Held);
  WriteBanner(e.Console);
  const int code = RunSteps(e, argc, argv, simulate, context);
  e.Console = common::SettleConsole(e.Held, e.Console, stdout);
  std::fflush(e.Console);
  return code;
}

}  // namespace engine
