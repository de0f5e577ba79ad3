#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/distributed/distributed_run.h"
#include "engine/physics/integration_step.h"
#include "engine/simulation.h"

namespace engine {

void PlanBlocks(const Engine& e, Distribution& d) {
  const long n = std::max<int>(0, e.Model.Environment.NumBodys);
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
  MPI_Type_contiguous(std::max<int>(1, e.Model.Environment.SpaceDimension), MPI_FLOAT, &components);
  MPI_Type_create_resized(components, 0, sizeof(BodyRecord), &d.Position);
  MPI_Type_commit(&d.Position);
  MPI_Type_free(&components);
}

void ReleaseBlocks(Distribution& d) {
  if (d.Position != MPI_DATATYPE_NULL) MPI_Type_free(&d.Position);
}

CycleVerdict ExchangeCycle(Engine& e, Distribution& d, int local) {
  // The verdict travels while the positions do: one wait for both.  When
  // it says stop, the positions just gathered are never used.
  MPI_Request agreement;
  MPI_Iallreduce(MPI_IN_PLACE, &local, 1, MPI_INT, MPI_MAX, d.Job, &agreement);
  if (!e.Model.BodyTable.empty()) {
    float* positions = CurrentPosition(e.Model, e.Model.BodyTable[0]);
    MPI_Allgatherv(MPI_IN_PLACE, 0, MPI_DATATYPE_NULL, positions, d.Counts.data(), d.Starts.data(), d.Position, d.Job);
  }
  MPI_Wait(&agreement, MPI_STATUS_IGNORE);
  ++d.CyclesAgreed;
  if (local != kCycleGoesOn) d.Stopped = true;
  return static_cast<CycleVerdict>(local);
}

namespace {

// One cycle of this process's block with side run beside phase 1, then the
// exchange.
CycleVerdict AdvanceBlock(Engine& e, Distribution& d, SideTask side) {
  int local = kCycleGoesOn;
  try {
    ComputeAccelerationsFast(e.Model, e.Kernel, d.First, d.Last, side);
    MoveBodies(e.Model, d.First, d.Last);
    if (!StateIsFinite(e.Model, d.First, d.Last)) local = kCycleNotFinite;
  } catch (const std::bad_alloc&) {
    local = kCycleMemoryRefused;
  }
  return ExchangeCycle(e, d, local);
}

int AdvanceShared(Engine& e, SideTask side, void* context) {
  switch (AdvanceBlock(e, *static_cast<Distribution*>(context), side)) {
    case kCycleGoesOn: return 0;
    case kCycleMemoryRefused: throw std::bad_alloc();
    default: return 1;
  }
}

// Process 0 may end the simulation on its own (a failed write, a refused
// request for memory in the writer): the others, in the middle of their
// next cycle, then hear of it at its agreement instead of waiting there.
class EndOfSimulation {
 public:
  EndOfSimulation(Engine& e, Distribution& d) : e_(e), d_(d) {}
  ~EndOfSimulation() {
    if (!d_.Stopped && d_.CyclesAgreed < e_.Model.Environment.CycleCount)
      ExchangeCycle(e_, d_, kCycleStoppedByProcessZero);
    ReleaseBlocks(d_);
  }
  EndOfSimulation(const EndOfSimulation&) = delete;
  EndOfSimulation& operator=(const EndOfSimulation&) = delete;

 private:
  Engine& e_;
  Distribution& d_;
};

}  // namespace

int SimulateOnEveryProcess(Engine& e, void* context) {
  Distribution& d = *static_cast<Distribution*>(context);
  AnnounceCode(d, 0);
  if (ShareModel(e, d)) throw std::bad_alloc();
  EndOfSimulation end(e, d);
  return RunSimulation(e, CycleRunner{AdvanceShared, &d});
}

int FollowRun(Engine& e, Distribution& d) {
  const int start = AnnounceCode(d, 0);
  if (start != 0) return start;
  if (ShareModel(e, d) == 0) {
    StartSimulation(e.Model);
    for (std::int32_t c = 0; c < e.Model.Environment.CycleCount; ++c) {
      if (AdvanceBlock(e, d, SideTask{}) != kCycleGoesOn) break;
      e.Model.FirstStep = 0;
    }
    ReleaseBlocks(d);
  }
  return AnnounceCode(d, 0);
}

}  // namespace engine
