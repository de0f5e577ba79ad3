// --every=K: the movement file holds frames 0, K, 2K, ... of the run, and
// its header gives the frames written and the time between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"

namespace {

using namespace engine_e2e;

// Runs the source as a.src in a fresh folder with the extra arguments.
struct Outcome {
  RunResult Result;
  std::string File;
};

Outcome RunWith(const std::string& source, const std::vector<std::string>& options) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", source);
  std::vector<std::string> args = options;
  args.push_back("a.src");
  Outcome run{Talmorex(dir, args), ""};
  run.File = ReadFileBytes(dir / "a.fms");
  return run;
}

std::string DriftWith(const char* environment) {
  return std::string("DefEntorno = { ") + environment +
         " SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
         "DefSistema = { { {0, 0}, {1, 0.5}, {Null}, {1} }, { {-5, 0}, {0, 0}, {Null}, {1} } }";
}

TEST(EngineEvery, OneWritesExactlyTheFileOfARunWithoutIt) {
  const std::string sources[] = {ReadFileBytes(std::string(EXAMPLES_DIR) + "/cluster_3d.src"),
                                 Fixture("half_first_kick.src"), Fixture("steady_drift.src")};
  for (const std::string& source : sources) {
    const Outcome plain = RunWith(source, {});
    const Outcome every = RunWith(source, {"--every=1"});
    ASSERT_EQ(plain.Result.ExitCode, 0) << plain.Result.Out;
    EXPECT_EQ(every.Result.ExitCode, 0);
    EXPECT_EQ(every.File, plain.File);
    EXPECT_EQ(every.Result.Out, plain.Result.Out);
  }
}

struct EveryCase {
  const char* Environment;
  int Every;
  const char* Inc;  // the header's IncTemporal
  int Ciclos;       // the header's frame count
};

TEST(EngineEvery, WritesEveryKthFrameUnderAHeaderThatSaysSo) {
  const EveryCase cases[] = {
      {"Tiempo = 20; IncTemporal = 1;", 7, "7", 3},  // frames 0, 7, 14: the last six cycles are not written
      {"Tiempo = 21; IncTemporal = 1;", 7, "7", 4},  // ... 21: the last cycle is
      {"Tiempo = 20; IncTemporal = 1;", 20, "20", 2},
      // Only the initial frame: no time between frames, the run's step.
      {"Tiempo = 20; IncTemporal = 1;", 50, "1", 1},
      {"Tiempo = 20; IncTemporal = 1;", 2147483647, "1", 1},
      {"Tiempo = 1; IncTemporal = 1e30;", 1000000000, "1e+030", 1},  // K times it is no real
      {"Tiempo = 1; IncTemporal = 0.1;", 3, "0.3", 4},               // 9 cycles
      {"Tiempo = 2; IncTemporal = 0.25;", 2, "0.5", 5},
  };
  for (const EveryCase& c : cases) {
    const std::string name = std::string(c.Environment) + " --every=" + std::to_string(c.Every);
    const Outcome all = RunWith(DriftWith(c.Environment), {});
    const Outcome some = RunWith(DriftWith(c.Environment), {"--every=" + std::to_string(c.Every)});
    ASSERT_EQ(some.Result.ExitCode, 0) << name << some.Result.Out << some.Result.Err;
    // The console is that of the whole run: the progress of every cycle.
    EXPECT_EQ(some.Result.Out, all.Result.Out) << name;
    EXPECT_EQ(some.File.substr(0, Header(c.Inc, c.Ciclos, 2, 2).size()), Header(c.Inc, c.Ciclos, 2, 2)) << name;
    const std::vector<std::string> every = Frames(all.File);
    std::vector<std::string> expected;
    for (std::size_t f = 0; f < every.size(); f += static_cast<std::size_t>(c.Every)) expected.push_back(every[f]);
    EXPECT_EQ(Frames(some.File), expected) << name;
    EXPECT_EQ(some.File.substr(some.File.size() - 16), "\r\n             }") << name;
  }
}

TEST(EngineEvery, WritesTheSelectedFramesByteForByte) {
  const Outcome run = RunWith(Fixture("free_body.src"), {"--every=2"});
  EXPECT_EQ(run.Result.ExitCode, 0);
  EXPECT_EQ(run.File, Header("1", 2, 1, 2) + "{{1,0}},\r\n{{1,2}}\r\n             }");
}

// Every cycle is still checked, written or not: a zero mass pushed by a
// charge is no longer finite after the first cycle.
TEST(EngineEvery, StillStopsAtTheFirstCycleThatIsNotFinite) {
  const std::string source =
      "DefEntorno = { Tiempo = 20; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2; }\n"
      "DefSistema = { { {0}, {0}, {Null, Coulomb}, {0, 1} }, { {1}, {0}, {Null, Coulomb}, {1, 1} } }";
  for (const char* every : {"--every=1", "--every=7"}) {
    const Outcome run = RunWith(source, {every});
    EXPECT_EQ(run.Result.ExitCode, 6) << every;
    EXPECT_NE(run.Result.Out.find(" ERROR - Valores no finitos en el ciclo 1\n"), std::string::npos)
        << every << run.Result.Out;
  }
}

}  // namespace
