// The screen saved as a PNG image: native size, one pixel per framebuffer
// pixel, an indexed image in the mode's palette.
#pragma once

#include <string>

#include "common/atomic_output.h"
#include "viewer/screen/framebuffer.h"

namespace screen {

// Writes the picture of fb into out, an output opened already (so that a
// name that cannot be written is refused before the session).  0 on
// success; the output is then committed or discarded by the caller.
int WritePng(common::AtomicOutput& out, const Framebuffer& fb);

// Writes fb to path as an atomic output: links are written through, the
// permissions of a picture replaced are kept, a device or a stream is
// written in place, and the file appears only when complete.  Returns 0
// on success; 1 when there is no graphics mode (errno 0) or the file
// cannot be written (errno says why; no file of that name changed).
int WritePngFile(const std::string& path, const Framebuffer& fb);

}  // namespace screen
