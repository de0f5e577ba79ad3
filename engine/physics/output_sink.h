// What an output of a run is to the time loop: a row of operations and
// its own state.  The loop hands it the start of the run, every frame it
// writes (the state after that many cycles, in the model's current
// buffers) and the end; the movement file is one such output.  Adding an
// output is one new file with its row, and one registration where the
// run gathers its outputs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/system_model.h"
#include "engine/physics/forces.h"
#include "engine/physics/frame_selection.h"
#include "engine/physics/pair_potential.h"
#include "engine/physics/worker_pool.h"

namespace engine {

struct OutputSink;

// What a checkpoint keeps of an output: how many of its bytes are on the
// disk and their CRC-32, and the output's own state, to go on from there.
struct SavedOutput {
  std::uint64_t Length = 0;
  std::uint32_t Crc = 0;
  std::string State;
};

struct SinkRow {
  // What the output reads of every body besides its position: the
  // velocities a frame shows (kGatherVelocities), and the forces at the
  // frame's positions (kGatherForces).
  int Needs = kGatherPositions;
  // Before the first frame: the header of the output.  potential is there
  // when the output needs the forces.
  void (*Begin)(OutputSink& s, const SystemModel& m, const FrameSelection& frames,
                const PairPotential* potential) = nullptr;
  // A frame to write.  What it returns may run beside the next cycle's
  // accelerations, which read only the positions the frame shows; the loop
  // runs it on its own thread after the last cycle.
  Filler (*Frame)(OutputSink& s, const SystemModel& m, std::int64_t frame) = nullptr;
  // The work of the frame is done; on the loop's thread (none: no work).
  void (*FrameDone)(OutputSink& s) = nullptr;
  // With kGatherForces: the forces at frame's positions are known, every
  // body's Acceleration and its share of the potential.  They come with
  // the next cycle (or one more evaluation after the last).
  void (*FrameForces)(OutputSink& s, const SystemModel& m, std::int64_t frame,
                      const PairPotential& potential) = nullptr;
  // After the last frame: the closing text.
  void (*End)(OutputSink& s) = nullptr;
  // True once the output cannot be written: the run stops there.
  bool (*Failed)(const OutputSink& s) = nullptr;
  // For a checkpoint, between two cycles with no frame out: every byte so
  // far on the disk, and what it takes to go on.  0, or 1 when the output
  // failed.
  int (*Save)(OutputSink& s, SavedOutput& saved) = nullptr;
  // Instead of Begin, for a run that goes on from a checkpoint: the output
  // as saved, its file already cut back to the saved length.
  int (*Restore)(OutputSink& s, const SystemModel& m, const FrameSelection& frames, const PairPotential* potential,
                 const SavedOutput& saved) = nullptr;
  // Bytes the file had at offset when saved that the run may have changed
  // since (a count in a header): a run that goes on from the checkpoint
  // checks the file with them and puts them back.  None for most outputs.
  void (*SavedBytes)(const SavedOutput& saved, std::uint64_t& offset, std::string& bytes) = nullptr;
};

struct OutputSink {
  const SinkRow* Row = nullptr;
  void* State = nullptr;
};

}  // namespace engine
