// The viewer's loading on any bytes as a movement file: the environment
// block, the frame store and the movement block, as steps 3 to 5 run them.
// Each input is read twice, once through a buffer that holds it whole (as
// the reader's own large buffer holds any small file) and once through a
// buffer of a few bytes, so that every token also straddles a refill; both
// readings must leave the same environment, the same frames and the same
// messages.  Headers may claim any number of records of any size: the
// store must follow what the input holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_input.h"
#include "viewer/loading/movement_reader.h"
#include "viewer/loading/movement_scanner.h"

namespace {

// The store grows with the records the file holds, whatever its header
// claims: at most this many reals per byte of input, as records read out
// of short or broken text can hold, doubled by the growth, plus two frames
// and the least room.
constexpr std::int64_t kElementsPerInputByte = 16;

struct Reading {
  int FailedStep = 0;  // 3, 4 or 5, or 0 when all three succeeded
  viewer::ViewerEnvironment Environment;
  std::int32_t StoredFrames = 0;
  std::vector<float> Elements;
  std::string Messages;
};

// What the reader wrote to its console, collected in memory.
struct MessageSink {
  char* Text = nullptr;
  std::size_t Length = 0;
  std::FILE* File = open_memstream(&Text, &Length);
  ~MessageSink() { std::free(Text); }
  std::string Take() {
    std::fclose(File);
    File = nullptr;
    return std::string(Text, Length);
  }
};

// The records steps 3 to 5 work on.
struct Loading {
  viewer::MovementInput Input;
  viewer::MovementScannerState Scanner;
  viewer::ViewerEnvironment Environment;
  viewer::FrameStore Store;
};

int Load(Loading& l, std::FILE* console, std::size_t size) {
  const viewer::ReaderContext reader{l.Input, l.Scanner, l.Environment, l.Store, console, true};
  if (viewer::ReadMovementEnvironment(reader)) return 3;
  if (viewer::ReserveFrameStore(l.Store, l.Environment, true, console)) return 4;
  const int failed = viewer::ReadMovements(reader);
  const std::int64_t bound =
      kElementsPerInputByte * static_cast<std::int64_t>(size) + 2 * viewer::FrameElements(l.Environment) + 4096;
  if (l.Store.ElementCount > bound) std::abort();
  if (failed) return 5;
  return 0;
}

Reading Read(std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t bufferBytes) {
  Reading r;
  MessageSink sink;
  auto l = std::make_unique<Loading>();
  l->Input.File = size ? fmemopen(bytes.data(), size, "rb") : nullptr;
  l->Input.Buffer.resize(bufferBytes + viewer::kMovementBufferPadding);
  r.FailedStep = Load(*l, sink.File, size);
  // Never more frames stored than the header asks room for.
  if (l->Store.StoredFrames > std::max<std::int64_t>(l->Store.ReservedFrames, 0)) std::abort();
  r.Environment = l->Environment;
  r.StoredFrames = l->Store.StoredFrames;
  // The stored frames; the room after them holds nothing yet.
  const std::int64_t filled = l->Store.StoredFrames * viewer::FrameElements(l->Environment);
  if (filled > l->Store.ElementCount) std::abort();
  if (filled > 0) r.Elements.assign(l->Store.Elements.get(), l->Store.Elements.get() + filled);
  if (l->Input.File) std::fclose(l->Input.File);
  r.Messages = sink.Take();
  return r;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

bool Same(const Reading& a, const Reading& b) {
  const viewer::ViewerEnvironment& x = a.Environment;
  const viewer::ViewerEnvironment& y = b.Environment;
  return a.FailedStep == b.FailedStep && x.Ciclos == y.Ciclos &&
         std::memcmp(&x.IncTemporal, &y.IncTemporal, sizeof x.IncTemporal) == 0 &&
         x.SpaceDimension == y.SpaceDimension && x.NumBodys == y.NumBodys && x.Steep == y.Steep &&
         a.StoredFrames == b.StoredFrames && SameBits(a.Elements, b.Elements) && a.Messages == b.Messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // fmemopen wants a buffer even for an empty input
  const Reading large = Read(bytes, size, size + 1);
  const Reading small = Read(bytes, size, 1 + size % 7);
  if (!Same(large, small)) std::abort();
  return 0;
}
