#include "engine/physics/time_loop.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "common/integer_conversion.h"
#include "common/progress_line.h"

namespace engine {

bool KickAndDrift(SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  const double dt = m.Environment.IncTemporal;
  const double kick = m.FirstStep == 1 ? dt / 2 : dt;
  bool finite = true;
  for (int i = first; i < last; ++i) {
    BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    float* pn = NewPosition(m, b);
    float* vn = NewVelocity(m, b);
    for (int k = 0; k < dims; ++k) {
      vn[k] = static_cast<float>(v[k] + kick * b.Acceleration[k]);
      pn[k] = static_cast<float>(p[k] + dt * vn[k]);
      finite = finite && std::isfinite(vn[k]) && std::isfinite(pn[k]);
    }
  }
  return finite;
}

void FlipBuffers(SystemModel& m) { m.CurrentBuffer = static_cast<std::int16_t>(1 - m.CurrentBuffer); }

void MoveBodies(SystemModel& m) { MoveBodies(m, 0, m.Environment.NumBodys); }

void MoveBodies(SystemModel& m, int first, int last) {
  KickAndDrift(m, first, last);
  FlipBuffers(m);
}

NonFiniteValue FirstNonFinite(const SystemModel& m) {
  const int dims = m.Environment.SpaceDimension;
  for (int i = 0; i < m.Environment.NumBodys; ++i) {
    const BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    for (int k = 0; k < dims; ++k) {
      if (!std::isfinite(p[k])) return NonFiniteValue{i, k, false, p[k]};
      if (!std::isfinite(v[k])) return NonFiniteValue{i, k, true, v[k]};
    }
  }
  return NonFiniteValue{};
}

bool StateIsFinite(const SystemModel& m) { return FirstNonFinite(m).Body < 0; }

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
  for (OutputSink& s : w.Sinks)
    if (s.Row->FrameDone != nullptr) s.Row->FrameDone(s);
  w.Pieces = 0;
  w.Handed = false;
}

bool AnOutputFailed(std::span<const OutputSink> sinks) {
  for (const OutputSink& s : sinks)
    if (s.Row->Failed(s)) return true;
  return false;
}

// The blocks move on the threads that summed them; any of them that moves
// a body out of the finite numbers says so here.
struct BlockMoves {
  std::atomic<bool> NotFinite{false};
};

void MoveBlock(void* context, SystemModel& m, int first, int last) {
  if (!KickAndDrift(m, first, last))
    static_cast<BlockMoves*>(context)->NotFinite.store(true, std::memory_order_relaxed);
}

// Which value it was, on standard error beside the console's line (whose
// bytes stay as they are).  On a process of several, the positions of
// every body are gathered but the velocities only of its own: during the
// cycles a velocity that is not finite makes its own position not finite,
// which comes first, so every process count names the same value.
void NameNonFinite(const SystemModel& m, long long cycle) {
  const NonFiniteValue bad = FirstNonFinite(m);
  if (bad.Body < 0) return;
  const char* value = std::isnan(bad.Value) ? "nan" : bad.Value < 0 ? "-inf" : "inf";
  std::fprintf(stderr, " ERROR - Valor no finito en el ciclo %lld: cuerpo %d, %s %c = %s\n", cycle, bad.Body,
               bad.Velocity ? "velocidad" : "posicion", "xyz"[bad.Component], value);
}

int ReportNonFinite(const LoopSettings& out, const SystemModel& m, long long cycle) {
  if (out.Console == nullptr) return 1;
  std::fprintf(out.Console, " ERROR - Valores no finitos en el ciclo %lld\n", cycle);
  NameNonFinite(m, cycle);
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

void HandForces(std::span<OutputSink> sinks, const SystemModel& m, std::int64_t frame, const PairPotential& potential) {
  for (OutputSink& s : sinks)
    if (s.Row->FrameForces != nullptr) s.Row->FrameForces(s, m, frame, potential);
}

}  // namespace

int RunTimeLoop(SystemModel& m, const FrameSelection& frames, Forces& forces, std::span<OutputSink> sinks,
                LoopSettings settings) {
  EngineEnvironment& env = m.Environment;
  const bool resumed = settings.ResumeCycle >= 0;
  if (resumed) {
    env.CycleCount = common::TruncToInt32(CyclesOf(env));
  } else {
    StartSimulation(m);
  }
  if (settings.Console != nullptr && settings.TechMessages) {
    std::fprintf(settings.Console, " TEC: Procesando movimientos en %d dimensiones\n", env.SpaceDimension);
    std::fprintf(settings.Console, " TEC: Numero de ciclos: %lld\n", static_cast<long long>(env.CycleCount) + 1);
  }
  // A number too large for a single-precision real is already infinite;
  // every process sees the same state and stops here alike.
  if (!resumed && !StateIsFinite(m)) return ReportNonFinite(settings, m, 0);
  int needs = settings.Needs;
  for (const OutputSink& s : sinks) needs |= s.Row->Needs;
  PairPotential potential;
  if (needs & kGatherForces) PreparePairPotential(m, potential);
  OwnExit exit{forces, m};
  for (std::size_t s = 0; s < sinks.size(); ++s) {
    const PairPotential* shares = needs & kGatherForces ? &potential : nullptr;
    if (!resumed)
      sinks[s].Row->Begin(sinks[s], m, frames, shares);
    else if (sinks[s].Row->Restore(sinks[s], m, frames, shares, settings.Saved[s]))
      return 0;  // the closing step refuses the output
  }
  // Frame k is written while cycle k + 1 computes its accelerations: both
  // only read the positions of frame k.  The forces at frame k's positions
  // are that cycle's too.
  const std::int32_t first = resumed ? static_cast<std::int32_t>(settings.ResumeCycle) : 0;
  FrameWork work{sinks, std::vector<Filler>(sinks.size())};
  std::int64_t forcesDue = -1;  // the frame whose forces the next evaluation gives
  if (IsWrittenFrame(frames, first)) {
    HandFrame(work, m, first);
    if (needs & kGatherForces) forcesDue = first;
  }
  int checkpoint = 0;  // the flags of a checkpoint to take after this cycle
  int wanted = 0;      // and of one due after the next
  common::ProgressLine progress{"  Generando movimientos. Hecho: %d %% \r"};
  for (std::int32_t c = first; c < env.CycleCount; ++c) {
    if (settings.Console != nullptr && settings.ShowsProgress)
      common::ShowProgress(progress, c, env.CycleCount, settings.Console);
    PairPotential* const shares = forcesDue >= 0 ? &potential : nullptr;
    BlockMoves moves;
    forces.Evaluate(forces, m, BlockMove{MoveBlock, &moves}, Pending(work), shares);
    FlipBuffers(m);
    const std::int64_t next = static_cast<std::int64_t>(c) + 1;
    const bool written = IsWrittenFrame(frames, next);
    checkpoint = wanted;
    // The velocities are gathered for a frame that shows them and for the
    // checkpoint that saves them.
    const int gather = (written ? needs & kGatherVelocities : 0) | (checkpoint ? kGatherVelocities : 0) |
                       (shares != nullptr ? kGatherForces : 0);
    // Every body this process moves was moved by one of the blocks, and the
    // evaluation ends once all of them have.
    int local = moves.NotFinite.load(std::memory_order_relaxed) ? kCycleNotFinite : kCycleGoesOn;
    if (settings.Checkpoints != nullptr && !checkpoint) local |= settings.Checkpoints->Wanted(*settings.Checkpoints);
    const int agreed = forces.Agree(forces, m, local, gather, shares);
    FinishFrame(work);
    if ((agreed & kVerdictMask) != kCycleGoesOn) {
      exit.Shared = true;
      if ((agreed & kVerdictMask) == kCycleMemoryRefused) throw std::bad_alloc();
      if ((agreed & kVerdictMask) == kCycleNotFinite) return ReportNonFinite(settings, m, next);
      return 0;  // another process ended the run
    }
    wanted = checkpoint ? 0 : agreed & (kCheckpointWanted | kStopAtCheckpoint);
    if (shares != nullptr) {
      HandForces(sinks, m, forcesDue, potential);
      forcesDue = -1;
    }
    // An output that failed (a full disk) ends the run at once; the
    // closing step then refuses it and says why.
    if (AnOutputFailed(sinks)) return 0;
    m.FirstStep = 0;
    // The checkpoint comes here, with no frame out: a run that goes on
    // from it starts at this very point.
    if (checkpoint && next < env.CycleCount) {
      settings.Checkpoints->Take(*settings.Checkpoints, m, sinks, next);
      if (checkpoint & kStopAtCheckpoint) {
        exit.Shared = true;
        return kLoopStoppedAtCheckpoint;
      }
    }
    if (written) {
      HandFrame(work, m, next);
      if (needs & kGatherForces) forcesDue = next;
    }
  }
  // The last frame has no cycle to run beside, and its forces one more
  // evaluation of their own.
  const Filler last = Pending(work);
  for (int piece = 0; piece < last.Pieces; ++piece) last.Run(last.Context, piece);
  FinishFrame(work);
  if (forcesDue >= 0) {
    forces.Evaluate(forces, m, BlockMove{}, Filler{}, &potential);
    const int agreed = forces.Agree(forces, m, kCycleGoesOn, kGatherForces, &potential);
    if ((agreed & kVerdictMask) == kCycleMemoryRefused) {
      exit.Shared = true;
      throw std::bad_alloc();
    }
    HandForces(sinks, m, forcesDue, potential);
  }
  for (OutputSink& s : sinks) s.Row->End(s);
  exit.Shared = true;
  return 0;
}

}  // namespace engine
