// How the time loop has the forces evaluated, whatever evaluates them: the
// threaded and vectorised kernel on this process alone, or the kernel on a
// block of the bodies with the other blocks on other processes.  The loop
// owns the leapfrog; an evaluation sums the accelerations of the bodies
// this process moves, hands each block to the loop's move as soon as its
// sums are done, and after the motion agrees with the other processes on
// how the cycle went.
#pragma once

#include <algorithm>

#include "engine/model/system_model.h"
#include "engine/physics/pair_potential.h"
#include "engine/physics/worker_pool.h"

namespace engine {

// What the loop does with a block of bodies whose accelerations are known
// (on whichever thread summed them).
struct BlockMove {
  void (*Run)(void* context, SystemModel& m, int first, int last) = nullptr;
  void* Context = nullptr;
};

// How a cycle went, as every process agrees: the greatest verdict wins,
// and the flags above it hold when any process raised them.
enum CycleVerdict : int {
  kCycleGoesOn = 0,
  kCycleNotFinite = 1,
  kCycleStopped = 2,  // one process ended the run on its own (an output failed)
  kCycleMemoryRefused = 3,
  kVerdictMask = 15,
  kCheckpointWanted = 16,  // a checkpoint is due: taken after the next cycle
  kStopAtCheckpoint = 32,  // a signal asked the run to stop: it does at that checkpoint
};

// Two processes' verdicts as one.
constexpr int AgreedVerdict(int a, int b) {
  return std::max(a & kVerdictMask, b & kVerdictMask) | ((a | b) & ~kVerdictMask);
}

// What the outputs need of every body, beyond its new position, once a
// cycle is over (a process moves only its own block of the bodies).
enum Gathered : int {
  kGatherPositions = 0,
  kGatherVelocities = 1,  // the new velocities: a frame that shows them is written
  kGatherForces = 2,      // the accelerations and the shares of the potential just evaluated
};

struct Forces {
  int First = 0;  // the bodies this process moves: First .. Last-1
  int Last = 0;
  // Phase 1 for the bodies First .. Last-1 from the current positions of
  // all bodies, each block then handed to move; filler's pieces fill the
  // threads' idle time.  With potential, each body's share of the
  // potential energy too.
  void (*Evaluate)(Forces& f, SystemModel& m, BlockMove move, Filler filler, PairPotential* potential) = nullptr;
  // After the motion and the buffer flip: this process's verdict agreed
  // with every other's, and every body's new position made current
  // wherever the next cycle needs it, with what gather asks for besides.
  int (*Agree)(Forces& f, SystemModel& m, int local, int gather, PairPotential* potential) = nullptr;
  // The loop ends on this process's own account, between two cycles or
  // inside one (an output failed, memory ran out): the others must hear
  // of it instead of waiting at the next agreement.
  void (*Abandon)(Forces& f, SystemModel& m) = nullptr;
  void* State = nullptr;
};

}  // namespace engine
