#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/distributed/distributed_run.h"
#include "engine/distributed/exchange_deadline.h"
#include "engine/outputs.h"
#include "engine/physics/time_loop.h"
#include "engine/simulation.h"

namespace engine {

void PlanBlocks(const SystemModel& m, Distribution& d) {
  const long n = std::max<int>(0, m.Environment.NumBodys);
  d.Counts.assign(d.Processes, 0);
  d.Starts.assign(d.Processes, 0);
  for (int p = 0; p < d.Processes; ++p) {
    d.Starts[p] = static_cast<int>(n * p / d.Processes);
    d.Counts[p] = static_cast<int>(n * (p + 1) / d.Processes) - d.Starts[p];
  }
  d.First = d.Starts[d.Rank];
  d.Last = d.First + d.Counts[d.Rank];
  d.ExchangeCounts.assign(d.Processes, 0);
  d.ExchangeStarts.assign(d.Processes, 0);
  // Room for the largest exchange, taken here where a refusal is heard by
  // every process, never in the middle of a cycle.
  const std::size_t dims = std::max<int>(0, m.Environment.SpaceDimension);
  d.Exchange.reserve(sizeof(int) * d.Processes + n * (3 * sizeof(float) * dims + sizeof(double)));
}

namespace {

// The bytes of one body in the exchange: its new position, and what
// gather asks for besides.
std::size_t BodyBytes(int dims, int gather) {
  const std::size_t vector = sizeof(float) * dims;
  std::size_t bytes = vector;
  if (gather & kGatherVelocities) bytes += vector;
  if (gather & kGatherForces) bytes += vector + sizeof(double);
  return bytes;
}

unsigned char* Put(unsigned char* at, const void* from, std::size_t bytes) {
  std::memcpy(at, from, bytes);
  return at + bytes;
}

const unsigned char* Take(const unsigned char* at, void* to, std::size_t bytes) {
  std::memcpy(to, at, bytes);
  return at + bytes;
}

// Every process's segment: its verdict, then each body of its block.
void PackBlock(const SystemModel& m, const PairPotential* potential, int gather, int first, int last, unsigned char* at,
               int verdict) {
  const std::size_t vector = sizeof(float) * m.Environment.SpaceDimension;
  at = Put(at, &verdict, sizeof verdict);
  for (int i = first; i < last; ++i) {
    const BodyRecord& b = m.BodyTable[i];
    at = Put(at, CurrentPosition(m, b), vector);
    if (gather & kGatherVelocities) at = Put(at, CurrentVelocity(m, b), vector);
    if (gather & kGatherForces) {
      at = Put(at, b.Acceleration, vector);
      at = Put(at, &potential->Share[i], sizeof(double));
    }
  }
}

int UnpackBlock(SystemModel& m, PairPotential* potential, int gather, int first, int last, const unsigned char* at) {
  const std::size_t vector = sizeof(float) * m.Environment.SpaceDimension;
  int verdict = 0;
  at = Take(at, &verdict, sizeof verdict);
  for (int i = first; i < last; ++i) {
    BodyRecord& b = m.BodyTable[i];
    at = Take(at, CurrentPosition(m, b), vector);
    if (gather & kGatherVelocities) at = Take(at, CurrentVelocity(m, b), vector);
    if (gather & kGatherForces) {
      at = Take(at, b.Acceleration, vector);
      at = Take(at, &potential->Share[i], sizeof(double));
    }
  }
  return verdict;
}

}  // namespace

int ExchangeCycle(SystemModel& m, Distribution& d, int local, int gather, PairPotential* potential) {
  // One collective carries it all, so a cycle waits for the network once:
  // each process's verdict travels at the head of its block.  When the
  // verdict says stop, what was gathered is never used.
  const std::size_t body = BodyBytes(std::max<int>(0, m.Environment.SpaceDimension), gather);
  std::size_t total = 0;
  for (int p = 0; p < d.Processes; ++p) {
    d.ExchangeStarts[p] = static_cast<int>(total);
    d.ExchangeCounts[p] = static_cast<int>(sizeof(int) + body * d.Counts[p]);
    total += d.ExchangeCounts[p];
  }
  d.Exchange.resize(total);  // within the room PlanBlocks took
  PackBlock(m, potential, gather, d.First, d.Last, d.Exchange.data() + d.ExchangeStarts[d.Rank], local);
  MPI_Request request = MPI_REQUEST_NULL;
  MPI_Iallgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, d.Exchange.data(), d.ExchangeCounts.data(),
                  d.ExchangeStarts.data(), MPI_BYTE, d.Job, &request);
  // After the last cycle, the forces at the last frame's positions.
  const long long cycle = d.CyclesAgreed + 1;
  AwaitExchange(d, request,
                cycle > m.Environment.CycleCount ? ExchangePoint{"the exchange of the last frame's forces"}
                                                 : ExchangePoint{nullptr, cycle});
  int agreed = kCycleGoesOn;
  for (int p = 0; p < d.Processes; ++p) {
    const unsigned char* segment = d.Exchange.data() + d.ExchangeStarts[p];
    int verdict = local;
    if (p != d.Rank) verdict = UnpackBlock(m, potential, gather, d.Starts[p], d.Starts[p] + d.Counts[p], segment);
    agreed = AgreedVerdict(agreed, verdict);
  }
  ++d.CyclesAgreed;
  if ((agreed & kVerdictMask) != kCycleGoesOn) d.Stopped = true;
  return agreed;
}

namespace {

// What the forces of one process of the job work with.
struct SharedForces {
  KernelState* Kernel;
  Distribution* Job;
  bool MemoryRefused = false;  // this cycle's phase could not have its memory
};

SharedForces& StateOf(Forces& f) { return *static_cast<SharedForces*>(f.State); }

// A refusal of memory must not leave the others waiting at the exchange:
// it is this process's verdict on the cycle instead.
void Evaluate(Forces& f, SystemModel& m, BlockMove move, Filler filler, PairPotential* potential) {
  SharedForces& s = StateOf(f);
  try {
    ComputeAccelerationsFast(m, *s.Kernel, f.First, f.Last, move, filler, potential);
  } catch (const std::bad_alloc&) {
    s.MemoryRefused = true;
  }
}

int Agree(Forces& f, SystemModel& m, int local, int gather, PairPotential* potential) {
  SharedForces& s = StateOf(f);
  return ExchangeCycle(m, *s.Job, s.MemoryRefused ? kCycleMemoryRefused : local, gather, potential);
}

// The others, in the middle of their next cycle, hear of it at its
// agreement instead of waiting there.
void Abandon(Forces& f, SystemModel& m) {
  Distribution& d = *StateOf(f).Job;
  if (!d.Stopped && d.CyclesAgreed < m.Environment.CycleCount) ExchangeCycle(m, d, kCycleStopped);
}

Forces DistributedForces(SharedForces& s) { return Forces{s.Job->First, s.Job->Last, Evaluate, Agree, Abandon, &s}; }

}  // namespace

int SimulateOnEveryProcess(Engine& e, void* context) {
  Distribution& d = *static_cast<Distribution*>(context);
  d.ExchangeSeconds = e.Options.ExchangeSeconds;
  AnnounceCode(d, 0, kRunStarts);
  FollowedRun run{OutputNeeds(e.Options), e.Checkpoints.ResumeCycle, TakesCheckpoints(e) ? 1 : 0};
  if (ShareModel(e.Model, e.Kernel, e.Options.Frames, run, d)) throw std::bad_alloc();
  SharedForces shared{&e.Kernel, &d};
  Forces forces = DistributedForces(shared);
  return Simulate(e, forces);
}

int FollowRun(Engine& e, Distribution& d) {
  const int start = AnnounceCode(d, 0, kRunStarts);
  if (start != 0) return start;
  FollowedRun run;
  if (ShareModel(e.Model, e.Kernel, e.Options.Frames, run, d) == 0) {
    SharedForces shared{&e.Kernel, &d};
    Forces forces = DistributedForces(shared);
    if (run.Checkpoints) FollowCheckpoints(e);
    // No outputs and no console: process 0 writes and reports for all.
    try {
      LoopSettings settings;
      settings.Needs = run.Needs;
      settings.Checkpoints = run.Checkpoints ? &e.Checkpoints.Hook : nullptr;
      settings.ResumeCycle = run.ResumeCycle;
      RunTimeLoop(e.Model, e.Options.Frames, forces, {}, settings);
    } catch (const std::bad_alloc&) {
      // Every process ends the run alike; process 0 reports it.
    }
  }
  return AnnounceCode(d, 0, kRunEnds);
}

}  // namespace engine
