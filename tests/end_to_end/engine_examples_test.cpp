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

std::vector<std::string> ExampleSources() {
  std::vector<std::string> names;
  DIR* d = opendir(EXAMPLES_DIR);
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".src") == 0) names.push_back(n);
  }
  closedir(d);
  return names;
}

// The integer of a header line " KEY ... = VALUE;", or -1 without one.
long HeaderValue(const std::string& file, const std::string& key) {
  std::size_t at = file.find("\r\n " + key + " ");
  if (at == std::string::npos) return -1;
  std::size_t equals = file.find("= ", at);
  return equals == std::string::npos ? -1 : std::strtol(file.c_str() + equals + 2, nullptr, 10);
}

// The frame's bodies, each as the list of its numbers.
std::vector<std::vector<double>> Bodies(const std::string& frame) {
  std::vector<std::vector<double>> bodies;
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

}  // namespace
