// The screen saved as a PNG image: native size, one pixel per framebuffer
// pixel, an indexed image in the mode's palette.
#pragma once

#include "common/atomic_output.h"
#include "viewer/screen/framebuffer.h"

namespace screen {

// Writes the picture of fb into out, an output opened already (so that a
// name that cannot be written is refused before the session); false when
// it cannot.  The output is then committed or discarded by the caller.
bool WritePng(common::AtomicOutput& out, const Framebuffer& fb);

}  // namespace screen
