// Playback of the stored frames as dots, the eye's parallel projection and
// the dotted axes.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

namespace viewer {

// Recomputes both normalisers of v.Eye from the eye in v.Settings.
void RecomputeNormalisers(Viewer& v);

// The drawing-area pixel of a point of the picture plane, scaled by Escala
// around the centre: truncated toward zero, the low 16 bits as signed.
std::int16_t PixelX(const Viewer& v, double u);
std::int16_t PixelY(const Viewer& v, double w);

// Projects a point of space through the eye and sets its pixel in the
// drawing colour.
void ProjectAndPlot(Viewer& v, float x, float y, float z);

// Busy-waits on the screen's clock until it reaches endTime, keeping the
// window alive; the window is kept alive once even when no wait is due.
// Returns 0, or 1 when the window was closed.
int WaitUntil(Viewer& v, std::int64_t endTime);

// Plays the stored frames: 2D points drawn directly, 3D points through the
// projection.  Returns 0, or 1 when the window was closed during playback.
int Play2D(Viewer& v, std::int16_t step, std::int32_t delay);
int Play3D(Viewer& v, std::int16_t step, std::int32_t delay);

// Draws the three dotted axes from -AxisHalfLength to AxisHalfLength, one
// dot every 1 / Marca units, in the current colour.
void DrawAxes(Viewer& v);

}  // namespace viewer
