// One line of a stream in bounded memory: a line of any length, even one
// that never ends, costs no more than the bytes the caller keeps of it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace common {

// Reads up to and including the next line feed (or to the end of the
// stream) and leaves in line the first keep bytes of the line, without
// the line feed; a carriage return that ends a line kept whole is dropped
// as well.  The rest of a longer line is read and let go.  Returns false
// when the stream had no more bytes (a last line without a line feed
// counts as a line).
bool ReadKeptLine(std::FILE* in, std::string& line, std::size_t keep);

}  // namespace common
