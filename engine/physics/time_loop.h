// The time loop: the leapfrog that advances the model one cycle at a time.
// It owns the whole integration (the half first kick, the kicks, the
// drifts, the buffer flip and the choice of the frames that --every
// writes), asks for the forces through one narrow interface (forces.h),
// and hands every frame it writes to the run's outputs (output_sink.h).
// Every process of a run goes through this one loop.
#pragma once

#include <cstdio>
#include <span>

#include "engine/model/system_model.h"
#include "engine/physics/forces.h"
#include "engine/physics/frame_selection.h"
#include "engine/physics/output_sink.h"

namespace engine {

// Phase 2 for the bodies first .. last-1: the velocity kick (half a step
// while FirstStep is 1) and the drift of the positions into the other
// buffers.  Each body reads only its own records, so any bodies may move
// as soon as their own accelerations are known.  Returns whether every
// component it wrote is a finite number: the check of the new state
// costs nothing where the values are at hand.
bool KickAndDrift(SystemModel& m, int first, int last);

// Phase 3: the buffers just written become the current ones.
void FlipBuffers(SystemModel& m);

// Phases 2 and 3 for every body; the ranged form moves only the bodies
// first .. last-1 (the others' new buffers are left as they were) and
// flips all the same.
void MoveBodies(SystemModel& m);
void MoveBodies(SystemModel& m, int first, int last);

// Whether every used position and velocity component of the current
// buffers is a finite number (the initial state; the cycles' states are
// checked as KickAndDrift writes them).
bool StateIsFinite(const SystemModel& m);

// The first used component of the current buffers that is not a finite
// number, looking body by body, component by component, the position's
// before the velocity's.  Body is -1 when there
// is none.
struct NonFiniteValue {
  int Body = -1;
  int Component = 0;
  bool Velocity = false;
  float Value = 0.0f;
};
NonFiniteValue FirstNonFinite(const SystemModel& m);

// What the loop sets up before the first cycle: the cycle count and the
// integration flags.
void StartSimulation(SystemModel& m);

// Where the checkpoints plug into the loop.  Between two cycles, with no
// frame out with the outputs, the state after the cycles done is whole on
// process 0 (the velocities gathered for it): Take then saves it.
struct CheckpointHook {
  // This process's flags on the cycle just done: kCheckpointWanted (its
  // clock or a signal says so), kStopAtCheckpoint (a signal).
  int (*Wanted)(CheckpointHook& h) = nullptr;
  // 0 once the checkpoint of the state after cycles cycles is written (or
  // this process writes none); 1 when it could not be.
  int (*Take)(CheckpointHook& h, SystemModel& m, std::span<OutputSink> sinks, std::int64_t cycles) = nullptr;
  void* State = nullptr;
};

// Where the loop reports, and what it gathers.  A process that only helps
// another one run has no console (the messages are the other's) and no
// outputs, but gathers what the other's outputs need (Gathered flags) as
// every process must, in step.
struct LoopSettings {
  std::FILE* Console = nullptr;
  int TechMessages = 0;
  int Needs = kGatherPositions;
  CheckpointHook* Checkpoints = nullptr;  // none: the run takes no checkpoint
  // A run that goes on from a checkpoint: the cycles already done (the
  // model holds the state after them), and each output as saved then.
  std::int64_t ResumeCycle = -1;
  std::span<const SavedOutput> Saved;
  bool ShowsProgress = true;  // the progress line of the cycles, on Console
};

// RunTimeLoop's result when the run stopped at a checkpoint on a signal.
constexpr int kLoopStoppedAtCheckpoint = 2;

// The whole simulation of the model from its initial state: the cycle
// count, the outputs' headers, frame 0, then one cycle after another with
// a progress line, and the frames that frames selects.  The forces of a
// written frame, for the outputs that need them, come from the next
// cycle's evaluation, and from one more after the last cycle.  Returns 0 when the
// last cycle is done, or when an output failed (the closing step then
// refuses the outputs); 1 when the state stopped being finite (the cycle
// is named on the console).  A refusal of memory on any process is thrown
// on every one.
int RunTimeLoop(SystemModel& m, const FrameSelection& frames, Forces& forces, std::span<OutputSink> sinks,
                LoopSettings settings);

}  // namespace engine
