#include "viewer/frame_store.h"

#include <unistd.h>

#include <cstdlib>

namespace viewer {

namespace {

std::int64_t PhysicalMemoryBytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return INT64_MAX;
  return std::int64_t{pages} * pageSize;
}

int RefuseStore(Viewer& v) {
  std::fprintf(v.Console, " ERROR - No puedo conseguir la memoria requerida.\n");
  return 1;
}

}  // namespace

int ReserveFrameStore(Viewer& v) {
  const ViewerEnvironment& env = v.Environment;
  // 64-bit throughout: Ciclos near 2^31 or a large body count must not wrap
  // into a small or positive count.
  std::int64_t frames = std::int64_t{env.Ciclos / env.Steep} + 1;
  std::int64_t count = frames * env.NumBodys * env.SpaceDimension;
  float kilobytes = static_cast<float>(static_cast<double>(count) * 4.0 / 1024.0);
  if (v.Options.TechMessages)
    std::fprintf(v.Console, "\n TEC: Memoria requerida: %.1f Kb", kilobytes);
  // Frames are numbered in 32 bits; a larger block could not be addressed.
  if (count <= 0 || frames > INT32_MAX ||
      count > PhysicalMemoryBytes() / static_cast<std::int64_t>(sizeof(float)))
    return RefuseStore(v);
  // calloc: the pages of a large block stay untouched until they are filled.
  float* block = static_cast<float*>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
  if (block == nullptr) return RefuseStore(v);
  v.Store.Elements.reset(block);
  v.Store.ElementCount = count;
  v.Store.ReservedFrames = static_cast<std::int32_t>(frames);
  v.Store.StoredFrames = 0;
  return 0;
}

int ReleaseFrameStore(Viewer& v) {
  v.Store.Elements.reset();
  v.Store.ElementCount = 0;
  v.Store.ReservedFrames = 0;
  v.Store.StoredFrames = 0;
  return 0;
}

}  // namespace viewer
