// The frame store: every kept record of the movement file, in one
// zero-filled block (steps 4 and 7 of the viewer).
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

namespace viewer {

// Works out the room from v.Environment (Ciclos / Steep + 1 frames of
// NumBodys x SpaceDimension reals), writes the " TEC:" estimate when asked
// for, and reserves the block.  Returns 1, with a message, when the count
// is zero or below or the block cannot be had.  Needs Steep >= 1.
int ReserveFrameStore(Viewer& v);

// Gives the block back; always 0.
int ReleaseFrameStore(Viewer& v);

// Coordinate d of body b in frame f: frame-major, then body, then
// coordinate.  Worked out in 64 bits, as the block may pass 2^31 elements.
inline std::int64_t FrameElementIndex(const ViewerEnvironment& env, std::int32_t f, int b, int d) {
  return (std::int64_t{f} * env.NumBodys + b) * env.SpaceDimension + d;
}

inline float& FrameElement(Viewer& v, std::int32_t f, int b, int d) {
  return v.Store.Elements[FrameElementIndex(v.Environment, f, b, d)];
}

inline float FrameElement(const Viewer& v, std::int32_t f, int b, int d) {
  return v.Store.Elements[FrameElementIndex(v.Environment, f, b, d)];
}

}  // namespace viewer
