// Step 6 of the viewer: the view settings, the graphics mode of the chosen
// adapter, the fixed screen layout, the console, and the screen given back.
#pragma once

#include "viewer/viewer_state.h"

namespace viewer {

// One profile per adapter, indexed by AdapterChoice - 1 (CGA, EGA, VGA).
constexpr DisplayProfile kDisplayProfiles[] = {
    // mode, prompt row, max x, max y, centre x, centre y, frame colour
    {6, 24, 639, 199, 300, 100, 1},
    {14, 24, 639, 199, 300, 100, 15},
    {18, 29, 639, 479, 300, 250, 15},
};

// The profile of an adapter choice, or nullptr for a choice we do not have.
const DisplayProfile* FindDisplayProfile(int adapterChoice);

// Gives every view setting its starting value for the profile v.Profile
// and recomputes the eye's normalisers.
void SetStartingViewSettings(Viewer& v);

// Draws the frames, the separators and the menu on a freshly set mode and
// leaves the drawing area as the clip region, with its origin at (3, 3).
void DrawLayout(Viewer& v);

// Sets up the screen, runs the console (the script opened before, then
// typed lines) until it ends (recording it when asked) and gives the
// start-up mode back, then puts the animation and the picture in place.
// Returns 0, or 1 when the mode cannot be set, the animation or the
// picture cannot be saved, or the script could not be read to its end.
int RunDisplay(Viewer& v);

}  // namespace viewer
