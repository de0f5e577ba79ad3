#include "engine/simulation.h"

#include <cstdint>
#include <cstdio>

#include "common/integer_conversion.h"
#include "common/progress_line.h"
#include "engine/engine.h"
#include "engine/output/block_writer.h"
#include "engine/output/frame_selection.h"
#include "engine/output/movement_writer.h"
#include "engine/physics/integration_step.h"

namespace engine {

namespace {

int ReportNonFinite(Engine& e, long long cycle) {
  std::fprintf(e.Console, " ERROR - Valores no finitos en el ciclo %lld\n", cycle);
  return 1;
}

int AdvanceAlone(Engine& e, SideTask side, void*) {
  AdvanceCycle(e.Model, e.Kernel, side);
  return StateIsFinite(e.Model) ? 0 : 1;
}

// The cycles of this process alone: the fast cycle on every body.
CycleRunner LocalCycles() { return CycleRunner{AdvanceAlone, nullptr}; }

}  // namespace

void StartSimulation(SystemModel& m) {
  EngineEnvironment& env = m.Environment;
  env.CycleCount = common::TruncToInt32(CyclesOf(env));
  m.CurrentBuffer = 1;
  m.FirstStep = 1;
}

int RunSimulation(Engine& e) { return RunSimulation(e, LocalCycles()); }

int RunSimulation(Engine& e, CycleRunner cycles) {
  EngineEnvironment& env = e.Model.Environment;
  StartSimulation(e.Model);
  if (e.Options.TechMessages) {
    std::fprintf(e.Console, " TEC: Procesando movimientos en %d dimensiones\n", env.SpaceDimension);
    std::fprintf(e.Console, " TEC: Numero de ciclos: %lld\n", static_cast<long long>(env.CycleCount) + 1);
  }
  // A number too large for a single-precision real is already infinite.
  if (!StateIsFinite(e.Model)) return ReportNonFinite(e, 0);
  WriteEnvironmentHeader(e.Writer, env, e.Frames);
  OpenMovementBlock(e.Writer);
  // Frame k goes out while cycle k + 1 computes its accelerations: both
  // only read the positions of frame k, and the bytes are the same as
  // writing the frame after its cycle.
  BlockWriter blocks(e.Writer, e.Files.Destination);
  FrameText frame = StartFrameText(e.Model, e.Writer, &blocks);
  common::ProgressLine progress{"  Generando movimientos. Hecho: %d %% \r"};
  for (std::int32_t c = 0; c < env.CycleCount; ++c) {
    common::ShowProgress(progress, c, env.CycleCount, e.Console);
    std::fflush(e.Console);
    const SideTask write = IsWrittenFrame(e.Frames, c) ? FramePieces(frame) : SideTask{};
    if (cycles.Advance(e, write, cycles.Context)) return ReportNonFinite(e, static_cast<long long>(c) + 1);
    // A write that failed (a full disk) ends the run at once; the closing
    // step then refuses the file and reports it.
    if (WriteFailed(blocks)) return 0;
    e.Model.FirstStep = 0;
  }
  if (IsWrittenFrame(e.Frames, env.CycleCount)) WriteFrameText(frame);
  FinishBlocks(blocks);
  CloseMovementBlock(e.Writer);
  FlushPending(e.Writer, e.Files.Destination);
  return 0;
}

}  // namespace engine
