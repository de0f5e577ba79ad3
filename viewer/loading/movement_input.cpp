#include "viewer/loading/movement_input.h"

#include <cstring>

namespace viewer {

namespace {
// Large reads keep the cost of the system calls negligible next to the
// scanning.
constexpr std::size_t kMovementBufferBytes = std::size_t{1} << 20;
}  // namespace

int ReadMovementByte(MovementInput& in) {
  if (in.PushedBack >= 0) {
    int c = in.PushedBack;
    in.PushedBack = -1;
    return c;
  }
  if (in.Position < in.Length) return in.Buffer[in.Position++];
  if (in.Ended || in.File == nullptr) return -1;
  if (in.Buffer.size() <= kMovementBufferPadding) in.Buffer.resize(kMovementBufferBytes + kMovementBufferPadding);
  in.Position = 0;
  in.Length = std::fread(in.Buffer.data(), 1, in.Buffer.size() - kMovementBufferPadding, in.File);
  std::memset(in.Buffer.data() + in.Length, 0, kMovementBufferPadding);
  if (in.Length == 0) {
    in.Ended = 1;
    return -1;
  }
  return in.Buffer[in.Position++];
}

}  // namespace viewer
