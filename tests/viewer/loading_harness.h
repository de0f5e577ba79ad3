// The loading records for the loading tests: a movement file given as
// text, read through a buffer of a chosen size so that tokens can be made
// to straddle refills, and the console captured in memory.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tests/memory_streams.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_input.h"
#include "viewer/loading/movement_reader.h"
#include "viewer/loading/movement_scanner.h"
#include "viewer/loading/viewer_environment.h"

namespace loading_test {

class LoadingHarness {
 public:
  LoadingHarness() = default;
  ~LoadingHarness() {
    if (Input.File) std::fclose(Input.File);
  }
  LoadingHarness(const LoadingHarness&) = delete;
  LoadingHarness& operator=(const LoadingHarness&) = delete;

  // bufferBytes 0 keeps the reader's own buffer size.
  void SetMovementText(const std::string& text, std::size_t bufferBytes = 0) {
    if (Input.File) std::fclose(Input.File);
    movementText_ = std::make_unique<testing_support::MemoryInput>(text);
    Input = viewer::MovementInput{};
    Input.File = movementText_->Release();
    if (bufferBytes > 0) Input.Buffer.resize(bufferBytes + viewer::kMovementBufferPadding);
  }

  std::FILE* Console() const { return console_.Stream(); }
  std::string Output() { return console_.Text(); }

  // The reader on these records.
  viewer::ReaderContext Reader() { return {Input, Scanner, Environment, Store, Console(), TechMessages}; }

  viewer::MovementInput Input;
  viewer::MovementScannerState Scanner;
  viewer::ViewerEnvironment Environment;
  viewer::FrameStore Store;
  bool TechMessages = false;

 private:
  testing_support::CapturedOutput console_;
  std::unique_ptr<testing_support::MemoryInput> movementText_;  // the bytes the file reads
};

// The buffer sizes every reading test runs with: one byte, sizes that cut
// numbers and words apart, and the reader's own.
constexpr std::size_t kBufferSizes[] = {1, 2, 3, 7, 0};

}  // namespace loading_test
