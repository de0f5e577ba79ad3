// A fresh engine whose source is text in memory and whose console is
// captured, for unit tests of the reading and writing steps.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/source/source_scanner.h"
#include "tests/memory_streams.h"

namespace engine_test {

class EngineOnText {
 public:
  explicit EngineOnText(const std::string& source) : source_(source) {
    e = std::make_unique<engine::Engine>();
    e->Options.SourceName = "t.src";
    e->Files.Source.File = source_.Release();
    e->Console = console_.Stream();
    e->Scanner.Warnings = warnings_.Stream();
    engine::StartScanner(e->Scanner, e->Files.Source, e->Options.SourceName, e->Console);
  }
  ~EngineOnText() {
    if (e->Files.Source.File) std::fclose(e->Files.Source.File);
  }
  EngineOnText(const EngineOnText&) = delete;
  EngineOnText& operator=(const EngineOnText&) = delete;

  // Everything written to the console so far.
  std::string Console() { return console_.Text(); }

  // Every warning the scanner and the parser gave so far.
  std::string Warnings() { return warnings_.Text(); }

  std::unique_ptr<engine::Engine> e;

 private:
  testing_support::MemoryInput source_;
  testing_support::CapturedOutput console_;
  testing_support::CapturedOutput warnings_;
};

}  // namespace engine_test
