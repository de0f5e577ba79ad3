#include "engine/movement_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/integer_conversion.h"
#include "engine/acceleration_kernel.h"
#include "engine/frame_selection.h"
#include "engine/integration_step.h"
#include "engine/laws.h"
#include "engine/number_format.h"

namespace engine {

namespace {

// Formatted text is collected and handed to the stream in blocks of this
// size: one write per block instead of one per number.
constexpr std::size_t kWriteBlock = 1 << 20;

void Put(Engine& e, const char* text) { e.DestinationFile.Pending.append(text); }

void PutReal(Engine& e, double value) {
  char text[kRealTextMax];
  e.DestinationFile.Pending.append(text, FormatReal(value, text));
}

void PutInteger(Engine& e, long long value) {
  char text[kRealTextMax];
  e.DestinationFile.Pending.append(text, FormatInteger(value, text));
}

void WriteIfFull(Engine& e) {
  if (e.DestinationFile.Pending.size() >= kWriteBlock) FlushPending(e.DestinationFile);
}

int ReportNonFinite(Engine& e, long long cycle) {
  std::fprintf(e.Console, " ERROR - Valores no finitos en el ciclo %lld\n", cycle);
  return 1;
}

}  // namespace

void WriteEnvironmentHeader(Engine& e) {
  const EngineEnvironment& env = e.Environment;
  Put(e, "DefEntorno =\r\n{\r\n");
  Put(e, " IncTemporal    = ");
  PutReal(e, WrittenTimeStep(e.Frames, env.IncTemporal, env.CycleCount));
  Put(e, ";\r\n Ciclos         = ");
  PutInteger(e, WrittenFrameCount(e.Frames, env.CycleCount));
  Put(e, ";\r\n NumBodys       = ");
  PutInteger(e, env.NumBodys);
  Put(e, ";\r\n SpaceDimension = ");
  PutInteger(e, env.SpaceDimension);
  Put(e, ";\r\n}\r\n\r\n");
}

void WriteFrame(Engine& e) {
  const int n = e.Environment.NumBodys;
  const int dims = e.Environment.SpaceDimension;
  std::string& out = e.DestinationFile.Pending;
  // Room for the longest text of every number, then trimmed to what was
  // written: the frame is formatted in place, without a copy per number.
  const std::size_t start = out.size();
  out.resize(start + 2 + static_cast<std::size_t>(n) * (3 + static_cast<std::size_t>(dims) * (kRealTextMax + 1)));
  char* p = out.data() + start;
  *p++ = '{';
  for (int b = 0; b < n; ++b) {
    const float* position = CurrentPosition(e, e.BodyTable[b]);
    *p++ = '{';
    for (int k = 0; k < dims; ++k) {
      p += FormatReal(position[k], p);
      if (k < dims - 1) *p++ = ',';
    }
    *p++ = '}';
    if (b < n - 1) *p++ = ',';
  }
  *p++ = '}';
  out.resize(static_cast<std::size_t>(p - out.data()));
  WriteIfFull(e);
}

namespace {

// Frame k goes out while cycle k + 1 computes its accelerations: both only
// read the positions of frame k, and the bytes are the same as writing the
// frame after its cycle.
struct FrameWrite {
  Engine* E;
  int Separator;  // the ",\r\n" that ends the frame before
  std::exception_ptr Failure;  // what the write threw, for the run's own thread
};

// On a worker thread an exception would end the program: it is kept and
// thrown again once the cycle is over.
void WriteFrameBeside(void* context) {
  FrameWrite& w = *static_cast<FrameWrite*>(context);
  try {
    if (w.Separator) Put(*w.E, ",\r\n");
    WriteFrame(*w.E);
  } catch (...) {
    w.Failure = std::current_exception();
  }
}

int AdvanceAlone(Engine& e, SideTask side, void*) {
  AdvanceCycle(e, side);
  return StateIsFinite(e) ? 0 : 1;
}

}  // namespace

CycleRunner LocalCycles() { return CycleRunner{AdvanceAlone, nullptr}; }

void StartSimulation(Engine& e) {
  EngineEnvironment& env = e.Environment;
  FillLawTable(e);
  env.CycleCount = common::TruncToInt32(static_cast<double>(env.Tiempo) / env.IncTemporal);
  e.CurrentBuffer = 1;
  e.FirstStep = 1;
}

int RunSimulation(Engine& e) { return RunSimulation(e, LocalCycles()); }

int RunSimulation(Engine& e, CycleRunner cycles) {
  EngineEnvironment& env = e.Environment;
  StartSimulation(e);
  if (e.TechMessages) {
    std::fprintf(e.Console, " TEC: Procesando movimientos en %d dimensiones\n", env.SpaceDimension);
    std::fprintf(e.Console, " TEC: Numero de ciclos: %lld\n", static_cast<long long>(env.CycleCount) + 1);
  }
  // A number too large for a single-precision real is already infinite.
  if (!StateIsFinite(e)) return ReportNonFinite(e, 0);
  WriteEnvironmentHeader(e);
  Put(e, "\r\nMovSistema = {\r\n");
  for (std::int32_t c = 0; c < env.CycleCount; ++c) {
    // Formed in 64 bits: a 32-bit count times 100 would overflow.
    const long long percent = static_cast<long long>(c) * 100 / env.CycleCount;
    std::fprintf(e.Console, "  Generando movimientos. Hecho: %lld %c \r", percent, '%');
    std::fflush(e.Console);
    FrameWrite previous{&e, c > 0, nullptr};
    const SideTask write = IsWrittenFrame(e.Frames, c) ? SideTask{WriteFrameBeside, &previous} : SideTask{};
    const int nonFinite = cycles.Advance(e, write, cycles.Context);
    if (previous.Failure) std::rethrow_exception(previous.Failure);
    if (nonFinite) return ReportNonFinite(e, static_cast<long long>(c) + 1);
    // A write that failed (a full disk) ends the run at once; the closing
    // step then refuses the file and reports it.
    if (e.DestinationFile.Output.Failed) return 0;
    e.FirstStep = 0;
  }
  FrameWrite last{&e, env.CycleCount > 0, nullptr};
  if (IsWrittenFrame(e.Frames, env.CycleCount)) WriteFrameBeside(&last);
  if (last.Failure) std::rethrow_exception(last.Failure);
  Put(e, "\r\n             }");
  FlushPending(e.DestinationFile);
  return 0;
}

}  // namespace engine
