#include "engine/physics/integration_step.h"

#include <algorithm>
#include <cmath>

#include "engine/model/exclusion_walk.h"
#include "engine/physics/laws.h"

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

void MoveBodies(SystemModel& m) { MoveBodies(m, 0, m.Environment.NumBodys); }

void MoveBodies(SystemModel& m, int first, int last) {
  KickAndDrift(m, first, last);
  FlipBuffers(m);
}

void FlipBuffers(SystemModel& m) { m.CurrentBuffer = static_cast<std::int16_t>(1 - m.CurrentBuffer); }

void KickAndDrift(SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  const double dt = m.Environment.IncTemporal;
  const double kick = m.FirstStep == 1 ? dt / 2 : dt;
  for (int i = first; i < last; ++i) {
    BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    float* pn = NewPosition(m, b);
    float* vn = NewVelocity(m, b);
    for (int k = 0; k < dims; ++k) {
      vn[k] = static_cast<float>(v[k] + kick * b.Acceleration[k]);
      pn[k] = static_cast<float>(p[k] + dt * vn[k]);
    }
  }
}

void IntegrationStep(SystemModel& m) {
  ComputeAccelerations(m, 0, m.Environment.NumBodys);
  MoveBodies(m);
}

bool StateIsFinite(const SystemModel& m) { return StateIsFinite(m, 0, m.Environment.NumBodys); }

bool StateIsFinite(const SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  for (int i = first; i < last; ++i) {
    const BodyRecord& b = m.BodyTable[i];
    const float* p = CurrentPosition(m, b);
    const float* v = CurrentVelocity(m, b);
    for (int k = 0; k < dims; ++k)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k])) return false;
  }
  return true;
}

}  // namespace engine
