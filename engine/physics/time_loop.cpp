#include "engine/physics/time_loop.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "common/integer_conversion.h"
#include "common/progress_line.h"

namespace engine {

void KickAndDrift(SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  const double dt = m.Environment.IncTemporal;
  const double kick = m.FirstStep == 1 ? dt / 2 : dt;
  for (int i = first; i < last; ++i) {
    BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    float* pn = NewPosition(m, b);
    float* vn = NewVelocity(m, b);
    for (int k = 0; k < dims; ++k) {
      vn[k] = static_cast<float>(v[k] + kick * b.Acceleration[k]);
      pn[k] = static_cast<float>(p[k] + dt * vn[k]);
    }
  }
}

void FlipBuffers(SystemModel& m) { m.CurrentBuffer = static_cast<std::int16_t>(1 - m.CurrentBuffer); }

void MoveBodies(SystemModel& m) { MoveBodies(m, 0, m.Environment.NumBodys); }

void MoveBodies(SystemModel& m, int first, int last) {
  KickAndDrift(m, first, last);
  FlipBuffers(m);
}

bool StateIsFinite(const SystemModel& m) { return StateIsFinite(m, 0, m.Environment.NumBodys); }

bool StateIsFinite(const SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  for (int i = first; i < last; ++i) {
    const BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    for (int k = 0; k < dims; ++k)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k])) return false;
  }
  return true;
}

void StartSimulation(SystemModel& m) {
  EngineEnvironment& env = m.Environment;
  env.CycleCount = common::TruncToInt32(CyclesOf(env));
  m.CurrentBuffer = 1;
  m.FirstStep = 1;
}

namespace {

// The work of one written frame for every output, as one filler.
struct FrameWork {
  std::span<OutputSink> Sinks;
  std::vector<Filler> Parts;  // one for each output
  int Pieces = 0;
  bool Handed = false;  // a frame is out with the outputs
};

void FramePiece(void* context, int piece) {
  const FrameWork& w = *static_cast<const FrameWork*>(context);
  for (std::size_t s = 0; s < w.Sinks.size(); ++s) {
    const Filler& part = w.Parts[s];
    if (piece < part.Pieces) {
      part.Run(part.Context, piece);
      return;
    }
    piece -= part.Pieces;
  }
}

// Hands frame to every output; the work they return is pending.
void HandFrame(FrameWork& w, const SystemModel& m, std::int64_t frame) {
  w.Pieces = 0;
  w.Handed = true;
  for (std::size_t s = 0; s < w.Sinks.size(); ++s) {
    w.Parts[s] = w.Sinks[s].Row->Frame(w.Sinks[s], m, frame);
    w.Pieces += w.Parts[s].Pieces;
  }
}

Filler Pending(FrameWork& w) { return Filler{FramePiece, w.Pieces, &w}; }

void FinishFrame(FrameWork& w) {
  if (!w.Handed) return;
  for (OutputSink& s : w.Sinks) s.Row->FrameDone(s);
  w.Pieces = 0;
  w.Handed = false;
}

bool AnOutputFailed(std::span<const OutputSink> sinks) {
  for (const OutputSink& s : sinks)
    if (s.Row->Failed(s)) return true;
  return false;
}

void MoveBlock(SystemModel& m, int first, int last) { KickAndDrift(m, first, last); }

int ReportNonFinite(const LoopConsole& out, long long cycle) {
  if (out.Console != nullptr) std::fprintf(out.Console, " ERROR - Valores no finitos en el ciclo %lld\n", cycle);
  return 1;
}

// Until the loop ends where every process ends it too, an exit (a failed
// output, a refusal of memory in an output) is this process's own: the
// forces let the others know.
struct OwnExit {
  Forces& F;
  SystemModel& M;
  bool Shared = false;
  ~OwnExit() {
    if (!Shared) F.Abandon(F, M);
  }
};

}  // namespace

int RunTimeLoop(SystemModel& m, const FrameSelection& frames, Forces& forces, std::span<OutputSink> sinks,
                LoopConsole out) {
  EngineEnvironment& env = m.Environment;
  StartSimulation(m);
  if (out.Console != nullptr && out.TechMessages) {
    std::fprintf(out.Console, " TEC: Procesando movimientos en %d dimensiones\n", env.SpaceDimension);
    std::fprintf(out.Console, " TEC: Numero de ciclos: %lld\n", static_cast<long long>(env.CycleCount) + 1);
  }
  // A number too large for a single-precision real is already infinite;
  // every process sees the same state and stops here alike.
  if (!StateIsFinite(m)) return ReportNonFinite(out, 0);
  OwnExit exit{forces, m};
  for (OutputSink& s : sinks) s.Row->Begin(s, m, frames);
  // Frame k is written while cycle k + 1 computes its accelerations: both
  // only read the positions of frame k.
  FrameWork work{sinks, std::vector<Filler>(sinks.size())};
  HandFrame(work, m, 0);
  common::ProgressLine progress{"  Generando movimientos. Hecho: %d %% \r"};
  for (std::int32_t c = 0; c < env.CycleCount; ++c) {
    if (out.Console != nullptr) {
      common::ShowProgress(progress, c, env.CycleCount, out.Console);
      std::fflush(out.Console);
    }
    forces.Evaluate(forces, m, BlockMove{MoveBlock}, Pending(work));
    FlipBuffers(m);
    const CycleVerdict local = StateIsFinite(m, forces.First, forces.Last) ? kCycleGoesOn : kCycleNotFinite;
    const CycleVerdict agreed = forces.Agree(forces, m, local);
    FinishFrame(work);
    if (agreed != kCycleGoesOn) {
      exit.Shared = true;
      if (agreed == kCycleMemoryRefused) throw std::bad_alloc();
      if (agreed == kCycleNotFinite) return ReportNonFinite(out, static_cast<long long>(c) + 1);
      return 0;  // another process ended the run
    }
    // An output that failed (a full disk) ends the run at once; the
    // closing step then refuses it and says why.
    if (AnOutputFailed(sinks)) return 0;
    m.FirstStep = 0;
    if (IsWrittenFrame(frames, static_cast<std::int64_t>(c) + 1)) HandFrame(work, m, static_cast<std::int64_t>(c) + 1);
  }
  // The last frame has no cycle to run beside.
  const Filler last = Pending(work);
  for (int piece = 0; piece < last.Pieces; ++piece) last.Run(last.Context, piece);
  FinishFrame(work);
  for (OutputSink& s : sinks) s.Row->End(s);
  exit.Shared = true;
  return 0;
}

}  // namespace engine
