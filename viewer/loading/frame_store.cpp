#include "viewer/loading/frame_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace viewer {

namespace {

// The least a block grows by: a file of one-body frames must not realloc
// at every record.
constexpr std::int64_t kLeastRoom = 4096;

std::int64_t PhysicalMemoryBytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return INT64_MAX;
  return std::int64_t{pages} * pageSize;
}

int RefuseStore(std::FILE* console) {
  std::fputs(kNoMemoryMessage, console);
  return 1;
}

// The block with room for count reals, or nullptr; the old block stays as
// it was when it cannot grow.
float* Regrown(FrameStore& store, std::int64_t count) {
  if (count > PhysicalMemoryBytes() / static_cast<std::int64_t>(sizeof(float))) return nullptr;
  return static_cast<float*>(std::realloc(store.Elements.get(), static_cast<std::size_t>(count) * sizeof(float)));
}

}  // namespace

int ReserveFrameStore(FrameStore& store, const ViewerEnvironment& env, bool techMessages, std::FILE* console) {
  // 64-bit throughout: Ciclos near 2^31 or a large body count must not wrap
  // into a small or positive count.
  std::int64_t frames = std::int64_t{env.Ciclos / env.Steep} + 1;
  std::int64_t count = frames * env.NumBodys * env.SpaceDimension;
  float kilobytes = static_cast<float>(static_cast<double>(count) * 4.0 / 1024.0);
  if (techMessages) std::fprintf(console, "\n TEC: Memoria requerida: %.1f Kb", kilobytes);
  // Two negative factors make a positive count of records that hold nothing.
  if (count <= 0 || env.NumBodys < 1 || env.SpaceDimension < 1) return RefuseStore(console);
  ReleaseFrameStore(store);
  store.ReservedFrames = frames;
  return 0;
}

int MakeRoomForFrames(FrameStore& store, const ViewerEnvironment& env, std::int64_t frames, std::FILE* console) {
  const std::int64_t perFrame = FrameElements(env);
  const std::int64_t needed = frames * perFrame;
  if (needed <= store.ElementCount) return 0;
  // Never more than the header asks for; when the doubled room cannot be
  // had, the frames asked for may still be.
  std::int64_t room = std::min(std::max({needed, 2 * store.ElementCount, kLeastRoom}),
                               std::max(needed, store.ReservedFrames * perFrame));
  float* block = Regrown(store, room);
  if (block == nullptr && room > needed) {
    room = needed;
    block = Regrown(store, room);
  }
  if (block == nullptr) return RefuseStore(console);
  (void)store.Elements.release();  // realloc has moved it into block
  store.Elements.reset(block);
  store.ElementCount = room;
  return 0;
}

int ReleaseFrameStore(FrameStore& store) {
  store.Elements.reset();
  store.ElementCount = 0;
  store.ReservedFrames = 0;
  store.StoredFrames = 0;
  return 0;
}

}  // namespace viewer
