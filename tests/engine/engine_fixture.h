// A fresh engine whose source is text in memory and whose console is
// captured, for unit tests of the reading and writing steps.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/model.h"

namespace engine_test {

class EngineOnText {
 public:
  explicit EngineOnText(const std::string& source) : source_(source) {
    e = std::make_unique<engine::Engine>();
    e->SourceName = "t.src";
    e->SourceFile.File = fmemopen(source_.data(), source_.size(), "rb");
    e->Console = open_memstream(&consoleText_, &consoleSize_);
  }
  ~EngineOnText() {
    if (e->SourceFile.File) std::fclose(e->SourceFile.File);
    std::fclose(e->Console);
    std::free(consoleText_);
  }
  EngineOnText(const EngineOnText&) = delete;
  EngineOnText& operator=(const EngineOnText&) = delete;

  // Everything written to the console so far.
  std::string Console() {
    std::fflush(e->Console);
    return std::string(consoleText_, consoleSize_);
  }

  std::unique_ptr<engine::Engine> e;

 private:
  std::string source_;
  char* consoleText_ = nullptr;
  std::size_t consoleSize_ = 0;
};

}  // namespace engine_test
