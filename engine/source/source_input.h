// The source file as the scanner reads it: one byte at a time, with one
// byte of push-back.  The stream is a stdio stream opened "rb", so reading
// is buffered by the C library.
#pragma once

#include <cstdio>

namespace engine {

struct SourceInput {
  std::FILE* File = nullptr;
  int PushedBack = -1;  // a byte put back, or -1 for none
};

// The next byte (0 to 255), or -1 at the end of the file.
inline int ReadSourceByte(SourceInput& in) {
  if (in.PushedBack >= 0) {
    int c = in.PushedBack;
    in.PushedBack = -1;
    return c;
  }
  if (in.File == nullptr) return -1;
  int c = std::getc(in.File);
  return c == EOF ? -1 : c;
}

// Puts one byte back to be read again; the end of the file (-1) needs none.
inline void PutBackSourceByte(SourceInput& in, int c) {
  if (c >= 0) in.PushedBack = c;
}

}  // namespace engine
