// The files a session writes besides the screen: the animation (--gif),
// the picture (--png) and the trajectory (--xyz).  All are opened at
// start-up, before the movement file is read, so that a destination that
// cannot be written is refused before any work is done; each appears
// complete when written whole, or not at all.
#pragma once

#include "common/atomic_output.h"

namespace viewer {

struct Viewer;

// Open from start-up; each is put in place once written whole.  Not to be
// moved once open: a stream over an output points at it.
struct SessionOutputs {
  common::AtomicOutput Animation;   // --gif
  common::AtomicOutput Picture;     // --png
  common::AtomicOutput Trajectory;  // --xyz
};

enum SessionOutputKind : int { kAnimationOutput, kPictureOutput, kTrajectoryOutput };

// Whether the command line asked for that output.
bool WantsOutput(const Viewer& v, SessionOutputKind kind);

// Opens every output asked for.  Returns 0, or 1 when one cannot be
// written, after a message (and the system's reason on standard error);
// then nothing is left open and nothing under the names has changed.
int OpenSessionOutputs(Viewer& v);

// Whether an open output goes to standard output (--png=/dev/stdout):
// then the program's messages go to standard error.
bool OutputOnStandardOutput(const Viewer& v);

// Puts an output in place when it was written, or gives it up when not.
// Returns 0 when it stands complete under its name, 1 after the same
// message as at start-up.
int FinishSessionOutput(Viewer& v, SessionOutputKind kind, bool written);

// Writes the trajectory of every stored frame, when asked for, and puts it
// in place.  Returns 0, or 1 after the message.
int WriteTrajectory(Viewer& v);

// Gives up every output not put in place yet, for a run that failed.
void DiscardSessionOutputs(Viewer& v);

}  // namespace viewer
