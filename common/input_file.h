// Opening a file to be read, as both programs open theirs.
#pragma once

#include <cstdio>
#include <string>

namespace common {

// Opens name for binary reading.  A folder opens for reading but holds no
// bytes to read: it is refused as EISDIR.  Returns the stream, or nullptr
// with the reason (an errno) in error.
std::FILE* OpenInputFile(const std::string& name, int& error);

}  // namespace common
