#include "engine/physics/acceleration_kernel.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/model/system_model.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/laws.h"
#include "engine/physics/worker_pool.h"

namespace engine {

namespace {

// Below this many ordered pairs for each thread (about a microsecond
// of work), handing a cycle to one more thread costs more than it saves.
constexpr long kMinPairsPerThread = 1024;

// A thread that the rest of the machine slows down holds up the cycle
// unless the others can take its blocks: with fewer blocks than this for
// each processor, a cycle leaves a quarter of the processors to the rest
// of the machine.
constexpr long kBlocksForEveryProcessor = 4;

// What does not change during a run: the sizes, the masses, the factors
// and the codes.  True when some body acts on the others.
bool PrepareLaws(const SystemModel& m, KernelInput& in) {
  const int n = std::max<int>(0, m.Environment.NumBodys);
  // The plain step always works on component 0 and never past component 2.
  const int dims = std::clamp<int>(m.Environment.SpaceDimension, 1, kMaxDimensions);
  const int fields = std::clamp<int>(m.Environment.NumCampos, 0, kMaxFields);
  in.Count = n;
  in.Dimensions = dims;
  in.Fields = fields;
  in.X.assign(n, 0.0f);
  in.Y.assign(n, 0.0f);
  in.Z.assign(n, 0.0f);
  in.Mass.assign(n, 0.0);
  in.Receiver.assign(static_cast<size_t>(fields) * n, 0.0);
  in.Actor.assign(static_cast<size_t>(fields) * n, 0.0);
  in.Form.assign(static_cast<size_t>(fields) * n, kNoLaw);
  in.Law.assign(static_cast<size_t>(fields) * n, nullptr);
  in.LawCode.assign(static_cast<size_t>(fields) * n, -1.0);
  in.Potential.assign(static_cast<size_t>(fields) * n, nullptr);
  in.LawKey.assign(n, 0);
  bool acting = false;
  for (int b = 0; b < n; ++b) {
    const BodyRecord& body = m.BodyTable[b];
    in.Mass[b] = body.FieldParam[0];
    for (int f = 0; f < fields; ++f) {
      const size_t at = static_cast<size_t>(f) * n + b;
      in.Receiver[at] = body.FieldParam[f];
      const LawRow* law = FindLaw(body.FieldKind[f]);
      if (law == nullptr) continue;  // Null and unknown codes act on nothing
      in.Form[at] = static_cast<std::int8_t>(law->Lanes);
      in.Law[at] = law->Law;
      in.LawCode[at] = law->Code;
      in.Potential[at] = law->Potential;
      in.LawKey[b] |= static_cast<std::uint64_t>(law->Code + 1) << (8 * f);
      if (law->Actor != nullptr) in.Actor[at] = law->Actor(body, f);
      acting = true;
    }
  }
  return acting;
}

// The current positions, each cycle.
void RefreshPositions(const SystemModel& m, KernelInput& in) {
  for (int b = 0; b < in.Count; ++b) {
    const float* p = CurrentPosition(m, m.BodyTable[b]);
    in.X[b] = p[0];
    if (in.Dimensions > 1) in.Y[b] = p[1];
    if (in.Dimensions > 2) in.Z[b] = p[2];
  }
}

// The portable path has no block of its own: it shares out as AVX2 does.
int BlockOf(KernelPath path) { return path == KernelPath::kAvx512 ? kAvx512Block : kAvx2Block; }

}  // namespace

bool ProcessorHas(KernelPath path) {
  // Read once: the answer cannot change while the process runs.
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
  }();
  switch (path) {
    case KernelPath::kAvx512: return avx512;
    case KernelPath::kAvx2: return avx2;
    default: return true;
  }
}

int HardwareThreads() {
  static const int count = [] {
    // The processors this process may use, which taskset or a container
    // may have narrowed, rather than all the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return count;
}

namespace {

KernelPath WidestPath() {
  if (ProcessorHas(KernelPath::kAvx512)) return KernelPath::kAvx512;
  if (ProcessorHas(KernelPath::kAvx2)) return KernelPath::kAvx2;
  return KernelPath::kPortable;
}

}  // namespace

int ChooseThreadCount(const SystemModel& m, const KernelState& k, int first, int last) {
  const long n = std::max<long>(0, m.Environment.NumBodys);
  const long bodies = std::max(0, last - first);
  const long blocks = std::max(1L, (bodies + k.Block - 1) / k.Block);
  long wanted = k.ThreadsAsked;
  if (wanted <= 0) {
    const long processors = HardwareThreads();
    const long room = blocks >= kBlocksForEveryProcessor * processors ? processors : (3 * processors + 3) / 4;
    wanted = std::min(room, (bodies * n + kMinPairsPerThread - 1) / kMinPairsPerThread);
  }
  // More threads than blocks of bodies would only wait.
  return static_cast<int>(std::clamp(wanted, 1L, blocks));
}

int StartKernel(SystemModel& m, KernelState& k, KernelPath path, int first, int last) {
  if (path == KernelPath::kChoose) path = WidestPath();
  if (!ProcessorHas(path)) return 1;
  k.Path = path;
  k.Block = BlockOf(path);
  k.Acting = PrepareLaws(m, k.Input);
  k.Started = true;
  const int wanted = ChooseThreadCount(m, k, first, last);
  k.Threads = StartWorkers(wanted);
  // The file does not depend on the threads, only the time does: say so
  // and go on.
  if (k.Threads < wanted && k.Warnings != nullptr)
    std::fprintf(k.Warnings, " AVISO - Solo se pudieron iniciar %d de los %d hilos de calculo\n", k.Threads, wanted);
  return 0;
}

int StartKernel(SystemModel& m, KernelState& k, KernelPath path) {
  return StartKernel(m, k, path, 0, m.Environment.NumBodys);
}

namespace {

// What the threads of one acceleration phase share: the blocks of bodies,
// then the filler's pieces, taken in that order as threads come free.
// Every body's sum depends on nothing but its own walk over the acting
// bodies, so any split of the bodies over threads gives the same bits;
// blocks with springs or exclusions cost more, so none is given out before
// a thread asks.
struct PhaseShare {
  SystemModel& M;
  const KernelState& K;
  int First;
  int Last;
  BlockMove Move;            // what becomes of a block once its sums are done
  PairPotential* Potential;  // nullptr when no share of the potential is asked for
  int Whole;                 // items that are whole blocks; those after them are halves
  int Items;
};

// The blocks of bodies as items.  When they do not go evenly over the
// threads, the few blocks of the last round are halved so that twice as
// many threads share them (64 blocks over 15 threads: 60 in four rounds,
// then 8 halves instead of 4 blocks).  A half costs about 0.7 of a block,
// its one register sharing each acting body's loads over fewer lanes, so
// halving more blocks than half the threads would cost more than it saves.
void ShareBlocks(PhaseShare& share, int blocks, int threads) {
  const int rest = threads > 1 ? blocks % threads : 0;
  const int halved = 2 * rest <= threads ? rest : 0;
  share.Whole = blocks - halved;
  share.Items = share.Whole + 2 * halved;
}

void ShareItem(void* context, int item) {
  PhaseShare& share = *static_cast<PhaseShare*>(context);
  SystemModel& m = share.M;
  const KernelState& k = share.K;
  const int half = k.Block / 2;
  const int first = item < share.Whole ? share.First + item * k.Block
                                       : share.First + share.Whole * k.Block + (item - share.Whole) * half;
  const int last = std::min(share.Last, first + (item < share.Whole ? k.Block : half));
  if (first >= last) return;  // the second half of a last block that has only one
  if (!k.Acting) {
    // With no law in any field every sum is the cleared 0: no pair to visit.
    for (int i = first; i < last; ++i) {
      for (int c = 0; c < k.Input.Dimensions; ++c) m.BodyTable[i].Acceleration[c] = 0.0f;
      if (share.Potential != nullptr) share.Potential->Share[i] = 0.0;
    }
  } else {
    switch (k.Path) {
      case KernelPath::kAvx512: Avx512Accelerations(m, k.Input, share.Potential, first, last); break;
      case KernelPath::kAvx2: Avx2Accelerations(m, k.Input, share.Potential, first, last); break;
      default: ComputeAccelerations(m, first, last, share.Potential); break;
    }
  }
  if (share.Move.Run != nullptr) share.Move.Run(share.Move.Context, m, first, last);
}

}  // namespace

void ComputeAccelerationsFast(SystemModel& m, KernelState& k, int first, int last, BlockMove move, Filler filler,
                              PairPotential* potential) {
  if (!k.Started) StartKernel(m, k, KernelPath::kChoose, first, last);
  first = std::max(first, 0);
  last = std::max(first, std::min(last, k.Input.Count));
  if (k.Acting) RefreshPositions(m, k.Input);
  const int blocks = (last - first + k.Block - 1) / k.Block;
  PhaseShare share{m, k, first, last, move, potential, 0, 0};
  ShareBlocks(share, blocks, k.Threads);
  RunItems(share.Items, k.Threads, ShareItem, &share, filler);
}

}  // namespace engine
