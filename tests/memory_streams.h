// Streams over memory for the unit tests of both programs: what a step
// writes (its console, a file's text) kept to be read back, and bytes in
// memory read as a file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

// A stream whose bytes are kept in memory.
class CapturedOutput {
 public:
  CapturedOutput() : stream_(open_memstream(&text_, &size_)) {}
  ~CapturedOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* Stream() const { return stream_; }

  // Everything written so far.
  std::string Text() {
    std::fflush(stream_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// A stream that reads the given bytes and then ends; no bytes at all read
// as an empty file.
class MemoryInput {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {
    stream_ = bytes_.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes_.data(), bytes_.size(), "rb");
  }
  ~MemoryInput() {
    if (stream_ != nullptr) std::fclose(stream_);
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  std::FILE* Stream() const { return stream_; }

  // The stream becomes the caller's, to close.
  std::FILE* Release() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return stream;
  }

 private:
  std::string bytes_;
  std::FILE* stream_;
};

}  // namespace testing_support
