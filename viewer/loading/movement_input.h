// The movement file as the reader sees it: bytes delivered through a large
// buffer (a 1 GB file must load in seconds), with one byte of push-back.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "common/real_text_in_place.h"

namespace viewer {

// Zeros kept after the bytes read: they end every scan of a number or a
// word, and let a number be converted where it stands in the buffer.
constexpr std::size_t kMovementBufferPadding = common::kRealTextPadding;

struct MovementInput {
  std::FILE* File = nullptr;          // opened "rb" by the run sequence
  std::vector<unsigned char> Buffer;  // the bytes read, then kMovementBufferPadding zeros
  std::size_t Position = 0;           // next byte of Buffer to deliver
  std::size_t Length = 0;             // bytes of Buffer filled
  int PushedBack = -1;                // a byte put back, or -1
  int Ended = 0;                      // the file has no more bytes
};

// The next byte (0 to 255), or -1 at the end of the file.
int ReadMovementByte(MovementInput& in);

// Puts one byte back to be read again; the end of the file (-1) needs none.
inline void PutBackMovementByte(MovementInput& in, int c) {
  if (c >= 0) in.PushedBack = c;
}

}  // namespace viewer
