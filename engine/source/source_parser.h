// The source parser: reads DefEntorno into the environment and DefSistema
// into the body table and the list pool, by recursive descent over the
// scanner's tokens.  An unmet expectation is reported and counted and
// reading goes on; a block with errors fails its step.
#pragma once

#include "engine/model/system_model.h"
#include "engine/source/source_scanner.h"

namespace engine {

// Run step 3: the DefEntorno block.  0 on success, 1 on failure.
int ReadEnvironment(SourceScanner& s, SourceInput& in, const std::string& sourceName, std::FILE* console,
                    EngineEnvironment& env);

// Run step 5: the DefSistema block, into a body table of NumBodys records.
int ReadSystem(SourceScanner& s, SystemModel& m);

}  // namespace engine
