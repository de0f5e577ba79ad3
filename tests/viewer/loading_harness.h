// A fresh viewer for the loading tests: its console captured in memory and
// its movement file given as text, read through a buffer of a chosen size
// so that tokens can be made to straddle refills.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tests/memory_streams.h"
#include "viewer/viewer.h"

namespace loading_test {

class LoadingHarness {
 public:
  LoadingHarness() { v.Console = console_.Stream(); }
  ~LoadingHarness() {
    if (v.MovementFile.File) std::fclose(v.MovementFile.File);
  }
  LoadingHarness(const LoadingHarness&) = delete;
  LoadingHarness& operator=(const LoadingHarness&) = delete;

  // bufferBytes 0 keeps the reader's own buffer size.
  void SetMovementText(const std::string& text, std::size_t bufferBytes = 0) {
    if (v.MovementFile.File) std::fclose(v.MovementFile.File);
    movementText_ = std::make_unique<testing_support::MemoryInput>(text);
    v.MovementFile = viewer::MovementInput{};
    v.MovementFile.File = movementText_->Release();
    if (bufferBytes > 0) v.MovementFile.Buffer.resize(bufferBytes + viewer::kMovementBufferPadding);
  }

  std::string Output() { return console_.Text(); }

  viewer::Viewer v;

 private:
  testing_support::CapturedOutput console_;
  std::unique_ptr<testing_support::MemoryInput> movementText_;  // the bytes the file reads
};

// The buffer sizes every reading test runs with: one byte, sizes that cut
// numbers and words apart, and the reader's own.
constexpr std::size_t kBufferSizes[] = {1, 2, 3, 7, 0};

}  // namespace loading_test
