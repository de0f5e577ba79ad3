// The movement reader: the environment block into v.Environment (step 3)
// and the movement block into the frame store (step 5).
#pragma once

#include <cstdint>

namespace viewer {

struct Viewer;

// Step 3: "DefEntorno" "=" "{" entries "}".  Returns 0, or 1 when the
// block is not opened or not closed, or when Steep is below 1.
int ReadMovementEnvironment(Viewer& v);

// What ReadMovements returns when the frame store cannot grow to the
// records the file holds (the memory message has been written).
constexpr int kFrameStoreShort = 2;

// Step 5: "MovSistema" "=" "{" Ciclos records "}".  Needs step 4 done.
// Returns 0; 1 when the block is not opened or not closed, when the input
// ends inside it or when a token that no record takes stands in it; or
// kFrameStoreShort.
int ReadMovements(Viewer& v);

}  // namespace viewer
