// The engine spread over the processes of an MPI job: process 0 reads the
// source and writes the outputs exactly as talmorex does; every process
// moves one contiguous block of the bodies with the same kernel, and
// after each cycle one exchange gathers every block's new positions onto
// every process, with the verdicts on the cycle and what the outputs need
// besides.  Each body's sum runs over all bodies in the same order
// wherever it is computed, so the files do not depend on the number of
// processes.  Only the calling thread of each process calls MPI.
#pragma once

#include <mpi.h>

#include <vector>

#include "engine/engine.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/physics/forces.h"
#include "engine/physics/frame_selection.h"

namespace engine {

// What a process knows of the job and of its own share of the bodies.
struct Distribution {
  MPI_Comm Job = MPI_COMM_WORLD;
  int Rank = 0;
  int Processes = 1;
  int First = 0;  // this process moves bodies First .. Last-1
  int Last = 0;
  std::vector<int> Counts;     // bodies of every block, by process
  std::vector<int> Starts;     // first body of every block, by process
  long long CyclesAgreed = 0;  // cycles whose verdict every process has
  // --exchange-timeout: how long an exchange may wait for the others.
  double ExchangeSeconds = EngineOptions{}.ExchangeSeconds;
  bool Stopped = false;  // true once a verdict ended the cycles
  // The exchange's bytes: every process's verdict and block, in order.
  std::vector<unsigned char> Exchange;
  std::vector<int> ExchangeCounts, ExchangeStarts;
};

// Fills in the rank and the size of the job.
void JoinJob(Distribution& d);

// Process 0 sends code to every other process, which returns it: 0 when
// the run goes on past the reading steps, else the run's exit code.  when
// names the exchange ("the start of the run", "the end of the run").
int AnnounceCode(const Distribution& d, int code, const char* when);
constexpr char kRunStarts[] = "the start of the run";
constexpr char kRunEnds[] = "the end of the run";

// What the others follow of process 0's run besides the model.
struct FollowedRun {
  int Needs = kGatherPositions;   // what process 0's outputs gather
  std::int64_t ResumeCycle = -1;  // a run that goes on from a checkpoint: where
  int Checkpoints = 0;            // 1: the run takes checkpoints
};

// Every process: process 0 hands its model (environment, list pool, body
// table and the integration flags), its thread setting, its frame
// selection and the run to follow to the others, and the bodies are split
// into blocks, and the other processes take process 0's deadline for the
// exchanges.  0 once every process holds it all; 1 when some process
// could not get the memory for it.
int ShareModel(SystemModel& m, KernelState& k, FrameSelection& frames, FollowedRun& run, Distribution& d);

// Splits the bodies into one contiguous block per process; blocks differ
// by one body at most.
void PlanBlocks(const SystemModel& m, Distribution& d);

// The exchange that ends every cycle, one collective: the greatest of
// every process's local verdict, counted as one cycle's, and every
// block's new positions gathered into every process's table, with the
// velocities, the accelerations and the shares of the potential when
// gather asks for them (Gathered flags).  Held to d.ExchangeSeconds, as
// every exchange is (exchange_deadline.h).
int ExchangeCycle(SystemModel& m, Distribution& d, int local, int gather = kGatherPositions,
                  PairPotential* potential = nullptr);

// Process 0, step 6: hands the model over and runs the simulation with the
// cycles shared out; a refusal of memory on any process is reported as one
// on this process.  context is the Distribution.
int SimulateOnEveryProcess(Engine& e, void* context);

// Every other process: waits for the word to go on, takes the model,
// follows the cycles until they end or a verdict stops them, and returns
// the exit code process 0 announces.
int FollowRun(Engine& e, Distribution& d);

}  // namespace engine
