// Playback of the stored frames as dots, the eye's parallel projection and
// the dotted axes.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

namespace viewer {

// Recomputes both normalisers of v.Eye from the eye in v.Settings.
void RecomputeNormalisers(Viewer& v);

}  // namespace viewer
