// The console fonts compiled into the viewer, so it needs no font file at
// run time.  The arrays are generated at build time from the fonts of the
// console-setup package (Uni2-VGA8 and Uni2-VGA16, public domain).
#pragma once

#include <cstddef>

namespace screen {

extern const unsigned char kFontVga8[];
extern const std::size_t kFontVga8Size;
extern const unsigned char kFontVga16[];
extern const std::size_t kFontVga16Size;

}  // namespace screen
