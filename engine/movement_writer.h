// The movement file: the environment header, then one frame of all
// positions per cycle, written while the simulation runs.
#pragma once

#include "engine/model.h"

namespace engine {

// Run step 6: derives the cycle count, writes the header and frame 0, then
// one integration step and one frame per cycle, with a progress line.
// 0 on success; 1 when the state stops being finite (the cycle is named).
int RunSimulation(Engine& e);

// The DefEntorno block of the movement file.
void WriteEnvironmentHeader(Engine& e);

// One frame of the current positions of all bodies.
void WriteFrame(Engine& e);

}  // namespace engine
