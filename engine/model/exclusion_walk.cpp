/*
 * Reads exclusion lists from the shared pool one entry at a time.
 */
#include "engine/model/exclusion_walk.h"

#include "common/integer_conversion.h"

namespace engine {

int NextExclusion(const SystemModel& m, int& slot) {
  // NumBodys matches no acting body, so the walk waits on it to the end.
  if (slot < 1 || slot >= kListPoolSlots) return m.Environment.NumBodys;
  int p = common::TruncToInt16(m.Pool.Slot[slot]);
  ++slot;
  return p;
}

ExclusionWalk StartExclusionWalk(const SystemModel& m, int i) {
  ExclusionWalk w{m.BodyTable[i].ExclusionStart, m.Environment.NumBodys};
  if (w.Slot != 0) w.Pending = NextExclusion(m, w.Slot);
  return w;
}

}  // namespace engine
