#include "engine/run_sequence.h"

#include <cstdio>

#include "common/atomic_output.h"
#include "engine/body_table.h"
#include "engine/command_line.h"
#include "engine/console.h"
#include "engine/run_files.h"
#include "engine/source_parser.h"

namespace engine {

namespace {

int RunSteps(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  if (ParseCommandLine(e, argc, argv)) return 1;
  if (OpenFiles(e)) return 2;
  // From here on a failing step leaves whatever stood under the
  // destination's name as it was.
  int failed = 0;
  if (ReadEnvironment(e)) failed = 3;
  else if (ReserveBodyTable(e)) failed = 4;
  else if (ReadSystem(e)) failed = 5;
  else if (simulate(e, context)) failed = 6;
  else if (ReleaseBodyTable(e)) failed = 7;
  else if (CloseAllFiles(e)) failed = 8;
  if (failed) DiscardDestination(e);
  return failed;
}

}  // namespace

int RunEngine(Engine& e, int argc, const char* const* argv, SimulationStep simulate, void* context) {
  common::PrepareOutputs();
  HoldConsole(e);
  std::fputs("\n TALMOREX - Motor de sistemas fisicos\n Julio-1994, v1.2\n\n", e.Console);
  const int code = RunSteps(e, argc, argv, simulate, context);
  SettleConsole(e, stdout);
  std::fflush(e.Console);
  return code;
}

}  // namespace engine
