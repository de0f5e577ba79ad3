// The potential energy beside the forces, against its definition worked
// out here pair by pair: which pairs are reciprocal, their potentials,
// and the count of the pairs that act on each other without being.
#include "engine/physics/pair_potential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/model/exclusion_walk.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/laws.h"
#include "tests/engine/random_systems.h"

namespace engine {
namespace {

// Whether body j acts on nothing of body i because i's exclusion list
// skips it: the acceleration phase's own walk, run over every j.
std::vector<bool> SkippedBy(const SystemModel& m, int i) {
  std::vector<bool> skipped(m.Environment.NumBodys, false);
  ExclusionWalk w = StartExclusionWalk(m, i);
  for (int j = 0; j < m.Environment.NumBodys; ++j) {
    if (j == w.Pending && j != i) skipped[j] = true;
    PassActingBody(m, w, j);
  }
  return skipped;
}

int LawIn(const SystemModel& m, int b, int f) {
  const int code = m.BodyTable[b].FieldKind[f];
  return FindLaw(code) != nullptr ? code : int{kLawNull};
}

bool Names(const SystemModel& m, int i, int j, int f, float& k, float& rest) { return FindSpring(m, i, j, f, k, rest); }

bool ActsOn(const SystemModel& m, const std::vector<std::vector<bool>>& skipped, int i, int j, int f) {
  float k, rest;
  const int law = LawIn(m, j, f);
  return law != kLawNull && !skipped[i][j] && (law != kLawElast || Names(m, i, j, f, k, rest));
}

bool Reciprocal(const SystemModel& m, const std::vector<std::vector<bool>>& skipped, int i, int j, int f) {
  const int law = LawIn(m, i, f);
  if (law == kLawNull || law != LawIn(m, j, f) || skipped[i][j] || skipped[j][i]) return false;
  if (law != kLawElast) return true;
  float ki, li, kj, lj;
  return Names(m, i, j, f, ki, li) && Names(m, j, i, f, kj, lj) && ki == kj && li == lj;
}

// The potential of a reciprocal pair, as the energy report defines it.
double Potential(const SystemModel& m, int i, int j, int f, double r) {
  const BodyRecord& a = m.BodyTable[i];
  const BodyRecord& b = m.BodyTable[j];
  switch (LawIn(m, i, f)) {
    case kLawGrav: return kGravityConstant * a.FieldParam[0] * b.FieldParam[0] / r;
    case kLawCoulomb: return kCoulombConstant * a.FieldParam[f] * b.FieldParam[f] / r;
    case kLawUnitA: return -static_cast<double>(a.FieldParam[f]) * b.FieldParam[f] / r;
    case kLawUnitR: return static_cast<double>(a.FieldParam[f]) * b.FieldParam[f] / r;
    default: {
      float k, rest;
      Names(m, i, j, f, k, rest);
      return 0.5 * k * (r - rest) * (r - rest);
    }
  }
}

double Distance(const SystemModel& m, int i, int j) {
  const int dims = m.Environment.SpaceDimension;
  double sum = 0;
  for (int k = 0; k < dims; ++k) {
    const float d = static_cast<float>(static_cast<double>(m.BodyTable[i].PositionA[k]) - m.BodyTable[j].PositionA[k]);
    sum += static_cast<double>(d) * d;
  }
  return static_cast<float>(std::sqrt(sum));
}

TEST(PairPotential, SharesAndTheCountFollowTheDefinitionPairByPair) {
  int reciprocalSeen = 0, nonReciprocalSeen = 0;
  for (const SystemShape& s : kShapes) {
    Engine e = MakeSystem(s);
    const SystemModel& m = e.Model;
    const int n = m.Environment.NumBodys;
    std::vector<std::vector<bool>> skipped;
    for (int i = 0; i < n; ++i) skipped.push_back(SkippedBy(m, i));
    PairPotential p;
    PreparePairPotential(m, p);
    ComputeAccelerations(e.Model, 0, n, &p);
    std::int64_t nonReciprocal = 0;
    for (int i = 0; i < n; ++i) {
      // Each body takes half of the potential of each of its pairs.
      double share = 0, scale = 0;
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        const double r = Distance(m, i, j);
        for (int f = 0; f < m.Environment.NumCampos; ++f) {
          const bool acts = ActsOn(m, skipped, i, j, f) || ActsOn(m, skipped, j, i, f);
          const bool reciprocal = Reciprocal(m, skipped, i, j, f);
          if (j > i && acts && !reciprocal) ++nonReciprocal;
          if (reciprocal && r > 0) {
            share += Potential(m, i, j, f, r) / 2;
            scale += std::fabs(Potential(m, i, j, f, r));
          }
          reciprocalSeen += j > i && reciprocal;
        }
      }
      EXPECT_NEAR(p.Share[i], share, 1e-12 * std::max(1.0, scale)) << s.Name << ", body " << i;
    }
    EXPECT_EQ(p.NonReciprocal, nonReciprocal) << s.Name;
    nonReciprocalSeen += nonReciprocal > 0;
  }
  // The shapes reach both kinds of pair.
  EXPECT_GT(reciprocalSeen, 100);
  EXPECT_GT(nonReciprocalSeen, 2);
}

// Hand-made cases of the definition: two bodies, one field.
TEST(PairPotential, ReciprocityOfTwoBodies) {
  struct Case {
    const char* Name;
    std::int16_t Law0, Law1;
    std::vector<float> Excluded0, Springs0, Springs1;
    std::int64_t NonReciprocal;
    double Energy;  // of the pair at distance 2, masses 3 and 5, charges 7 and 11
  };
  const Case cases[] = {
      {"both Grav", kLawGrav, kLawGrav, {}, {}, {}, 0, kGravityConstant * 3 * 5 / 2},
      {"both UnitR", kLawUnitR, kLawUnitR, {}, {}, {}, 0, 3.0 * 5 / 2},
      {"UnitA against UnitR", kLawUnitA, kLawUnitR, {}, {}, {}, 1, 0},
      {"a law against Null", kLawCoulomb, kLawNull, {}, {}, {}, 1, 0},
      {"Null against Null", kLawNull, kLawNull, {}, {}, {}, 0, 0},
      {"one excludes the other", kLawGrav, kLawGrav, {1}, {}, {}, 1, 0},
      {"springs that agree", kLawElast, kLawElast, {}, {1, 4, 1.5}, {0, 4, 1.5}, 0, 0.5 * 4 * 0.5 * 0.5},
      {"springs of different k", kLawElast, kLawElast, {}, {1, 4, 1.5}, {0, 3, 1.5}, 1, 0},
      {"a spring on one side only", kLawElast, kLawElast, {}, {1, 4, 1.5}, {}, 1, 0},
      {"springs that name nobody act on nobody", kLawElast, kLawElast, {}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    e.Model.Environment.NumBodys = 2;
    e.Model.Environment.SpaceDimension = 1;
    e.Model.Environment.NumCampos = 1;
    e.Model.Pool.ListFill = 1;
    e.Model.BodyTable.assign(2, BodyRecord{});
    const std::int16_t laws[] = {c.Law0, c.Law1};
    const float params[] = {3, 5};
    const std::vector<float>* springs[] = {&c.Springs0, &c.Springs1};
    for (int b = 0; b < 2; ++b) {
      BodyRecord& body = e.Model.BodyTable[b];
      body.PositionA[0] = 2.0f * b;
      body.FieldKind[0] = laws[b];
      // A spring's list start is its field's parameter (here also the
      // mass, which a spring's potential does not involve).
      body.FieldParam[0] = laws[b] == kLawElast ? static_cast<float>(AddList(e, *springs[b])) : params[b];
    }
    if (!c.Excluded0.empty()) e.Model.BodyTable[0].ExclusionStart = static_cast<std::int16_t>(AddList(e, c.Excluded0));
    PairPotential p;
    PreparePairPotential(e.Model, p);
    ComputeAccelerations(e.Model, 0, 2, &p);
    EXPECT_EQ(p.NonReciprocal, c.NonReciprocal) << c.Name;
    EXPECT_DOUBLE_EQ(p.Share[0] + p.Share[1], c.Energy) << c.Name;
    EXPECT_DOUBLE_EQ(p.Share[0], p.Share[1]) << c.Name << ": each body takes half of the pair's";
  }
}

}  // namespace
}  // namespace engine
