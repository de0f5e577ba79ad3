#include "engine/physics/integration_step.h"

#include <algorithm>
#include <cmath>

#include "engine/model/exclusion_walk.h"
#include "engine/physics/laws.h"
#include "engine/physics/pair_potential.h"
#include "engine/physics/time_loop.h"

namespace engine {

void ComputeAccelerations(SystemModel& m, int first, int last, PairPotential* potential) {
  const int n = m.Environment.NumBodys;
  // Component 0 always, and never past component 2.
  const int dims = std::clamp<int>(m.Environment.SpaceDimension, 1, kMaxDimensions);
  const int fields = m.Environment.NumCampos;
  for (int i = first; i < last; ++i) {
    BodyRecord& bi = m.BodyTable[i];
    const float* pi = CurrentPosition(m, bi);
    // The body's Acceleration, summed here and stored when its turn is
    // over (nothing reads it meanwhile): threads whose bodies share a cache
    // line then store into it once a body, not once a pair.
    float acc[3] = {0.0f, 0.0f, 0.0f};
    double scaled = 0.0, direct = 0.0;  // the shares of the potential (pair_potential.h)
    ExclusionWalk walk = StartExclusionWalk(m, i);
    ReverseWalk excluder = potential != nullptr ? StartReverseWalk(*potential, i, n) : ReverseWalk{0, 0, n};
    for (int j = 0; j < n; ++j) {
      if (j != i && j != walk.Pending) {
        const BodyRecord& bj = m.BodyTable[j];
        const float* pj = CurrentPosition(m, bj);
        float d[3] = {static_cast<float>(static_cast<double>(pi[0]) - pj[0]),
                      dims > 1 ? static_cast<float>(static_cast<double>(pi[1]) - pj[1]) : 0.0f,
                      dims > 2 ? static_cast<float>(static_cast<double>(pi[2]) - pj[2]) : 0.0f};
        double sum = static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1];
        sum = sum + static_cast<double>(d[2]) * d[2];
        float r = static_cast<float>(std::sqrt(sum));
        if (r != 0.0f) {
          // A pair's potential counts from both its bodies, each taking
          // half; j must not exclude i either, and name the same law.
          const bool pairEnergy = potential != nullptr && j != excluder.Pending;
          for (int f = 0; f < fields; ++f) {
            const LawRow* law = FindLaw(bj.FieldKind[f]);
            if (law == nullptr) continue;  // Null: no interaction in this field
            const double exact = law->Law(m, i, j, f, r);
            const double g = static_cast<float>(exact);  // stored as a single
            for (int k = 0; k < dims; ++k) acc[k] = static_cast<float>(acc[k] + (g * d[k]) / r);
            if (pairEnergy && bi.FieldKind[f] == bj.FieldKind[f]) {
              if (law->Lanes == LaneForm::kLaneByLane)
                direct += law->Potential(m, i, j, f, r, exact);
              else
                scaled += exact * r;
            }
          }
        }
      }
      PassActingBody(m, walk, j);
      if (potential != nullptr) PassExcluder(*potential, excluder, j, n);
    }
    for (int k = 0; k < dims; ++k) bi.Acceleration[k] = acc[k];
    if (potential != nullptr) potential->Share[i] = (static_cast<double>(bi.FieldParam[0]) * scaled + direct) / 2;
  }
}

void IntegrationStep(SystemModel& m) {
  ComputeAccelerations(m, 0, m.Environment.NumBodys);
  MoveBodies(m);
}

}  // namespace engine
