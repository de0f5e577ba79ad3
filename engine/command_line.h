// The engine's command line: options, the source and destination names and
// the usage text.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct Engine;

// What the command line gives the run.  The long options' values go to the
// records of the modules that use them: the kernel's threads, the frame
// selection.
struct EngineOptions {
  std::int16_t TechMessages = 0;  // "/t" options given: non-zero writes the " TEC:" lines
  std::string SourceName;
  std::string DestinationName;
  bool DestinationDerived = false;  // no destination was named: it came from the source's name
};

// Run step 1.  0 when a source was named, 1 on /h before any name, on no
// name at all, or on an unknown or badly valued long option (named on
// standard error).
int ParseCommandLine(Engine& e, int argc, const char* const* argv);

}  // namespace engine
