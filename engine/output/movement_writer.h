// The movement file's text: the environment header, then the block of
// frames, one frame of all positions per written cycle.  The text is
// formatted into the writer's pending text and goes to the file in blocks
// (block_writer.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/model/system_model.h"
#include "engine/output/frame_selection.h"
#include "engine/physics/acceleration_kernel.h"

namespace engine {

struct BlockWriter;

struct MovementWriter {
  std::string Pending;  // formatted text not yet written
};

// The DefEntorno block of the movement file, for the frames that frames
// selects.
void WriteEnvironmentHeader(MovementWriter& w, const EngineEnvironment& env, const FrameSelection& frames);

// The lines that open and close the block of frames.
void OpenMovementBlock(MovementWriter& w);
void CloseMovementBlock(MovementWriter& w);

// One frame of the current positions of all bodies, on its own line, in
// one go (the engine fuzzer checks each frame's text through it).
void WriteFrame(MovementWriter& w, const SystemModel& m);

// The frames of a run, each formatted in pieces of a fixed number of
// bodies, each piece into room of its own, so that the threads free during
// a cycle can share it out; the pieces are then joined in order.  The room
// is taken once for the run.
struct FrameText {
  const SystemModel* Model;  // whose current positions the frames show
  MovementWriter* Writer;
  BlockWriter* Blocks;     // where full blocks of text go; none: the text stays pending
  long long Written;       // frames joined so far
  std::size_t PieceRoom;   // bytes for the longest text of a piece
  std::vector<char> Room;  // PieceRoom for every piece
  std::vector<std::size_t> Length;
};

FrameText StartFrameText(const SystemModel& m, MovementWriter& w, BlockWriter* blocks);

// The current frame as a side task of the next cycle's phase 1 (which only
// reads the positions it shows): its pieces for the threads, and the
// joining once they are done.
SideTask FramePieces(FrameText& frame);

// The current frame, formatted and joined on this thread alone.
void WriteFrameText(FrameText& frame);

}  // namespace engine
