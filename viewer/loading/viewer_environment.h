// The movement file's environment block as the viewer keeps it: filled by
// the reader (step 3), sizing the frame store (step 4) and read by every
// later step.
#pragma once

#include <cstdint>

#include "common/real_text.h"

namespace viewer {

struct ViewerEnvironment {
  std::int32_t Ciclos = 0;
  float IncTemporal = 0.0f;
  std::int16_t SpaceDimension = 0;
  std::int16_t NumBodys = 0;
  std::int16_t Steep = 1;
  // Steep's number as read, before it was cut to 16 bits, for the message
  // that refuses it.
  float SteepRead = 1.0f;
  common::WholeNumberText SteepWhole;
};

}  // namespace viewer
