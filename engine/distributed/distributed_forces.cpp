#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/distributed/distributed_run.h"
#include "engine/physics/time_loop.h"
#include "engine/simulation.h"

namespace engine {

void PlanBlocks(const SystemModel& m, Distribution& d) {
  const long n = std::max<int>(0, m.Environment.NumBodys);
  d.Counts.assign(d.Processes, 0);
  d.Starts.assign(d.Processes, 0);
  // Blocks differ by one body at most.
  for (int p = 0; p < d.Processes; ++p) {
    d.Starts[p] = static_cast<int>(n * p / d.Processes);
    d.Counts[p] = static_cast<int>(n * (p + 1) / d.Processes) - d.Starts[p];
  }
  d.First = d.Starts[d.Rank];
  d.Last = d.First + d.Counts[d.Rank];
  // A body's position is its first SpaceDimension reals; the next body's
  // lies one record further on, so blocks go straight into the table.
  MPI_Datatype components;
  MPI_Type_contiguous(std::max<int>(1, m.Environment.SpaceDimension), MPI_FLOAT, &components);
  MPI_Type_create_resized(components, 0, sizeof(BodyRecord), &d.Position);
  MPI_Type_commit(&d.Position);
  MPI_Type_free(&components);
}

void ReleaseBlocks(Distribution& d) {
  if (d.Position != MPI_DATATYPE_NULL) MPI_Type_free(&d.Position);
}

CycleVerdict ExchangeCycle(SystemModel& m, Distribution& d, int local) {
  // The verdict travels while the positions do: one wait for both.  When
  // it says stop, the positions just gathered are never used.
  MPI_Request agreement;
  MPI_Iallreduce(MPI_IN_PLACE, &local, 1, MPI_INT, MPI_MAX, d.Job, &agreement);
  if (!m.BodyTable.empty()) {
    float* positions = CurrentPosition(m, m.BodyTable[0]);
    MPI_Allgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, positions, d.Counts.data(), d.Starts.data(), d.Position, d.Job);
  }
  MPI_Wait(&agreement, MPI_STATUS_IGNORE);
  ++d.CyclesAgreed;
  if (local != kCycleGoesOn) d.Stopped = true;
  return static_cast<CycleVerdict>(local);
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
void Evaluate(Forces& f, SystemModel& m, BlockMove move, Filler filler) {
  SharedForces& s = StateOf(f);
  try {
    ComputeAccelerationsFast(m, *s.Kernel, f.First, f.Last, move, filler);
  } catch (const std::bad_alloc&) {
    s.MemoryRefused = true;
  }
}

CycleVerdict Agree(Forces& f, SystemModel& m, CycleVerdict local) {
  SharedForces& s = StateOf(f);
  return ExchangeCycle(m, *s.Job, s.MemoryRefused ? kCycleMemoryRefused : local);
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
  AnnounceCode(d, 0);
  if (ShareModel(e.Model, e.Kernel, e.Options.Frames, d)) throw std::bad_alloc();
  SharedForces shared{&e.Kernel, &d};
  Forces forces = DistributedForces(shared);
  return Simulate(e, forces);
}

int FollowRun(Engine& e, Distribution& d) {
  const int start = AnnounceCode(d, 0);
  if (start != 0) return start;
  if (ShareModel(e.Model, e.Kernel, e.Options.Frames, d) == 0) {
    SharedForces shared{&e.Kernel, &d};
    Forces forces = DistributedForces(shared);
    // No outputs and no console: process 0 writes and reports for all.
    try {
      RunTimeLoop(e.Model, e.Options.Frames, forces, {}, LoopConsole{});
    } catch (const std::bad_alloc&) {
      // Every process ends the run alike; process 0 reports it.
    }
  }
  return AnnounceCode(d, 0);
}

}  // namespace engine
