// Playback of the stored frames as dots, the eye's parallel projection and
// the dotted axes.
#pragma once

#include <cstdint>

#include "viewer/display/display.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/viewer_environment.h"
#include "viewer/screen/screen.h"

namespace viewer {

// The eye's parallel projection: the eye itself is in the view settings
// (OjoX, OjoY, OjoZ); these are the normalisers worked out from it.
struct Projection {
  float Horizontal = 1.0f;
  float Vertical = 1.0f;
};

// Recomputes both normalisers of eye from the eye in s.
void RecomputeNormalisers(const ViewSettings& s, Projection& eye);

// What playback draws with: the stored frames, the view and the screen.
struct PlaybackContext {
  const FrameStore& Store;
  const ViewerEnvironment& Environment;
  const ViewSettings& Settings;
  const Projection& Eye;
  screen::Screen& Screen;
};

// Projects a point of space through the eye and sets its pixel in the
// drawing colour.
void ProjectAndPlot(const PlaybackContext& p, float x, float y, float z);

// Holds the picture as it stands until the screen's clock reaches endTime:
// the picture becomes a frame of the recording of the given kind, then the
// screen waits (a window looks at its events even when no wait is due).
// Returns how the wait ended.
screen::WaitEnd Pause(screen::Screen& sc, std::int64_t endTime, screen::FrameKind frameKind);

// Plays the stored frames: 2D points drawn directly, 3D points through the
// projection.  Returns screen::kWaitEnded when every frame was played, or
// how a pause was cut short (kWaitCut, kWindowClosed); the frame then on
// the screen stays.
screen::WaitEnd Play2D(const PlaybackContext& p, std::int16_t step, std::int32_t delay);
screen::WaitEnd Play3D(const PlaybackContext& p, std::int16_t step, std::int32_t delay);

// Draws the three dotted axes from -AxisHalfLength to AxisHalfLength, one
// dot every 1 / Marca units, in the current colour; then gives the drawing
// colour back as the profile's frame colour.
void DrawAxes(const PlaybackContext& p, const DisplayProfile& profile);

}  // namespace viewer
