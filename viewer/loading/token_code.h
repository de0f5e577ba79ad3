// The code each of the viewer's two scanners (the movement file's and the
// console line's) gives a token: the character itself for punctuation, -1
// for the end of the input, 0 for anything not recognised, and the
// scanner's own codes for its keywords and numbers.
#pragma once

#include <cstdint>

namespace viewer {

using TokenCode = std::int16_t;

}  // namespace viewer
