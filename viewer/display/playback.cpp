#include "viewer/display/playback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/integer_conversion.h"
#include "viewer/loading/frame_store.h"

namespace viewer {
namespace {

using PlotBody = void (*)(const PlaybackContext& p, std::int64_t frame, int body);

// The drawing-area pixel of a point of the picture plane, scaled by Escala
// around the centre: truncated toward zero, the low 16 bits as signed.
std::int16_t PixelX(const ViewSettings& s, double u) {
  return common::TruncToInt16(static_cast<double>(s.Escala) * u + s.CentroX);
}

std::int16_t PixelY(const ViewSettings& s, double w) {
  return common::TruncToInt16(s.CentroY - static_cast<double>(s.Escala) * w);
}

float Element(const PlaybackContext& p, std::int64_t frame, int body, int coordinate) {
  return FrameElement(p.Store, p.Environment, static_cast<std::int32_t>(frame), body, coordinate);
}

// Frames 0 to StoredFrames - 1 hold positions; a store that is somehow
// shorter than that is only read as far as it goes.
std::int64_t ReadableFrames(const PlaybackContext& p) {
  const std::int64_t perFrame = FrameElements(p.Environment);
  if (p.Store.Elements == nullptr || perFrame <= 0) return 0;
  return std::min<std::int64_t>(p.Store.StoredFrames, p.Store.ElementCount / perFrame);
}

// A one-dimensional system has no y: its bodies lie on the horizontal axis.
void PlotBody2D(const PlaybackContext& p, std::int64_t frame, int body) {
  float x = Element(p, frame, body, 0);
  float y = p.Environment.SpaceDimension >= 2 ? Element(p, frame, body, 1) : 0.0f;
  p.Screen.PutPixel(PixelX(p.Settings, x), PixelY(p.Settings, y));
}

void PlotBody3D(const PlaybackContext& p, std::int64_t frame, int body) {
  ProjectAndPlot(p, Element(p, frame, body, 0), Element(p, frame, body, 1), Element(p, frame, body, 2));
}

void DrawFrame(const PlaybackContext& p, std::int64_t frame, PlotBody plot) {
  for (int body = 0; body < p.Environment.NumBodys; ++body) plot(p, frame, body);
}

bool IsMarked(const PlaybackContext& p, std::int64_t frame) {
  return p.Settings.Marca != 0 && frame % p.Settings.Marca == 0;
}

// The frame loop shared by both playbacks.  The last stored frame is never
// drawn.  A negative step walks back from the last frame that is drawn.
screen::WaitEnd PlayFrames(const PlaybackContext& p, std::int16_t step, std::int32_t delay, PlotBody plot) {
  screen::Screen& sc = p.Screen;
  const int colour = sc.GetColor();
  const std::int64_t frames = ReadableFrames(p);
  const std::int64_t stride = step == 0 ? 1 : step;
  screen::WaitEnd ended = screen::kWaitEnded;
  for (std::int64_t f = stride > 0 ? 0 : frames - 2; f >= 0 && f + 1 < frames; f += stride) {
    sc.SetColor(colour);
    DrawFrame(p, f, plot);
    ended = Pause(sc, sc.Milliseconds() + delay, screen::kPlayedFrame);
    if (ended != screen::kWaitEnded) break;
    // The erase pass works the pixels out again from the store: nothing is
    // kept per frame.
    if (!IsMarked(p, f)) {
      sc.SetColor(0);
      DrawFrame(p, f, plot);
    }
  }
  sc.SetColor(colour);
  return ended;
}

// One axis, t from -half to half in steps of spacing, t held in single
// precision.  A walk that no longer moves t (the step is lost in the
// rounding of a large t) ends there instead of running for ever.
void WalkAxis(const PlaybackContext& p, int axis, float half, double spacing) {
  float t = -half;
  while (t < half) {
    ProjectAndPlot(p, axis == 0 ? t : 0.0f, axis == 1 ? t : 0.0f, axis == 2 ? t : 0.0f);
    float next = static_cast<float>(t + spacing);
    if (next == t) break;
    t = next;
  }
}

}  // namespace

void RecomputeNormalisers(const ViewSettings& s, Projection& eye) {
  if (s.OjoX == 0.0f || s.OjoY == 0.0f) {
    eye.Horizontal = 1.0f;
    eye.Vertical = 1.0f;
    return;
  }
  double a = static_cast<double>(s.OjoX) * s.OjoX + static_cast<double>(s.OjoY) * s.OjoY;
  double z2 = static_cast<double>(s.OjoZ) * s.OjoZ;
  eye.Vertical = static_cast<float>(1.0 / std::sqrt(a * a + z2 * a));
  eye.Horizontal = static_cast<float>(1.0 / std::sqrt(a));
}

void ProjectAndPlot(const PlaybackContext& p, float x, float y, float z) {
  const double ox = p.Settings.OjoX, oy = p.Settings.OjoY, oz = p.Settings.OjoZ;
  float u = x, w = y;
  if (ox != 0.0 && oy != 0.0) {
    double a = ox * ox + oy * oy;
    u = static_cast<float>((x * oy - y * ox) * p.Eye.Horizontal);
    w = static_cast<float>((x * ox * oz + y * oy * oz - a * z) * p.Eye.Vertical);
  }
  p.Screen.PutPixel(PixelX(p.Settings, u), PixelY(p.Settings, w));
}

screen::WaitEnd Pause(screen::Screen& sc, std::int64_t endTime, screen::FrameKind frameKind) {
  sc.RecordFrame(frameKind);
  return sc.WaitUntil(endTime);
}

screen::WaitEnd Play2D(const PlaybackContext& p, std::int16_t step, std::int32_t delay) {
  return PlayFrames(p, step, delay, PlotBody2D);
}

screen::WaitEnd Play3D(const PlaybackContext& p, std::int16_t step, std::int32_t delay) {
  return PlayFrames(p, step, delay, PlotBody3D);
}

void DrawAxes(const PlaybackContext& p, const DisplayProfile& profile) {
  if (p.Settings.Marca == 0) return;
  // A negative Marca spaces the dots by its size, so the walk still ends.
  const double spacing = 1.0 / std::abs(static_cast<int>(p.Settings.Marca));
  const float half = p.Settings.AxisHalfLength;
  p.Screen.SetColor(p.Settings.CurrentColour);
  for (int axis = 0; axis < 3; ++axis) WalkAxis(p, axis, half, spacing);
  p.Screen.SetColor(profile.FrameColour);
}

}  // namespace viewer
