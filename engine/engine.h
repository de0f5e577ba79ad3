// The engine's program-wide record: it only gathers the records of the
// modules, each defined beside the module that owns it, so that a test can
// build a fresh engine and run any step on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/held_console.h"
#include "engine/checkpoint.h"
#include "engine/command_line.h"
#include "engine/model/system_model.h"
#include "engine/physics/acceleration_kernel.h"
#include "engine/run_files.h"
#include "engine/source/source_scanner.h"

namespace engine {

struct Engine {
  EngineOptions Options;  // what the command line said
  RunFiles Files;         // the source and the movement file

  // Where the program's messages go: standard output in a real run.
  std::FILE* Console = stdout;
  common::HeldConsole Held;  // the messages, until the movement file's place is known

  SystemModel Model;
  SourceScanner Scanner;

  KernelState Kernel;  // the fast acceleration phase, and the threads asked for

  CheckpointState Checkpoints;  // --checkpoint and --resume
};

}  // namespace engine
