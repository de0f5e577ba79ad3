// The source parser: reads DefEntorno into the environment and DefSistema
// into the body table and the list pool, by recursive descent over the
// scanner's tokens.  An unmet expectation is reported and counted and
// reading goes on; a block with errors fails its step.
#pragma once

#include "engine/engine.h"
#include "engine/model.h"
#include "engine/source_scanner.h"

namespace engine {

// Run step 3: the DefEntorno block.  0 on success, 1 on failure.
int ReadEnvironment(Engine& e);

// One "key = number ;" entry of DefEntorno.
void AssignEnvironmentKey(SourceScanner& s, EngineEnvironment& env);

// Refuses the environment values the model has no room for: one message
// and one counted error per value.
void CheckEnvironmentRanges(SourceScanner& s, const EngineEnvironment& env);

// Run step 5: the DefSistema block, into a body table of NumBodys records.
int ReadSystem(Engine& e);

// One body into record i.
void ReadBody(SourceScanner& s, SystemModel& m, int i);

// Appends one braced list to the pool and returns the slot of its first entry.
int ReadList(SourceScanner& s, SystemModel& m);

}  // namespace engine
