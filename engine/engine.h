// The engine's program-wide record: it only gathers the records of the
// modules, each defined beside the module that owns it, so that a test can
// build a fresh engine and run any step on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/held_console.h"
#include "engine/acceleration_kernel.h"
#include "engine/frame_selection.h"
#include "engine/model.h"
#include "engine/program_texts.h"
#include "engine/run_files.h"
#include "engine/source_input.h"
#include "engine/source_scanner.h"

namespace engine {

struct Engine {
  // Run state.
  std::int16_t TechMessages = 0;
  std::string SourceName;
  std::string DestinationName;
  int DestinationDerived = 0;  // 1: no destination was named, it came from the source's name
  SourceInput SourceFile;
  DestinationOutput DestinationFile;

  // Where the program's messages go: standard output in a real run.
  std::FILE* Console = stdout;
  common::HeldConsole Held;  // the messages, until the movement file's place is known
  // The name that begins the program's lines on standard error.
  const char* ProgramName = kProgramName;

  SystemModel Model;
  SourceScanner Scanner;

  KernelState Kernel;     // the fast acceleration phase, and the threads asked for
  FrameSelection Frames;  // --every
};

}  // namespace engine
