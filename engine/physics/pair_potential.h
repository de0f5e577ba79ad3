// The potential energy of the system, as the energy report needs it: the
// pairs whose bodies act on each other alike (reciprocal pairs, which
// have a potential), and each body's share of the sum, formed beside the
// forces on the cycles that write a frame.
//
// A pair is reciprocal in field f when both bodies name the same law
// there (not Null), neither one's exclusion list names the other, and,
// for springs, each one's list names the other with the same k and L.  A
// body's share is half the potentials of its reciprocal pairs (i, j) at
// r > 0: each pair counts from both its bodies, which spares the lanes
// telling the lower body of a pair from the upper.  The inverse-square
// laws' potentials, law * r * m(i), are summed without the mass, in
// ascending j and field by field, and the sum is multiplied by m(i) once;
// the others' (springs) are summed beside in the same order:
// share = (m(i) * Scaled + Direct) / 2.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/system_model.h"

namespace engine {

struct PairPotential {
  // For every body i, the bodies whose exclusion list names i, ascending:
  // ExcludedBy[ExcludedByStart[i] .. ExcludedByStart[i + 1]).
  std::vector<int> ExcludedByStart;
  std::vector<int> ExcludedBy;
  // Each body's share, from the last evaluation of the forces that asked
  // for it.
  std::vector<double> Share;
  // The (pair, field) combinations in which one body acts on the other
  // but the pair is not reciprocal: their work has no potential.
  std::int64_t NonReciprocal = 0;
};

// Works out what does not change during the run: who excludes whom, and
// the count of non-reciprocal combinations.
void PreparePairPotential(const SystemModel& m, PairPotential& p);

// The bodies of an exclusion list that the walk of the acceleration phase
// really passes over (ascending, without the owner itself).
std::vector<int> ExcludedBodies(const SystemModel& m, int i);

// The walk over the bodies that exclude body i, in step with the acting
// body j as it runs upward, as ExclusionWalk walks i's own list.
struct ReverseWalk {
  int At;       // the entry of ExcludedBy waited for
  int End;      // one past i's last entry
  int Pending;  // the body waited for; NumBodys once there is none
};

ReverseWalk StartReverseWalk(const PairPotential& p, int i, int bodies);

[[gnu::always_inline]] inline void PassExcluder(const PairPotential& p, ReverseWalk& w, int j, int bodies) {
  if (j != w.Pending) return;
  ++w.At;
  w.Pending = w.At < w.End ? p.ExcludedBy[w.At] : bodies;
}

}  // namespace engine
