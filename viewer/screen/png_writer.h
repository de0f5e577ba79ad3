// The screen saved as a PNG image: native size, one pixel per framebuffer
// pixel, an indexed image in the mode's palette.
#pragma once

#include <string>

#include "viewer/screen/framebuffer.h"

namespace screen {

// Writes fb to path through a temporary file beside it, renamed into place
// only when complete; a device or a pipe is written in place.  Returns 0
// on success, 1 when there is no graphics mode or the file cannot be
// written (then no file of that name is created or changed).
int WritePngFile(const std::string& path, const Framebuffer& fb);

}  // namespace screen
