// Checkpoints: a long run saves, at least every so many seconds and when a
// signal asks it to stop, everything it needs to go on: the model, both
// state buffers and the integration flags, the cycles done, the options
// that shape the outputs, and the length, checksum and state of every
// partial output.  A run started with --resume goes on from the last one
// and writes the same bytes as a run never stopped, on any number of
// threads or processes.  The file's layout is docs/checkpoint.md.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/output_sink.h"
#include "engine/physics/time_loop.h"

namespace engine {

struct Engine;

// The exit code of a run that stopped at a checkpoint on a signal.
constexpr int kStoppedAtCheckpointCode = 9;

struct CheckpointState {
  std::string Path;                           // --checkpoint, or the checkpoint --resume names
  double Seconds = 600;                       // --checkpoint-every
  std::chrono::steady_clock::time_point Due;  // when the next one is due
  unsigned Polls = 0;                         // cycles since the clock was last read
  volatile std::sig_atomic_t Signal = 0;      // a SIGINT, SIGTERM or SIGHUP held off
  bool WritesFile = true;                     // false on the processes that only help
  bool Written = false;                       // a checkpoint of this run stands under Path
  std::int64_t Cycles = 0;                    // the cycles done at the last one
  std::int64_t ResumeCycle = -1;              // with --resume: the cycles the checkpoint had done
  std::vector<SavedOutput> Saved;             // and the state then of every output the run writes
  CheckpointHook Hook;
};

// Whether the run takes checkpoints or goes on from one.
bool TakesCheckpoints(const Engine& e);

// For a run that takes checkpoints, once its files are open: the signals
// that would end it are held off until the next checkpoint.  1, with the
// reason, when the checkpoint's name already holds a file (it may be a
// stopped run's, which a new run must not overwrite), names an output or
// cannot be written.
int PrepareCheckpoints(Engine& e);

// Step 2 of --resume, in place of the opening of the files and of steps 3
// to 5: reads and checks the checkpoint, checks every partial output
// against it, and only then takes the options, the model and the state of
// the outputs from it and cuts every partial output back to the length it
// had.  1, with the reason, and no file touched, when any of it does not
// hold.
int ResumeFromCheckpoint(Engine& e);

// The time loop's hook, for a run that takes checkpoints; nullptr for one
// that does not.
CheckpointHook* CheckpointHookOf(Engine& e);

// A helping process of talmorex-mpi whose run takes checkpoints: it takes
// part in them (holding off the signals too) but writes none.
void FollowCheckpoints(Engine& e);

// After the outputs are in place: the checkpoint has done its work.
void RemoveCheckpoint(const Engine& e);

// A run that stopped at a checkpoint (stopped) or failed after one: how to
// go on, on standard error.  False when it has no checkpoint to go on
// from.
bool SayHowToResume(const Engine& e, bool stopped);

}  // namespace engine
