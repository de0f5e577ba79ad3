// Which frames of a run the movement file holds: with --every=K, frames 0,
// K, 2K, ... only, and a header that describes the file as written (its
// frame count and the time between its frames), so the viewer plays it as
// any other movement file.  K = 1 writes every frame.
#pragma once

#include <cstdint>

namespace engine {

struct FrameSelection {
  std::int32_t Every = 1;  // K, 1 or more
};

// Frame f is the state after f cycles; frame 0 is the initial state.
constexpr bool IsWrittenFrame(const FrameSelection& s, std::int64_t frame) { return frame % s.Every == 0; }

// The header's Ciclos: the frames written of a run of cycleCount cycles.
constexpr std::int64_t WrittenFrameCount(const FrameSelection& s, std::int64_t cycleCount) {
  return cycleCount / s.Every + 1;
}

// The header's IncTemporal: the time between two written frames, held as
// the single-precision real the file's numbers are.  A file of frame 0
// alone has no such time and keeps the run's step, as it would without
// --every (K times a step so large that the run has no cycle would not
// even be a finite number).
constexpr float WrittenTimeStep(const FrameSelection& s, float incTemporal, std::int64_t cycleCount) {
  if (WrittenFrameCount(s, cycleCount) == 1) return incTemporal;
  return static_cast<float>(static_cast<double>(incTemporal) * s.Every);
}

}  // namespace engine
