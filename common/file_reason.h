// Why a file could not be opened, created or written, in the system's
// words, as one line on standard error beside the program's own message:
// "talmorex: nodir/x.fms: No such file or directory".
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace common {

inline void ShowFileReason(const char* program, const std::string& name, const char* reason) {
  std::fprintf(stderr, "%s: %s: %s\n", program, name.c_str(), reason);
  std::fflush(stderr);
}

inline void ShowFileReason(const char* program, const std::string& name, int error) {
  ShowFileReason(program, name, std::strerror(error));
}

}  // namespace common
