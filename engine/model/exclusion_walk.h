// The walk over a body's exclusion list while the acting bodies go by in
// ascending order, the one rule of exclusion that every form of the
// acceleration phase follows.  The walk waits for one entry at a time and
// moves on only past the acting body it was waiting for, so a list must
// ascend: an entry not above the one matched before it is never met, and
// neither is any after it.  A body that lists itself passes that entry
// where the acting body is itself.
#pragma once

#include "engine/model/system_model.h"

namespace engine {

struct ExclusionWalk {
  int Slot;     // the pool slot of the entry after the one waited for
  int Pending;  // the acting body that does not act on the walk's owner
};

// The pool entry at slot as a body index, with slot moved past it.
// Reading stops at the end of the pool; past it nothing is excluded.
int NextExclusion(const SystemModel& m, int& slot);

// Body i's walk, waiting for its list's first entry; with no list it waits
// for NumBodys, which no acting body is.
ExclusionWalk StartExclusionWalk(const SystemModel& m, int i);

// After acting body j: when j was the entry waited for, the next one is.
// Inlined into every caller: a copy built for one instruction set must
// never be the one the linker gives a caller built for another.
[[gnu::always_inline]] inline void PassActingBody(const SystemModel& m, ExclusionWalk& w, int j) {
  if (j == w.Pending) w.Pending = NextExclusion(m, w.Slot);
}

}  // namespace engine
