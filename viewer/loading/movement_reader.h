// The movement reader: the environment block (step 3) and the movement
// block into the frame store (step 5).
#pragma once

#include <cstdint>
#include <cstdio>

#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_input.h"
#include "viewer/loading/movement_scanner.h"
#include "viewer/loading/viewer_environment.h"

namespace viewer {

// The records the reader works on: it scans Input through Scanner, fills
// Environment and Store, and writes its messages on Console.
struct ReaderContext {
  MovementInput& Input;
  MovementScannerState& Scanner;
  ViewerEnvironment& Environment;
  FrameStore& Store;
  std::FILE* Console;
  bool TechMessages;          // the " TEC:" line of the record count
  bool ShowsProgress = true;  // the progress line of the records
};

// Step 3: "DefEntorno" "=" "{" entries "}".  Returns 0, or 1 when the
// block is not opened or not closed, or when Steep is below 1.
int ReadMovementEnvironment(const ReaderContext& r);

// What ReadMovements returns when the frame store cannot grow to the
// records the file holds (the memory message has been written).
constexpr int kFrameStoreShort = 2;

// Step 5: "MovSistema" "=" "{" Ciclos records "}".  Needs step 4 done.
// Returns 0; 1 when the block is not opened or not closed, when the input
// ends inside it or when a token that no record takes stands in it; or
// kFrameStoreShort.
int ReadMovements(const ReaderContext& r);

}  // namespace viewer
