// The viewer's loading on any bytes as a movement file: the environment
// block, the frame store and the movement block, as steps 3 to 5 run them.
// Each input is read twice, once through a buffer that holds it whole (as
// the reader's own large buffer holds any small file) and once through a
// buffer of a few bytes, so that every token also straddles a refill; both readings must leave the same environment, the same frames
// and the same messages.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "viewer/frame_store.h"
#include "viewer/movement_reader.h"
#include "viewer/viewer_state.h"

namespace {

// A store this large is refused by the harness before it is reserved: the
// reader's cost is in the records the file holds, not in the room.
constexpr std::int64_t kMaxElements = std::int64_t{1} << 16;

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

int StoreTooLarge(const viewer::ViewerEnvironment& env) {
  const std::int64_t frames = std::int64_t{env.Ciclos / env.Steep} + 1;
  const std::int64_t count = frames * env.NumBodys * env.SpaceDimension;
  return count > kMaxElements || count < -kMaxElements;
}

int Load(viewer::Viewer& v) {
  if (viewer::ReadMovementEnvironment(v)) return 3;
  if (StoreTooLarge(v.Environment)) return 4;
  if (viewer::ReserveFrameStore(v)) return 4;
  if (v.Store.ElementCount > kMaxElements) std::abort();
  if (viewer::ReadMovements(v)) return 5;
  return 0;
}

Reading Read(std::vector<std::uint8_t>& bytes, std::size_t size, std::size_t bufferBytes) {
  Reading r;
  MessageSink sink;
  auto v = std::make_unique<viewer::Viewer>();
  v->Console = sink.File;
  v->Options.TechMessages = 1;
  v->MovementFile.File = size ? fmemopen(bytes.data(), size, "rb") : nullptr;
  v->MovementFile.Buffer.resize(bufferBytes + viewer::kMovementBufferPadding);
  r.FailedStep = Load(*v);
  // Never more frames stored than there is room for.  (A negative Ciclos
  // with a negative NumBodys or SpaceDimension gives a positive element
  // count and a negative room, in which nothing is ever stored.)
  if (v->Store.StoredFrames > std::max(v->Store.ReservedFrames, 0)) std::abort();
  r.Environment = v->Environment;
  r.StoredFrames = v->Store.StoredFrames;
  if (v->Store.Elements) r.Elements.assign(v->Store.Elements.get(), v->Store.Elements.get() + v->Store.ElementCount);
  if (v->MovementFile.File) std::fclose(v->MovementFile.File);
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
