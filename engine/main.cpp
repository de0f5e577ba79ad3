// talmorex: reads a source file, simulates the system it defines and writes
// the movement file.  Eight steps in a fixed order; the first that fails
// ends the run with its number as the exit code.
#include <cstdio>
#include <memory>

#include "common/atomic_output.h"
#include "engine/body_table.h"
#include "engine/command_line.h"
#include "engine/console.h"
#include "engine/model.h"
#include "engine/movement_writer.h"
#include "engine/run_files.h"
#include "engine/source_parser.h"

namespace {

int RunSteps(engine::Engine& e, int argc, const char* const* argv) {
  if (engine::ParseCommandLine(e, argc, argv)) return 1;
  if (engine::OpenFiles(e)) return 2;
  // From here on a failing step leaves whatever stood under the
  // destination's name as it was.
  int failed = 0;
  if (engine::ReadEnvironment(e)) failed = 3;
  else if (engine::ReserveBodyTable(e)) failed = 4;
  else if (engine::ReadSystem(e)) failed = 5;
  else if (engine::RunSimulation(e)) failed = 6;
  else if (engine::ReleaseBodyTable(e)) failed = 7;
  else if (engine::CloseAllFiles(e)) failed = 8;
  if (failed) engine::DiscardDestination(e);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  common::PrepareOutputs();
  auto e = std::make_unique<engine::Engine>();
  engine::HoldConsole(*e);
  std::fputs("\n TALMOREX - Motor de sistemas fisicos\n Julio-1994, v1.2\n\n", e->Console);
  const int code = RunSteps(*e, argc, argv);
  engine::SettleConsole(*e, stdout);
  std::fflush(e->Console);
  return code;
}
