// Step 6 of the viewer on the screen it is given: the graphics mode of the
// chosen adapter and its layout, the console, and the screen given back.
#pragma once

namespace viewer {

struct Viewer;

// Sets up the screen, runs the console (the script opened before, then
// typed lines) until it ends (recording it when asked) and gives the
// start-up mode back, then finishes the screen's exports (the animation
// and the picture).
// Returns 0, or 1 when the mode cannot be set, the animation or the
// picture cannot be saved, or the script could not be read to its end.
int RunDisplay(Viewer& v);

}  // namespace viewer
