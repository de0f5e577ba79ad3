/*
 * Sizes the body table from NumBodys and later frees it, turning a failed allocation into a
 * message and a return code.
 */
#include "engine/model/body_table.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace engine {

int ReserveBodyTable(SystemModel& m, int techMessages, std::FILE* console) {
  const int n = m.Environment.NumBodys;
  const float kilobytes = static_cast<float>(n * static_cast<double>(sizeof(BodyRecord)) / 1024);
  if (techMessages) std::fprintf(console, " TEC: Memoria requerida %.1f Kb\n", kilobytes);
  // The size is formed in 64 bits, and a negative count is no request.
  const std::int64_t bytes = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(BodyRecord));
  if (n < 0 || bytes < 0) {
    std::fputs(kNoMemoryMessage, console);
    return 1;
  }
  try {
    // Every field of a new record starts at zero, so ExclusionStart means no list until it is set.
    m.BodyTable.assign(static_cast<std::size_t>(n), BodyRecord{});
  } catch (const std::bad_alloc&) {
    std::fputs(kNoMemoryMessage, console);
    return 1;
  }
  return 0;
}

int ReleaseBodyTable(SystemModel& m) {
  // Swapping with an empty vector releases the storage, which clear would keep.
  std::vector<BodyRecord>().swap(m.BodyTable);
  return 0;
}

}  // namespace engine
