// The frame store: every kept record of the movement file (steps 4 and 7
// of the viewer), in one block that grows as the records are read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "viewer/loading/viewer_environment.h"

namespace viewer {

struct FreeDeleter {
  void operator()(float* p) const { std::free(p); }
};

// Frame-major, then body, then coordinate (at most the three that are
// drawn): see FrameElementIndex.  The block grows as records are read, so
// its size follows what the file holds, never what its header claims.
struct FrameStore {
  std::unique_ptr<float[], FreeDeleter> Elements;  // frames 0 to StoredFrames - 1 filled
  std::int64_t ElementCount = 0;                   // room of the block, in reals
  std::int64_t ReservedFrames = 0;                 // the frames the header asks room for: Ciclos / Steep + 1
  std::int32_t StoredFrames = 0;
};

// The viewer's memory message: the store, or any step, that cannot have
// the memory it needs ends with it.
constexpr const char* kNoMemoryMessage = " ERROR - No puedo conseguir la memoria requerida.\n";

// Step 4: works out the room the header asks for (Ciclos / Steep + 1
// frames of NumBodys x SpaceDimension reals), writes the " TEC:" estimate
// when asked for, and refuses, with the memory message, a count of zero or
// below and a body count or dimension below 1.  Reserves nothing: the
// block grows as step 5 reads.  Needs Steep >= 1.
int ReserveFrameStore(FrameStore& store, const ViewerEnvironment& env, bool techMessages, std::FILE* console);

// Makes room for frames 0 to frames - 1 (frames at most the header's
// room), at least doubling the block when it grows.  Returns 0, or 1 with
// the memory message on console when the memory cannot be had or would
// pass the machine's.
int MakeRoomForFrames(FrameStore& store, const ViewerEnvironment& env, std::int64_t frames, std::FILE* console);

// Gives the block back; always 0.
int ReleaseFrameStore(FrameStore& store);

// Coordinates past the third are never drawn: a position keeps at most
// three, whatever SpaceDimension says.
inline int KeptCoordinates(const ViewerEnvironment& env) { return std::clamp<int>(env.SpaceDimension, 0, 3); }

// Reals one frame keeps.
inline std::int64_t FrameElements(const ViewerEnvironment& env) {
  return env.NumBodys > 0 ? std::int64_t{env.NumBodys} * KeptCoordinates(env) : 0;
}

// Coordinate d (below KeptCoordinates) of body b in frame f: frame-major,
// then body, then coordinate.  Worked out in 64 bits, as the block may
// pass 2^31 elements.
inline std::int64_t FrameElementIndex(const ViewerEnvironment& env, std::int32_t f, int b, int d) {
  return (std::int64_t{f} * env.NumBodys + b) * KeptCoordinates(env) + d;
}

inline float& FrameElement(FrameStore& store, const ViewerEnvironment& env, std::int32_t f, int b, int d) {
  return store.Elements[FrameElementIndex(env, f, b, d)];
}

inline float FrameElement(const FrameStore& store, const ViewerEnvironment& env, std::int32_t f, int b, int d) {
  return store.Elements[FrameElementIndex(env, f, b, d)];
}

}  // namespace viewer
