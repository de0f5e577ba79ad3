// The engine on any bytes as its source file: the scanner and the parser
// read the input through a memory stream, and a system that reads without
// errors is then integrated for a few cycles by the plain step, by each
// path of the fast kernel this processor has (portable, AVX2, AVX-512) and
// by two threads, which must all agree bit for bit.  Every frame is written, and must read as its positions written by
// the C library's "%g" with the exponent widened to three digits.  The
// work is capped by what the parsed system asks for, so one input runs in
// milliseconds however large its Tiempo or NumBodys.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/model/body_table.h"
#include "engine/output/movement_writer.h"
#include "engine/output/number_format.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/laws.h"
#include "engine/physics/time_loop.h"
#include "engine/simulation.h"
#include "engine/source/source_parser.h"
#include "tests/engine/reading_steps.h"
#include "tests/library_real_text.h"

namespace {

// Law calls allowed for one input, summed over its cycles.
constexpr long kLawCallBudget = 200000;
constexpr long kMaxCycles = 64;

std::FILE* Discard() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

// Two reals agree when they hold the same bits, or are both NaN (the
// payload of a NaN never reaches a movement file).
bool SameReal(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameState(const engine::SystemModel& a, const engine::SystemModel& b) {
  if (a.CurrentBuffer != b.CurrentBuffer) return false;
  const int dims = a.Environment.SpaceDimension;
  for (int i = 0; i < a.Environment.NumBodys; ++i) {
    const engine::BodyRecord& x = a.BodyTable[i];
    const engine::BodyRecord& y = b.BodyTable[i];
    for (int k = 0; k < dims; ++k) {
      if (!SameReal(x.Acceleration[k], y.Acceleration[k])) return false;
      if (!SameReal(x.PositionA[k], y.PositionA[k]) || !SameReal(x.PositionB[k], y.PositionB[k])) return false;
      if (!SameReal(x.VelocityA[k], y.VelocityA[k]) || !SameReal(x.VelocityB[k], y.VelocityB[k])) return false;
    }
  }
  return true;
}

// Reads the source as the run sequence does: environment, body table,
// system.  0 when every step succeeded.
int ReadSource(engine::Engine& e, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // fmemopen wants a buffer even for an empty input
  e.Files.Source.File = size ? fmemopen(bytes.data(), size, "rb") : nullptr;
  int failed = engine_test::ReadSourceOf(e);
  if (e.Files.Source.File) std::fclose(e.Files.Source.File);
  e.Files.Source.File = nullptr;
  return failed;
}

using testing_support::LibraryRealText;

void CheckNumberText(double value) {
  char text[engine::kRealTextMax];
  const std::size_t length = engine::FormatReal(value, text);
  if (std::string(text, length) == LibraryRealText(value)) return;
  std::fprintf(stderr, "%a is written %.*s, not %s\n", value, static_cast<int>(length), text,
               LibraryRealText(value).c_str());
  std::abort();
}

// Writes the current frame and checks its text: every number as the C
// library writes it, in the braces and commas of the movement file.
void WriteAndCheckFrame(engine::Engine& e) {
  engine::MovementWriter writer;
  engine::WriteFrame(writer, e.Model);
  std::string expected = "{";
  for (int i = 0; i < e.Model.Environment.NumBodys; ++i) {
    const float* p = engine::CurrentPosition(e.Model, e.Model.BodyTable[i]);
    expected += i ? ",{" : "{";
    for (int k = 0; k < e.Model.Environment.SpaceDimension; ++k) {
      CheckNumberText(p[k]);
      if (k) expected += ',';
      expected += LibraryRealText(p[k]);
    }
    expected += "}";
  }
  expected += "}";
  if (writer.Pending != expected) {
    std::fprintf(stderr, "frame written as %s, not %s\n", writer.Pending.c_str(), expected.c_str());
    std::abort();
  }
}

long CyclesWithinBudget(const engine::Engine& e) {
  const engine::EngineEnvironment& env = e.Model.Environment;
  const long cycles = env.CycleCount;
  const long n = env.NumBodys;
  const long perCycle = n * n * (env.NumCampos > 0 ? env.NumCampos : 1) + n;
  if (!(cycles >= 1) || perCycle > kLawCallBudget) return 0;
  long allowed = kLawCallBudget / (perCycle > 0 ? perCycle : 1);
  if (allowed > kMaxCycles) allowed = kMaxCycles;
  return cycles < allowed ? cycles : allowed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto plain = std::make_unique<engine::Engine>();
  plain->Console = Discard();
  plain->Scanner.Warnings = nullptr;  // a warning is no finding, and stderr would slow every input
  plain->Options.SourceName = "fuzz.src";
  plain->Kernel.ThreadsAsked = 1;
  if (ReadSource(*plain, data, size)) return 0;

  engine::StartSimulation(plain->Model);
  if (!engine::StateIsFinite(plain->Model)) return 0;
  CheckNumberText(plain->Model.Environment.IncTemporal);
  engine::MovementWriter header;
  engine::WriteEnvironmentHeader(header, plain->Model.Environment, plain->Options.Frames);
  WriteAndCheckFrame(*plain);

  // One engine per fast path this processor has, each on one thread, and
  // the chosen path on two threads once there are two blocks to share out.
  struct Fast {
    std::unique_ptr<engine::Engine> E;
    engine::KernelPath Path;
    int Threads;
  };
  std::vector<Fast> fast;
  for (engine::KernelPath path :
       {engine::KernelPath::kPortable, engine::KernelPath::kAvx2, engine::KernelPath::kAvx512})
    if (engine::ProcessorHas(path)) fast.push_back({std::make_unique<engine::Engine>(*plain), path, 1});
  if (plain->Model.Environment.NumBodys > engine::kAvx512Block)
    fast.push_back({std::make_unique<engine::Engine>(*plain), engine::KernelPath::kChoose, 2});
  for (Fast& f : fast) {
    f.E->Kernel.ThreadsAsked = f.Threads;
    if (engine::StartKernel(f.E->Model, f.E->Kernel, f.Path)) std::abort();
  }

  const long cycles = CyclesWithinBudget(*plain);
  for (long c = 0; c < cycles; ++c) {
    engine::IntegrationStep(plain->Model);
    for (Fast& f : fast) {
      engine::ComputeAccelerationsFast(f.E->Model, f.E->Kernel, 0, f.E->Model.Environment.NumBodys);
      engine::MoveBodies(f.E->Model);
      if (!SameState(plain->Model, f.E->Model)) std::abort();
      f.E->Model.FirstStep = 0;
    }
    plain->Model.FirstStep = 0;
    if (!engine::StateIsFinite(plain->Model)) break;
    WriteAndCheckFrame(*plain);
  }
  return 0;
}
