// Every bundled example runs and writes a well-formed movement file.
#include <dirent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"

namespace {

using namespace engine_e2e;

// Lists the bundled sources in whatever order readdir yields them. A folder that cannot be opened
// gives an empty list, which the caller's minimum of five sources turns into a failure instead of
// a loop over nothing.
std::vector<std::string> ExampleSources() {
  std::vector<std::string> names;
  DIR* d = opendir(EXAMPLES_DIR);
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The size test comes first so that size() - 4 cannot wrap around; it also leaves out a file
    // called just ".src".
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".src") == 0) names.push_back(n);
  }
  closedir(d);
  return names;
}

// The integer of a header line " KEY ... = VALUE;", or -1 without one.
long HeaderValue(const std::string& file, const std::string& key) {
  // The line break before the key and the space after it make the match a whole key at the start
  // of a line.
  std::size_t at = file.find("\r\n " + key + " ");
  if (at == std::string::npos) return -1;
  std::size_t equals = file.find("= ", at);
  return equals == std::string::npos ? -1 : std::strtol(file.c_str() + equals + 2, nullptr, 10);
}

// The frame's bodies, each as the list of its numbers.
std::vector<std::vector<double>> Bodies(const std::string& frame) {
  std::vector<std::vector<double>> bodies;
  // The search starts at 1 to pass over the frame's own brace. In "{{0,0},{1,0}}" it finds braces
  // at 1 and 7 and yields two bodies; the frame "{}" yields none.
  for (std::size_t open = frame.find('{', 1); open != std::string::npos; open = frame.find('{', open + 1)) {
    const std::size_t close = frame.find('}', open);
    const std::string text = frame.substr(open + 1, close - open - 1);
    std::vector<double> numbers;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t comma = text.find(',', at);
      if (comma == std::string::npos) comma = text.size();
      numbers.push_back(std::strtod(text.substr(at, comma - at).c_str(), nullptr));
      at = comma + 1;
    }
    bodies.push_back(numbers);
  }
  return bodies;
}

TEST(EngineExamples, EveryExampleWritesAWellFormedMovementFile) {
  const std::vector<std::string> sources = ExampleSources();
  ASSERT_GE(sources.size(), 5u);
  for (const std::string& name : sources) {
    TempDir dir;
    WriteFileBytes(dir / name, ReadFileBytes(std::string(EXAMPLES_DIR) + "/" + name));
    RunResult r = Talmorex(dir, {name});
    ASSERT_EQ(r.ExitCode, 0) << name << r.Out;
    const std::string file = ReadFileBytes(dir / (name.substr(0, name.size() - 4) + ".fms"));
    const long cycles = HeaderValue(file, "Ciclos");
    const long bodies = HeaderValue(file, "NumBodys");
    const long dims = HeaderValue(file, "SpaceDimension");
    ASSERT_GT(cycles, 100) << name;
    ASSERT_GT(bodies, 1) << name;
    ASSERT_TRUE(dims >= 1 && dims <= 3) << name;
    // The closing text is 16 bytes: the line end, 13 spaces and the brace, with no line end after
    // it.
    EXPECT_EQ(file.substr(file.size() - 16), "\r\n             }") << name;
    const std::vector<std::string> frames = Frames(file);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(cycles)) << name;
    for (const std::string& frame : frames) {
      auto positions = Bodies(frame);
      ASSERT_EQ(positions.size(), static_cast<std::size_t>(bodies)) << name << ": " << frame;
      for (const auto& p : positions) {
        ASSERT_EQ(p.size(), static_cast<std::size_t>(dims)) << name << ": " << frame;
        // Within the default view of a viewer window.
        for (double x : p) ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 25) << name << ": " << frame;
      }
    }
  }
}

// What the comment of coulomb_pair.src says the motion does.
TEST(EngineExamples, TheCoulombPairCirclesOnceEvery14Point8WhileTheThirdChargeDrifts) {
  TempDir dir;
  WriteFileBytes(dir / "c.src", ReadFileBytes(std::string(EXAMPLES_DIR) + "/coulomb_pair.src"));
  ASSERT_EQ(Talmorex(dir, {"c.src"}).ExitCode, 0);
  const std::string file = ReadFileBytes(dir / "c.fms");
  const std::vector<std::string> frames = Frames(file);
  ASSERT_EQ(frames.size(), 1501u);  // 30 time units in steps of 0.02
  const double step = 0.02;
  // Starting lastDistance at 16 holds frame 0 to the third charge's starting distance as well.
  double turned = 0, previousAngle = 0, lastDistance = 16;
  std::vector<double> turnTimes;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const auto b = Bodies(frames[f]);
    const double dx = b[1][0] - b[0][0], dy = b[1][1] - b[0][1];
    const double separation = std::hypot(dx, dy);
    EXPECT_TRUE(separation > 9.4 && separation < 10.7) << "frame " << f << ": " << separation;
    const double angle = std::atan2(dy, dx);
    if (f > 0) {
      const double before = turned;
      // The remainder folds the change of angle into -pi to pi, so the jump of atan2 at the half
      // turn does not count: from 3.1 to -3.1 the plain difference is -6.2, the folded one about
      // 0.083.
      turned += std::remainder(angle - previousAngle, 2 * M_PI);
      // A full turn is complete when the summed angle passes a multiple of 2 pi. This relies on a
      // counterclockwise motion: a clockwise one would go below zero and record a turn at the
      // first step.
      if (std::floor(before / (2 * M_PI)) != std::floor(turned / (2 * M_PI))) turnTimes.push_back(f * step);
    }
    previousAngle = angle;
    // The third charge only ever moves away from the pair's centre.
    const double distance = std::hypot(b[2][0], b[2][1]);
    EXPECT_GE(distance, lastDistance - 1e-4) << "frame " << f;
    lastDistance = distance;
  }
  // Two turns take about 29.6 of the 30 time units, so a third cannot show.
  ASSERT_EQ(turnTimes.size(), 2u);
  EXPECT_NEAR(turnTimes[0], 14.8, 0.1);
  EXPECT_NEAR(turnTimes[1], 2 * 14.8, 0.1);
  EXPECT_NEAR(lastDistance - 16, 3.5, 0.2);
}

}  // namespace
