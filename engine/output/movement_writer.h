// The movement file's text: the environment header, then the block of
// frames, one frame of all positions per written cycle.  The text is
// formatted into the writer's pending text and goes to the file in blocks
// (block_writer.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/atomic_output.h"
#include "engine/model/system_model.h"
#include "engine/output/block_writer.h"
#include "engine/physics/frame_selection.h"
#include "engine/physics/output_sink.h"
#include "engine/physics/worker_pool.h"

namespace engine {

struct MovementWriter {
  std::string Pending;  // formatted text not yet written
};

// The DefEntorno block of the movement file, for the frames that frames
// selects.
void WriteEnvironmentHeader(MovementWriter& w, const EngineEnvironment& env, const FrameSelection& frames);

// The lines that open and close the block of frames.
void OpenMovementBlock(MovementWriter& w);
void CloseMovementBlock(MovementWriter& w);

// The frames of a run, each formatted in pieces of a fixed number of
// bodies, each piece into room of its own, so that the threads free during
// a cycle can share it out; the thread that formats a frame's last piece
// joins the pieces in order, so that the join too is off the loop's
// thread.  The room is taken once for the run.
struct FrameText {
  const SystemModel* Model = nullptr;  // whose current positions the frames show
  MovementWriter* Writer = nullptr;
  BlockWriter* Blocks = nullptr;  // where full blocks of text go; none: the text stays pending
  long long Written = 0;          // frames joined so far
  std::size_t PieceRoom = 0;      // bytes for the longest text of a piece
  std::vector<char> Room;         // PieceRoom for every piece
  std::vector<std::size_t> Length;
  int PiecesLeft = 0;   // of the frame being formatted (counted down atomically)
  bool Joined = false;  // its pieces are in the pending text
};

FrameText StartFrameText(const SystemModel& m, MovementWriter& w, BlockWriter* blocks);

// The pieces of the current frame, for the threads.
Filler FramePieces(FrameText& frame);

// Once every piece is formatted: the frame in the pending text (where the
// last piece's thread has not put it already), and a full block handed
// over.
void JoinFrame(FrameText& frame);

// One frame of the current positions of all bodies, on its own line, in
// one go (the engine fuzzer checks each frame's text through it).
void WriteFrame(MovementWriter& w, const SystemModel& m);

// The movement file as an output of the run: its text, formatted frame by
// frame beside the cycles and written in blocks while they go on.
struct MovementFile {
  MovementWriter Text;
  BlockWriter Blocks;
  FrameText Frames;
  explicit MovementFile(common::AtomicOutput& out) : Blocks(Text.Pending, out) {}
};

extern const SinkRow kMovementSinkRow;

OutputSink MovementSink(MovementFile& file);

}  // namespace engine
