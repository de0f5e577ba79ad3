/*
 * Derives both projection scale factors from the eye position.
 */
#include "viewer/playback.h"

#include <cmath>

namespace viewer {

void RecomputeNormalisers(Viewer& v) {
  const ViewSettings& s = v.Settings;
  if (s.OjoX == 0.0f || s.OjoY == 0.0f) {
    v.Eye.Horizontal = 1.0f;
    v.Eye.Vertical = 1.0f;
    return;
  }
  // For eye (3, 4, 12), a is 25 and z2 is 144: Vertical is 1/65, Horizontal 1/5.
  double a = static_cast<double>(s.OjoX) * s.OjoX + static_cast<double>(s.OjoY) * s.OjoY;
  double z2 = static_cast<double>(s.OjoZ) * s.OjoZ;
  v.Eye.Vertical = static_cast<float>(1.0 / std::sqrt(a * a + z2 * a));
  v.Eye.Horizontal = static_cast<float>(1.0 / std::sqrt(a));
}

}  // namespace viewer
