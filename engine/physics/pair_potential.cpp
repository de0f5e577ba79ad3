#include "engine/physics/pair_potential.h"

#include <algorithm>

#include "engine/model/exclusion_walk.h"
#include "engine/physics/laws.h"

namespace engine {

std::vector<int> ExcludedBodies(const SystemModel& m, int i) {
  // The walk waits for one entry at a time while the acting body runs up
  // from 0, so it passes an entry only when it lies above the one before
  // it (and within the bodies); at the first that does not, it stops.
  const int n = m.Environment.NumBodys;
  std::vector<int> bodies;
  ExclusionWalk w = StartExclusionWalk(m, i);
  for (int last = -1; w.Pending > last && w.Pending < n;) {
    if (w.Pending != i) bodies.push_back(w.Pending);
    last = w.Pending;
    PassActingBody(m, w, w.Pending);
  }
  return bodies;
}

ReverseWalk StartReverseWalk(const PairPotential& p, int i, int bodies) {
  ReverseWalk w{p.ExcludedByStart[i], p.ExcludedByStart[i + 1], bodies};
  if (w.At < w.End) w.Pending = p.ExcludedBy[w.At];
  return w;
}

namespace {

// The law a body names in a field, or Null for none (unknown codes act on
// nothing, as in the acceleration phase).
int LawOf(const BodyRecord& b, int f) {
  return FindLaw(b.FieldKind[f]) != nullptr ? int{b.FieldKind[f]} : int{kLawNull};
}

// Body j acts on body i in field f: j names a law there, i's list does not
// exclude j, and a spring of j's acts only when i's own list names j.
bool Acts(const SystemModel& m, int i, int j, int f, bool excluded) {
  const int law = LawOf(m.BodyTable[j], f);
  if (law == kLawNull || excluded) return false;
  float k = 0, rest = 0;
  return law != kLawElast || FindSpring(m, i, j, f, k, rest);
}

bool SpringsAgree(const SystemModel& m, int i, int j, int f) {
  float ki = 0, li = 0, kj = 0, lj = 0;
  return FindSpring(m, i, j, f, ki, li) && FindSpring(m, j, i, f, kj, lj) && ki == kj && li == lj;
}

// Pairs of bodies among n with at least one of them in a group of the
// given size.
std::int64_t PairsTouching(std::int64_t n, std::int64_t group) {
  return n * (n - 1) / 2 - (n - group) * (n - group - 1) / 2;
}

// The count for one field.  Where no body has an exclusion list and no
// body names Elast, a pair acts and is not reciprocal exactly when one
// body names a law and the two codes differ: counted from the codes.
// Otherwise every pair is looked at.
std::int64_t NonReciprocalIn(const SystemModel& m, const PairPotential& p, int f, bool lists) {
  const int n = m.Environment.NumBodys;
  std::vector<std::int64_t> byLaw(Laws().size(), 0);
  for (const BodyRecord& b : m.BodyTable) {
    const int law = LawOf(b, f);
    if (law != kLawNull) ++byLaw[law];
  }
  if (!lists && byLaw[kLawElast] == 0) {
    std::int64_t named = 0, same = 0;
    for (std::int64_t c : byLaw) {
      named += c;
      same += c * (c - 1) / 2;
    }
    return PairsTouching(n, named) - same;
  }
  std::int64_t count = 0;
  for (int i = 0; i < n; ++i) {
    const std::vector<int> excludes = ExcludedBodies(m, i);
    std::size_t next = 0;
    ReverseWalk by = StartReverseWalk(p, i, n);
    const int lawI = LawOf(m.BodyTable[i], f);
    for (int j = 0; j < n; ++j) {
      while (next < excludes.size() && excludes[next] < j) ++next;
      const bool iExcludesJ = next < excludes.size() && excludes[next] == j;
      const bool jExcludesI = j == by.Pending;
      PassExcluder(p, by, j, n);
      if (j <= i) continue;
      const int lawJ = LawOf(m.BodyTable[j], f);
      if (lawI == kLawNull && lawJ == kLawNull) continue;
      if (!Acts(m, i, j, f, iExcludesJ) && !Acts(m, j, i, f, jExcludesI)) continue;
      const bool reciprocal =
          lawI == lawJ && !iExcludesJ && !jExcludesI && (lawI != kLawElast || SpringsAgree(m, i, j, f));
      count += !reciprocal;
    }
  }
  return count;
}

}  // namespace

void PreparePairPotential(const SystemModel& m, PairPotential& p) {
  const int n = std::max<int>(0, m.Environment.NumBodys);
  std::vector<std::vector<int>> by(n);
  bool lists = false;
  for (int j = 0; j < n; ++j)
    for (int i : ExcludedBodies(m, j)) {
      by[i].push_back(j);
      lists = true;
    }
  p.ExcludedByStart.assign(1, 0);
  p.ExcludedBy.clear();
  for (const std::vector<int>& excluders : by) {
    p.ExcludedBy.insert(p.ExcludedBy.end(), excluders.begin(), excluders.end());
    p.ExcludedByStart.push_back(static_cast<int>(p.ExcludedBy.size()));
  }
  p.Share.assign(n, 0.0);
  p.NonReciprocal = 0;
  for (int f = 0; f < m.Environment.NumCampos; ++f) p.NonReciprocal += NonReciprocalIn(m, p, f, lists);
}

}  // namespace engine
