// The engine's reading steps (DefEntorno, the body table, DefSistema) on
// an engine record, as the run sequence calls them, for the tests, the
// benchmarks and the fuzzer that read a source without running the rest.
#pragma once

#include "engine/engine.h"
#include "engine/model/body_table.h"
#include "engine/source/source_parser.h"

namespace engine_test {

inline int ReadEnvironmentOf(engine::Engine& e) {
  return engine::ReadEnvironment(e.Scanner, e.Files.Source, e.Options.SourceName, e.Console, e.Model.Environment);
}

inline int ReserveBodyTableOf(engine::Engine& e) {
  return engine::ReserveBodyTable(e.Model, e.Options.TechMessages, e.Console);
}

inline int ReadSystemOf(engine::Engine& e) { return engine::ReadSystem(e.Scanner, e.Model); }

// The three in order: 0, or the exit code of the first that fails.
inline int ReadSourceOf(engine::Engine& e) {
  if (ReadEnvironmentOf(e)) return 3;
  if (ReserveBodyTableOf(e)) return 4;
  if (ReadSystemOf(e)) return 5;
  return 0;
}

}  // namespace engine_test
