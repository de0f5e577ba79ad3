/*
 * Advances the bodies by one leapfrog cycle over two sets of position and velocity buffers.
 * Accelerations are summed from the current positions, kick and drift write the other buffers, and
 * the flip makes those current. A range needs its accelerations before it is moved, and every
 * range must be moved before the flip. FirstStep is only read here, so the caller clears it after
 * the first cycle.
 */
#include "engine/integration_step.h"

#include <cmath>

#include "engine/exclusion_walk.h"
#include "engine/laws.h"

namespace engine {

void ComputeAccelerations(SystemModel& m, int first, int last) {
  const int n = m.Environment.NumBodys;
  const int dims = m.Environment.SpaceDimension;
  const int fields = m.Environment.NumCampos;
  for (int i = first; i < last; ++i) {
    BodyRecord& bi = m.BodyTable[i];
    const float* pi = CurrentPosition(m, bi);
    float* acc = bi.Acceleration;
    acc[0] = 0.0f;
    if (dims > 1) acc[1] = 0.0f;
    if (dims > 2) acc[2] = 0.0f;

    ExclusionWalk walk = StartExclusionWalk(m, i);
    for (int j = 0; j < n; ++j) {
      if (j != i && j != walk.Pending) {
        const BodyRecord& bj = m.BodyTable[j];
        const float* pj = CurrentPosition(m, bj);
        float d0 = static_cast<float>(static_cast<double>(pi[0]) - pj[0]);
        float d1 = dims > 1 ? static_cast<float>(static_cast<double>(pi[1]) - pj[1]) : 0.0f;
        float d2 = dims > 2 ? static_cast<float>(static_cast<double>(pi[2]) - pj[2]) : 0.0f;
        double sum = static_cast<double>(d0) * d0 + static_cast<double>(d1) * d1;
        sum = sum + static_cast<double>(d2) * d2;
        float r = static_cast<float>(std::sqrt(sum));
        // Two bodies at the same point give no direction and would divide by zero, so the pair
        // adds nothing.
        if (r != 0.0f) {
          for (int f = 0; f < fields; ++f) {
            int c = bj.FieldKind[f];
            if (c < 0 || c >= kLawCount) continue;  // Null: no interaction in this field
            float g = static_cast<float>(LawTable[c](m, i, j, f, r));
            // The difference points from j to i, so a negative g attracts: at positions 3 and 1, g
            // = -4 gives -4 * 2 / 2 = -4, toward j.
            acc[0] = static_cast<float>(acc[0] + (static_cast<double>(g) * d0) / r);
            if (dims > 1) acc[1] = static_cast<float>(acc[1] + (static_cast<double>(g) * d1) / r);
            if (dims > 2) acc[2] = static_cast<float>(acc[2] + (static_cast<double>(g) * d2) / r);
          }
        }
      }
      // Runs for skipped bodies too: the excluded j is the one that moves the walk to its next
      // entry.
      PassActingBody(m, walk, j);
    }
  }
}

void MoveBodies(SystemModel& m) { MoveBodies(m, 0, m.Environment.NumBodys); }

// Flips once per call, so bodies split into ranges need KickAndDrift for each range and a single
// FlipBuffers.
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
      // The drift uses the velocity just kicked: with v = 1, acceleration 2 and dt = 0.5, the
      // first step gives 1.5 and moves the body 0.75.
      pn[k] = static_cast<float>(p[k] + dt * vn[k]);
    }
  }
}

void IntegrationStep(SystemModel& m) {
  ComputeAccelerations(m, 0, m.Environment.NumBodys);
  MoveBodies(m);
}

int StateIsFinite(const SystemModel& m) { return StateIsFinite(m, 0, m.Environment.NumBodys); }

int StateIsFinite(const SystemModel& m, int first, int last) {
  const int dims = m.Environment.SpaceDimension;
  for (int i = first; i < last; ++i) {
    const BodyRecord& b = m.BodyTable[i];
    const float* p = m.CurrentBuffer ? b.PositionA : b.PositionB;
    const float* v = m.CurrentBuffer ? b.VelocityA : b.VelocityB;
    for (int k = 0; k < dims; ++k)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k])) return 0;
  }
  // An empty range counts as finite.
  return 1;
}

}  // namespace engine
