#include "engine/acceleration_kernel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "common/integer_conversion.h"
#include "engine/integration_step.h"
#include "engine/laws.h"
#include "engine/worker_pool.h"

namespace engine {

namespace {

// Below this many ordered pairs for each thread, starting the threads on a
// cycle costs more than they save.
constexpr long kMinPairsPerThread = 32768;

// The pending exclusion of a walk, read the way the plain step reads it.
int NextExclusion(const Engine& e, int& slot) {
  if (slot < 1 || slot >= kListPoolSlots) return e.Environment.NumBodys;
  int p = common::TruncToInt16(e.Pool.Slot[slot]);
  ++slot;
  return p;
}

// The law factor of the acting body that does not depend on the accelerated
// one.  Forming it once per body is exact: each law forms this same product
// first, in the same precision, for every pair.
double ActorFactor(int code, const BodyRecord& b, int f) {
  switch (code) {
    case kLawGrav: return static_cast<double>(b.FieldParam[0]) * kGravityConstant;
    case kLawCoulomb: return static_cast<double>(b.FieldParam[f]) * kCoulombConstant;
    case kLawUnitA: return -static_cast<double>(b.FieldParam[f]);
    case kLawUnitR: return static_cast<double>(b.FieldParam[f]);
    default: return 0.0;
  }
}

}  // namespace

void PrepareKernelInput(const Engine& e, KernelInput& in) {
  const int n = std::max<int>(0, e.Environment.NumBodys);
  // The plain step always works on component 0 and never past component 2.
  const int dims = std::clamp<int>(e.Environment.SpaceDimension, 1, kMaxDimensions);
  const int fields = std::clamp<int>(e.Environment.NumCampos, 0, kMaxFields);
  in.Count = n;
  in.Dimensions = dims;
  in.Fields = fields;
  in.X.assign(n, 0.0f);
  in.Y.assign(n, 0.0f);
  in.Z.assign(n, 0.0f);
  in.Mass.assign(n, 0.0);
  in.Receiver.assign(static_cast<size_t>(fields) * n, 0.0);
  in.Actor.assign(static_cast<size_t>(fields) * n, 0.0);
  in.Code.assign(static_cast<size_t>(fields) * n, -1);
  for (int b = 0; b < n; ++b) {
    const BodyRecord& body = e.BodyTable[b];
    const float* p = CurrentPosition(e, body);
    in.X[b] = p[0];
    if (dims > 1) in.Y[b] = p[1];
    if (dims > 2) in.Z[b] = p[2];
    in.Mass[b] = body.FieldParam[0];
    for (int f = 0; f < fields; ++f) {
      const size_t at = static_cast<size_t>(f) * n + b;
      int c = body.FieldKind[f];
      in.Receiver[at] = body.FieldParam[f];
      if (c < 0 || c >= kLawCount) continue;  // Null and unknown codes act on nothing
      in.Code[at] = static_cast<std::int16_t>(c);
      in.Actor[at] = ActorFactor(c, body, f);
    }
  }
}

void PortableAccelerations(Engine& e, const KernelInput& in, int first, int last) {
  const int n = in.Count;
  const int dims = in.Dimensions;
  for (int i = first; i < last; ++i) {
    BodyRecord& bi = e.BodyTable[i];
    float acc[3] = {0.0f, 0.0f, 0.0f};
    int slot = bi.ExclusionStart;
    int pending = n;
    if (slot != 0) pending = NextExclusion(e, slot);
    for (int j = 0; j < n; ++j) {
      if (j != i && j != pending) {
        float d[3] = {static_cast<float>(static_cast<double>(in.X[i]) - in.X[j]),
                      static_cast<float>(static_cast<double>(in.Y[i]) - in.Y[j]),
                      static_cast<float>(static_cast<double>(in.Z[i]) - in.Z[j])};
        double sum = static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1];
        sum = sum + static_cast<double>(d[2]) * d[2];
        float r = static_cast<float>(std::sqrt(sum));
        if (r != 0.0f) {
          const double rr = static_cast<double>(r) * r;
          const double rrm = rr * in.Mass[i];
          for (int f = 0; f < in.Fields; ++f) {
            const size_t at = static_cast<size_t>(f) * n;
            const int c = in.Code[at + j];
            if (c < 0) continue;
            double law;
            if (c == kLawGrav) law = in.Actor[at + j] / rr;
            else if (c == kLawElast) law = LawElast(e, i, j, f, r);
            else law = (in.Actor[at + j] * in.Receiver[at + i]) / rrm;
            const double g = static_cast<float>(law);
            for (int k = 0; k < dims; ++k) acc[k] = static_cast<float>(acc[k] + (g * d[k]) / r);
          }
        }
      }
      if (j == pending) pending = NextExclusion(e, slot);
    }
    for (int k = 0; k < dims; ++k) bi.Acceleration[k] = acc[k];
  }
}

int Avx2Available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 1 : 0;
}

int ChooseThreadCount(const Engine& e, int first, int last) {
  const long n = e.Environment.NumBodys;
  const long bodies = std::max(0, last - first);
  const long blocks = std::max(1L, (bodies + kAvx2Block - 1) / kAvx2Block);
  long wanted = e.Threads;
  if (wanted <= 0) {
    const long hardware = std::max(1u, std::thread::hardware_concurrency());
    wanted = std::min(hardware, bodies * n / kMinPairsPerThread);
  }
  // More threads than blocks of bodies would only wait.
  return static_cast<int>(std::clamp(wanted, 1L, blocks));
}

int ChooseThreadCount(const Engine& e) { return ChooseThreadCount(e, 0, e.Environment.NumBodys); }

namespace {

// What the threads of one acceleration phase share.  Every body's sum
// depends on nothing but its own walk over the acting bodies, so any split
// of the bodies over threads gives the same bits; blocks are handed out as
// threads come free because blocks with springs or exclusions cost more.
struct PhaseShare {
  Engine& E;
  const KernelInput& In;
  int First;
  int Last;
  int Blocks;
  int Vector;
  SideTask Side;
  int SideWorker;
  std::atomic<int> NextBlock{0};
};

void SumBlocks(void* context, int worker) {
  PhaseShare& share = *static_cast<PhaseShare*>(context);
  if (worker == share.SideWorker && share.Side.Run != nullptr) share.Side.Run(share.Side.Context);
  for (int b = share.NextBlock.fetch_add(1); b < share.Blocks; b = share.NextBlock.fetch_add(1)) {
    const int first = share.First + b * kAvx2Block;
    const int last = std::min(share.Last, first + kAvx2Block);
    if (share.Vector) Avx2Accelerations(share.E, share.In, first, last);
    else PortableAccelerations(share.E, share.In, first, last);
  }
}

// Phase 1 for the bodies first .. last-1 on a path already known to be
// available.
void RunPhase(Engine& e, int vector, int threads, SideTask side, int first, int last) {
  KernelInput in;
  PrepareKernelInput(e, in);
  first = std::max(first, 0);
  last = std::min(last, in.Count);
  // With no law in any field every sum is the cleared 0: no pair to visit.
  if (std::all_of(in.Code.begin(), in.Code.end(), [](std::int16_t c) { return c < 0; })) {
    if (side.Run != nullptr) side.Run(side.Context);
    for (int i = first; i < last; ++i)
      for (int k = 0; k < in.Dimensions; ++k) e.BodyTable[i].Acceleration[k] = 0.0f;
    return;
  }
  const int workers = std::max(1, threads);
  const int blocks = std::max(0, (last - first + kAvx2Block - 1) / kAvx2Block);
  // The last worker is the last to start; giving it the side task leaves
  // the bodies to the others until it joins them.
  PhaseShare share{e, in, first, last, blocks, vector, side, workers - 1};
  RunOnWorkers(workers, SumBlocks, &share);
}

}  // namespace

int ComputeAccelerationsFast(Engine& e, KernelPath path, int threads) {
  const int avx2 = Avx2Available();
  if (path == KernelPath::kAvx2 && !avx2) return 1;
  const int vector = path == KernelPath::kAvx2 || (path == KernelPath::kChoose && avx2);
  RunPhase(e, vector, threads, SideTask{}, 0, e.Environment.NumBodys);
  return 0;
}

void ComputeAccelerationsBeside(Engine& e, int threads, SideTask side, int first, int last) {
  RunPhase(e, Avx2Available(), threads, side, first, last);
}

void AdvanceCycle(Engine& e, SideTask side) {
  const int n = e.Environment.NumBodys;
  ComputeAccelerationsBeside(e, ChooseThreadCount(e), side, 0, n);
  MoveBodies(e);
}

}  // namespace engine
