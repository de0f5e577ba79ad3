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

int Guarded(Engine& e, int (*step)(Engine&)) {
  return common::Guarded(e.Console, kNoMemoryMessage, [&] { return step(e); });
}

int RunSteps(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (common::Guarded(e.Console, kNoMemoryMessage, [&] { return ParseCommandLine(e, argc, argv); })) return 1;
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
  else if (common::Guarded(e.Console, kNoMemoryMessage, [&] { return simulate(e, context); }))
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
