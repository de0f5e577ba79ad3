// The display: each adapter's profile, the view settings, and the fixed
// screen layout with its drawing area.
#pragma once

#include <cstdint>

#include "viewer/screen/screen.h"

namespace viewer {

struct Projection;

// The display adapters the command line chooses from (/c, /e, /v).
enum AdapterCode : int { kNoAdapter = 0, kCga = 1, kEga = 2, kVga = 3 };

// What each adapter's screen is: its mode and the layout's geometry.
struct DisplayProfile {
  std::int16_t VideoMode;
  std::int16_t PromptRow;
  std::int16_t MaxX;
  std::int16_t MaxY;
  std::int16_t InitialCentreX;
  std::int16_t InitialCentreY;
  std::int16_t FrameColour;
};

// The settings the console changes and playback draws with; each run
// starts them afresh from the profile (SetStartingViewSettings).
struct ViewSettings {
  std::int16_t Escala = 10;
  std::int16_t CentroX = 0;
  std::int16_t CentroY = 0;
  std::int32_t Retardo = 0;
  std::int16_t Steep = 1;
  std::int16_t Marca = 0;
  std::int16_t LocateRow = 2;
  std::int16_t LocateColumn = 2;
  std::int16_t CurrentColour = 0;
  float OjoX = 10.0f;
  float OjoY = 10.0f;
  float OjoZ = 10.0f;
  float AxisHalfLength = 0.0f;
};

// A rectangle of physical pixels, its edges included.
struct ScreenArea {
  int Left, Top, Right, Bottom;
};

// Where playback and the console draw: inside the inner frame, left of the
// menu panel and above the prompt line.  The layout makes it the clip
// region, with its origin at (Left, Top).
constexpr ScreenArea DrawingArea(const DisplayProfile& profile) { return {3, 3, profile.MaxX - 91, profile.MaxY - 37}; }

// The profile of an adapter choice, or nullptr for a choice we do not have.
const DisplayProfile* FindDisplayProfile(int adapterChoice);

// Gives every view setting its starting value for the profile and
// recomputes the eye's normalisers.
void SetStartingViewSettings(ViewSettings& s, Projection& eye, const DisplayProfile& profile);

// Draws the frames, the separators and the menu on a freshly set mode and
// leaves the drawing area as the clip region.
void DrawLayout(screen::Screen& sc, const DisplayProfile& profile);

}  // namespace viewer
