// The body table: one record per body, reserved once NumBodys is known.
#pragma once

#include <cstdio>

#include "engine/model/system_model.h"

namespace engine {

// The engine's memory message: the body table, or any step, that cannot
// have the memory it needs ends with it.
constexpr const char* kNoMemoryMessage = " ERROR - No puedo conseguir memoria\n";

// Run step 4: reports the memory estimate (with /t) and reserves NumBodys
// records.  No bodies reserve an empty table.  0 on success, 1 when the
// memory cannot be had.
int ReserveBodyTable(SystemModel& m, int techMessages, std::FILE* console);

// Run step 7: gives the table back; always succeeds.
int ReleaseBodyTable(SystemModel& m);

}  // namespace engine
