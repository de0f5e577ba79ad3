#include "engine/physics/integration_step.h"

#include <algorithm>
#include <cmath>

#include "engine/model/exclusion_walk.h"
#include "engine/physics/laws.h"
#include "engine/physics/time_loop.h"

namespace engine {

void ComputeAccelerations(SystemModel& m, int first, int last) {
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
    ExclusionWalk walk = StartExclusionWalk(m, i);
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
          for (int f = 0; f < fields; ++f) {
            const LawRow* law = FindLaw(bj.FieldKind[f]);
            if (law == nullptr) continue;                                  // Null: no interaction in this field
            const double g = static_cast<float>(law->Law(m, i, j, f, r));  // stored as a single
            for (int k = 0; k < dims; ++k) acc[k] = static_cast<float>(acc[k] + (g * d[k]) / r);
          }
        }
      }
      PassActingBody(m, walk, j);
    }
    for (int k = 0; k < dims; ++k) bi.Acceleration[k] = acc[k];
  }
}

void IntegrationStep(SystemModel& m) {
  ComputeAccelerations(m, 0, m.Environment.NumBodys);
  MoveBodies(m);
}

}  // namespace engine
