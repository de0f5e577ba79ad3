// How both command lines tell an option from a file name.
#pragma once

#include <cstring>

namespace common {

// '-' or '/' starts an option, except that a '/' followed by a path with
// another '/' in it is an absolute file name: no option holds a slash.
inline bool IsOption(const char* arg) {
  if (arg[0] == '-') return true;
  return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr;
}

}  // namespace common
