// The display set-up and the option console on any bytes as the lines of
// a headless run.  The first byte chooses the adapter, the dimension of a
// small frame store whose positions include the extremes a movement file
// can carry (huge, tiny, infinite, not a number), and whether the lines
// are typed on standard input or come from a --script file; the rest of
// the input is those lines (the first few dozen of them).
//
// The screen is the headless back end, whose waits of any length end at
// once on its virtual clock, with one change that keeps one input within
// milliseconds: it stops an input once it has drawn a fixed number of dots
// (Ejes over a long axis with a fine Marca asks for hundreds of millions).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "viewer/display_step.h"
#include "viewer/loading/frame_store.h"
#include "viewer/screen/headless_screen.h"
#include "viewer/viewer.h"

namespace {

constexpr long kDotBudget = 250000;
// Every prompt redraws a line of text cells, so the lines of one input are
// capped too.
constexpr int kMaxLines = 48;

struct DotBudgetSpent {};

class FuzzScreen : public screen::HeadlessScreen {
 public:
  explicit FuzzScreen(std::FILE* input) : HeadlessScreen(input) {}
  void PutPixel(int x, int y) override {
    if (++dots_ > kDotBudget) throw DotBudgetSpent{};
    HeadlessScreen::PutPixel(x, y);
  }

 private:
  long dots_ = 0;
};

// The script file of this process, written afresh for every input and
// removed when the process ends.
struct ScriptFile {
  std::string Path;
  ScriptFile() {
    char name[] = "/tmp/console_fuzzer_script_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    Path = name;
  }
  ~ScriptFile() { unlink(Path.c_str()); }
};

const std::string& ScriptPath() {
  static const ScriptFile script;
  return script.Path;
}

std::FILE* Discard() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

// Six records of three bodies, every coordinate drawn from the values
// below in turn.
int FillStore(viewer::Viewer& v, int dimension) {
  static const float kValues[] = {0.0f,
                                  1.5f,
                                  -3.0f,
                                  1e30f,
                                  -1e-30f,
                                  32767.0f,
                                  -40000.0f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN(),
                                  7.25f};
  v.Environment.Ciclos = 6;
  v.Environment.NumBodys = 3;
  v.Environment.SpaceDimension = static_cast<std::int16_t>(dimension);
  v.Environment.Steep = 1;
  if (viewer::ReserveFrameStore(v.Store, v.Environment, false, v.Console) ||
      viewer::MakeRoomForFrames(v.Store, v.Environment, v.Store.ReservedFrames, v.Console))
    return 1;
  for (std::int64_t k = 0; k < v.Store.ElementCount; ++k)
    v.Store.Elements[k] = kValues[k % (sizeof kValues / sizeof kValues[0])];
  v.Store.StoredFrames = v.Environment.Ciclos;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto v = std::make_unique<viewer::Viewer>();
  v->Console = Discard();
  v->Options.AdapterChoice = data[0] % 3 + 1;
  if (FillStore(*v, data[0] / 3 % 4 + 1)) return 0;

  std::size_t end = 1;
  for (int n = 0; end < size && n < kMaxLines; ++end)
    if (data[end] == '\n') ++n;
  std::vector<std::uint8_t> lines(data + 1, data + end);
  if (data[0] / 12 % 2) {
    std::FILE* script = std::fopen(ScriptPath().c_str(), "wb");
    if (script == nullptr) return 0;
    std::fwrite(lines.data(), 1, lines.size(), script);
    std::fclose(script);
    v->Options.ScriptFile = ScriptPath();
    lines.clear();
  }
  lines.push_back(0);  // fmemopen wants a buffer even for no lines
  std::FILE* input = fmemopen(lines.data(), lines.size() - 1 ? lines.size() - 1 : 1, "rb");
  if (input == nullptr) return 0;
  if (lines.size() == 1) std::fgetc(input);  // no lines at all: the input has ended
  {
    FuzzScreen screen(input);
    v->Screen = &screen;
    try {
      viewer::RunDisplay(*v);
    } catch (const DotBudgetSpent&) {
    }
    v->Screen = nullptr;
  }
  std::fclose(input);
  return 0;
}
