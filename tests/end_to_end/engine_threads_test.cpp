// The movement file must not depend on how many threads computed it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/end_to_end/engine_run.h"

namespace engine_e2e {
namespace {

// A crowded cloud of 300 bodies in space under gravity and springs, with
// exclusion lists, so that every path of the acceleration phase runs.
std::string GeneratedCloud() {
  constexpr int kBodies = 300;
  std::uint32_t state = 12345;
  auto next = [&](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  };
  char text[256];
  std::snprintf(text, sizeof text,
                "DefEntorno = { Tiempo = 5; IncTemporal = 0.5; SpaceDimension = 3; NumCampos = 2;\n"
                " NumBodys = %d; SinInteraccion = Si; }\nDefSistema = {\n",
                kBodies);
  std::string s = text;
  for (int i = 0; i < kBodies; ++i) {
    const int x = next(40) - 20, xf = next(10), y = next(40) - 20, z = next(40) - 20, v = next(10);
    char exclusion[32] = "0";
    if (next(3) == 0) std::snprintf(exclusion, sizeof exclusion, "{%d, %d}", next(kBodies), kBodies - 1);
    const int mass = 1 + next(9), partner = next(kBodies), k = 1 + next(9);
    std::snprintf(text, sizeof text, " { {%d.%d, %d, %d}, {0, 0.%d, 0}, %s, {Grav, Elast}, {%de9, {%d, 0.00%d, 2}} }%s",
                  x, xf, y, z, v, exclusion, mass, partner, k, i + 1 < kBodies ? ",\n" : "\n}\n");
    s += text;
  }
  return s;
}

TEST(EngineThreads, EveryThreadCountWritesTheSameMovementFile) {
  TempDir dir;
  WriteFileBytes(dir / "cloud.src", GeneratedCloud());
  std::string first;
  for (const char* threads : {"--threads=1", "--threads=7", "--threads=3"}) {
    RunResult run = Talmorex(dir, {"cloud.src", "cloud.fms", threads});
    ASSERT_EQ(0, run.ExitCode) << threads << "\n" << run.Out << run.Err;
    std::string movement = ReadFileBytes(dir / "cloud.fms");
    ASSERT_EQ(11u, Frames(movement).size()) << threads;
    if (first.empty()) first = movement;
    else EXPECT_TRUE(movement == first) << threads << " wrote a different movement file";
  }
  // The bodies did move, so equal files say something.
  const auto frames = Frames(first);
  EXPECT_NE(frames.front(), frames.back());
}

}  // namespace
}  // namespace engine_e2e
