// A fresh viewer for the loading tests: its console captured in memory and
// its movement file given as text, read through a buffer of a chosen size
// so that tokens can be made to straddle refills.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/viewer_state.h"

namespace loading_test {

class LoadingHarness {
 public:
  LoadingHarness() { v.Console = open_memstream(&out_, &outSize_); }
  ~LoadingHarness() {
    if (v.MovementFile.File) std::fclose(v.MovementFile.File);
    std::fclose(v.Console);
    std::free(out_);
  }
  LoadingHarness(const LoadingHarness&) = delete;
  LoadingHarness& operator=(const LoadingHarness&) = delete;

  // bufferBytes 0 keeps the reader's own buffer size.
  void SetMovementText(const std::string& text, std::size_t bufferBytes = 0) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    v.MovementFile = viewer::MovementInput{};
    v.MovementFile.File = f;
    if (bufferBytes > 0) v.MovementFile.Buffer.resize(bufferBytes + viewer::kMovementBufferPadding);
  }

  std::string Output() {
    std::fflush(v.Console);
    return std::string(out_, outSize_);
  }

  viewer::Viewer v;

 private:
  char* out_ = nullptr;
  std::size_t outSize_ = 0;
};

// The buffer sizes every reading test runs with: one byte, sizes that cut
// numbers and words apart, and the reader's own.
constexpr std::size_t kBufferSizes[] = {1, 2, 3, 7, 0};

}  // namespace loading_test
