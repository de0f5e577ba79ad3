// The fast acceleration phase against the plain step: on random systems
// that use every law, exclusion and spring lists, coincident bodies and
// unused fields, every thread count and both paths must leave the same
// bytes in every body record, cycle after cycle.
#include "engine/physics/acceleration_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <thread>

#include "engine/engine.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/laws.h"
#include "engine/physics/pair_potential.h"
#include "engine/physics/time_loop.h"
#include "tests/engine/random_systems.h"

namespace engine {
namespace {

void ExpectSameBodies(const Engine& expected, const Engine& actual, const std::string& where) {
  ASSERT_EQ(expected.Model.BodyTable.size(), actual.Model.BodyTable.size());
  EXPECT_EQ(expected.Model.CurrentBuffer, actual.Model.CurrentBuffer) << where;
  for (size_t i = 0; i < expected.Model.BodyTable.size(); ++i)
    ASSERT_EQ(0, std::memcmp(&expected.Model.BodyTable[i], &actual.Model.BodyTable[i], sizeof(BodyRecord)))
        << where << ": body " << i << " acceleration " << expected.Model.BodyTable[i].Acceleration[0] << " vs "
        << actual.Model.BodyTable[i].Acceleration[0];
}

// Runs cycles of the plain step and of the fast phase side by side.
void CompareRuns(const SystemShape& s, KernelPath path, int threads) {
  Engine plain = MakeSystem(s);
  Engine fast = MakeSystem(s);
  fast.Kernel.ThreadsAsked = threads;
  ASSERT_EQ(0, StartKernel(fast.Model, fast.Kernel, path));
  for (int cycle = 0; cycle < 4; ++cycle) {
    IntegrationStep(plain.Model);
    ComputeAccelerationsFast(fast.Model, fast.Kernel, 0, s.Bodies);
    MoveBodies(fast.Model);
    plain.Model.FirstStep = fast.Model.FirstStep = 0;
    ExpectSameBodies(plain, fast,
                     std::string(s.Name) + ", " + std::to_string(threads) + " threads, cycle " + std::to_string(cycle));
  }
}

const char* PathName(KernelPath path) {
  switch (path) {
    case KernelPath::kAvx512: return "Avx512";
    case KernelPath::kAvx2: return "Avx2";
    case KernelPath::kPortable: return "Portable";
    default: return "Chosen";
  }
}

}  // namespace

// Where GoogleTest looks for it: CTest then names a case's path, not its bytes.
void PrintTo(KernelPath path, std::ostream* out) { *out << PathName(path); }

namespace {

class FastPhase : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (!ProcessorHas(GetParam()))
      GTEST_SKIP() << "this processor has no " << PathName(GetParam()) << ": path not tested here";
  }
};

TEST_P(FastPhase, MatchesPlainStepForEveryThreadCount) {
  for (const SystemShape& s : kShapes)
    for (int threads : {1, 2, 3, 7, HardwareThreads()}) CompareRuns(s, GetParam(), threads);
}

// On the cycles that write a frame of the energy report each body's share
// of the potential is formed beside the forces: the same bits on every
// path and thread count as the plain step's, and the forces unchanged.
TEST_P(FastPhase, SharesOfThePotentialMatchThePlainStep) {
  for (const SystemShape& s : kShapes) {
    for (int threads : {1, 3, HardwareThreads()}) {
      Engine plain = MakeSystem(s);
      Engine fast = MakeSystem(s);
      PairPotential plainShares, fastShares;
      PreparePairPotential(plain.Model, plainShares);
      PreparePairPotential(fast.Model, fastShares);
      fast.Kernel.ThreadsAsked = threads;
      ASSERT_EQ(0, StartKernel(fast.Model, fast.Kernel, GetParam()));
      for (int cycle = 0; cycle < 2; ++cycle) {
        ComputeAccelerations(plain.Model, 0, s.Bodies, &plainShares);
        ComputeAccelerationsFast(fast.Model, fast.Kernel, 0, s.Bodies, {}, {}, &fastShares);
        const std::string where = std::string(s.Name) + ", " + std::to_string(threads) + " threads";
        ASSERT_EQ(plainShares.Share.size(), fastShares.Share.size());
        for (std::size_t i = 0; i < plainShares.Share.size(); ++i)
          ASSERT_EQ(0, std::memcmp(&plainShares.Share[i], &fastShares.Share[i], sizeof(double)))
              << where << ": body " << i << " " << plainShares.Share[i] << " vs " << fastShares.Share[i];
        ExpectSameBodies(plain, fast, where);
        MoveBodies(plain.Model);
        MoveBodies(fast.Model);
      }
    }
  }
}

// The systems must reach the per-lane paths, or the comparison above
// proves less than it claims.
TEST(FastPhaseSystems, ReachSpringsExclusionsAndCoincidence) {
  Engine e = MakeSystem(kShapes[4]);
  int springs = 0, exclusions = 0, coincident = 0;
  for (int i = 0; i < e.Model.Environment.NumBodys; ++i) {
    float k, rest;
    for (int j = 0; j < e.Model.Environment.NumBodys; ++j) {
      springs += FindSpring(e.Model, i, j, 1, k, rest);
      coincident += j != i && std::memcmp(e.Model.BodyTable[i].PositionA, e.Model.BodyTable[j].PositionA, 12) == 0;
    }
    exclusions += e.Model.BodyTable[i].ExclusionStart != 0;
  }
  EXPECT_GT(springs, 0);
  EXPECT_GT(exclusions, 0);
  EXPECT_GT(coincident, 0);
}

TEST_P(FastPhase, ExclusionWalkMatchesOnHandMadeLists) {
  // Body 0 lists 2 then 1 (only 2 is excluded), body 3 lists itself then 4,
  // body 5 lists 1, 6 and the terminator's neighbour 8.
  const std::vector<std::vector<float>> lists = {{2, 1}, {}, {}, {3, 4}, {}, {1, 6, 8}, {}, {}, {}};
  SystemShape shape = {"hand-made", 9, 2, 1, 11, 0, 0};
  Engine plain = MakeSystem(shape);
  for (int i = 0; i < 9; ++i) {
    plain.Model.BodyTable[i].FieldKind[0] = kLawUnitR;
    if (!lists[i].empty())
      plain.Model.BodyTable[i].ExclusionStart = static_cast<std::int16_t>(AddList(plain, lists[i]));
  }
  Engine fast = plain;
  ComputeAccelerations(plain.Model, 0, 9);
  fast.Kernel.ThreadsAsked = 1;
  ASSERT_EQ(0, StartKernel(fast.Model, fast.Kernel, GetParam()));
  ComputeAccelerationsFast(fast.Model, fast.Kernel, 0, 9);
  ExpectSameBodies(plain, fast, "hand-made lists");
}

// Sums that land exactly half-way between two singles, that fall below the
// smallest normal single, that overflow, and that cancel: every path must
// round them as the plain step does.  In a line, body 0 at the origin feels
// from each body j (at -r_j, charge c_j r_j^2, mass 1, law UnitR) exactly
// the contribution c_j, so the sum takes the values chosen here.
struct ContributionCase {
  const char* Name;
  std::vector<double> Contributions;
  double Expected;  // body 0's sum in the plain step, to show the case does what it says
};

Engine LineOfContributions(const ContributionCase& c) {
  const int n = static_cast<int>(c.Contributions.size()) + 1;
  Engine e;
  e.Model.Environment.NumBodys = static_cast<std::int16_t>(n);
  e.Model.Environment.SpaceDimension = 1;
  e.Model.Environment.NumCampos = 2;
  e.Model.Environment.IncTemporal = 0.01f;
  e.Model.BodyTable.assign(n, BodyRecord{});
  for (int i = 0; i < n; ++i) {
    BodyRecord& b = e.Model.BodyTable[i];
    b.FieldKind[0] = kLawNull;
    b.FieldParam[0] = 1.0f;  // the mass
    b.FieldKind[1] = kLawUnitR;
    b.FieldParam[1] = 1.0f;
    if (i == 0) continue;
    // Distances that are powers of two keep every square exact; they grow
    // for small contributions and shrink for large ones, so that each
    // charge is a single of normal size.
    const double contribution = c.Contributions[i - 1];
    const double r = std::ldexp(1.0, std::fabs(contribution) < 1 ? i - 1 : 1 - i);
    b.PositionA[0] = static_cast<float>(-r);
    b.FieldParam[1] = static_cast<float>(contribution * r * r);
  }
  return e;
}

TEST_P(FastPhase, RoundsTiesAndRangeEdgesAsThePlainStep) {
  const double ulp = std::ldexp(1.0, -23);    // of a single just above 1
  const double tiny = std::ldexp(1.0, -149);  // the smallest single
  const ContributionCase cases[] = {
      {"tie at one goes to even", {1, ulp / 2}, 1},
      {"tie after an odd sum goes up", {1, ulp, ulp / 2}, 1 + 2 * ulp},
      {"a tie below one after an odd sum goes down", {1, -ulp / 2, -ulp / 4}, 1 - ulp},
      {"sums among the subnormal singles",
       {std::ldexp(1.0, -130), 3 * tiny / 2, tiny / 2, tiny},
       std::ldexp(1.0, -130) + 3 * tiny},
      {"a sum that overflows", {std::ldexp(1.0, 127), std::ldexp(1.0, 127), std::ldexp(1.0, 100)}, INFINITY},
      {"a sum that cancels to zero", {0.75, -0.75, 0.0}, 0.0},
  };
  for (const ContributionCase& c : cases) {
    Engine plain = LineOfContributions(c);
    Engine fast = plain;
    ComputeAccelerations(plain.Model, 0, plain.Model.Environment.NumBodys);
    ASSERT_EQ(static_cast<float>(c.Expected), plain.Model.BodyTable[0].Acceleration[0]) << c.Name;
    fast.Kernel.ThreadsAsked = 1;
    ASSERT_EQ(0, StartKernel(fast.Model, fast.Kernel, GetParam()));
    ComputeAccelerationsFast(fast.Model, fast.Kernel, 0, fast.Model.Environment.NumBodys);
    ExpectSameBodies(plain, fast, c.Name);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FastPhase,
                         ::testing::Values(KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512),
                         [](const auto& info) { return PathName(info.param); });

// A path this processor lacks is refused, never run.
TEST(StartKernel, RefusesAPathTheProcessorLacks) {
  for (KernelPath path : {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512}) {
    Engine e = MakeSystem(kShapes[1]);
    EXPECT_EQ(ProcessorHas(path) ? 0 : 1, StartKernel(e.Model, e.Kernel, path)) << PathName(path);
  }
  Engine e = MakeSystem(kShapes[1]);
  ASSERT_EQ(0, StartKernel(e.Model, e.Kernel));
  EXPECT_TRUE(ProcessorHas(e.Kernel.Path));
  EXPECT_NE(KernelPath::kChoose, e.Kernel.Path);
}

// The time loop's cycle: each block moves on the thread that summed it, as
// soon as its sums are done, then the buffers flip.  Free bodies (no law in
// any field) are cleared and moved block by block too, whatever sums an
// earlier cycle left.
TEST(FastCycle, MovingEachBlockAtOnceMatchesIntegrationStep) {
  Engine free = MakeSystem(kShapes[8]);
  for (BodyRecord& b : free.Model.BodyTable) {
    std::fill(std::begin(b.FieldKind), std::end(b.FieldKind), kLawNull);
    std::fill(std::begin(b.Acceleration), std::end(b.Acceleration), 7.0f);
  }
  const struct {
    const char* Name;
    Engine System;
  } cases[] = {{"every law and list", MakeSystem(kShapes[8])}, {"free bodies", free}};
  for (const auto& c : cases) {
    Engine plain = c.System;
    Engine fast = c.System;
    fast.Kernel.ThreadsAsked = 5;
    for (int cycle = 0; cycle < 3; ++cycle) {
      IntegrationStep(plain.Model);
      ComputeAccelerationsFast(
          fast.Model, fast.Kernel, 0, fast.Model.Environment.NumBodys,
          BlockMove{[](void*, SystemModel& m, int first, int last) { KickAndDrift(m, first, last); }});
      FlipBuffers(fast.Model);
      plain.Model.FirstStep = fast.Model.FirstStep = 0;
    }
    ExpectSameBodies(plain, fast, c.Name);
  }
}

// Several engines, each moving one contiguous block of bodies and taking
// the others' new positions from their owners after every cycle, as the
// distributed engine does: every block's bodies, and every position, hold
// the plain step's bits.
void ExpectBlocksMatchPlainStep(const SystemShape& s, int parts, int threads, KernelPath path) {
  Engine plain = MakeSystem(s);
  std::vector<Engine> owners(parts, MakeSystem(s));
  const int n = s.Bodies;
  auto first = [&](int part) { return static_cast<int>(static_cast<long>(n) * part / parts); };
  for (int cycle = 0; cycle < 3; ++cycle) {
    IntegrationStep(plain.Model);
    plain.Model.FirstStep = 0;
    for (int part = 0; part < parts; ++part) {
      Engine& e = owners[part];
      e.Kernel.ThreadsAsked = threads;
      if (cycle == 0) {
        ASSERT_EQ(0, StartKernel(e.Model, e.Kernel, path, first(part), first(part + 1)));
      }
      ComputeAccelerationsFast(e.Model, e.Kernel, first(part), first(part + 1));
      MoveBodies(e.Model, first(part), first(part + 1));
      e.Model.FirstStep = 0;
    }
    for (int part = 0; part < parts; ++part)
      for (int other = 0; other < parts; ++other)
        for (int i = first(other); i < first(other + 1); ++i)
          std::memcpy(CurrentPosition(owners[part].Model, owners[part].Model.BodyTable[i]),
                      CurrentPosition(owners[other].Model, owners[other].Model.BodyTable[i]), 3 * sizeof(float));
    for (int part = 0; part < parts; ++part) {
      const std::string where = std::string(s.Name) + ", block " + std::to_string(part) + " of " +
                                std::to_string(parts) + ", cycle " + std::to_string(cycle);
      for (int i = 0; i < n; ++i) {
        const BodyRecord& want = plain.Model.BodyTable[i];
        const BodyRecord& got = owners[part].Model.BodyTable[i];
        const bool owned = i >= first(part) && i < first(part + 1);
        ASSERT_EQ(0, owned ? std::memcmp(&want, &got, sizeof(BodyRecord))
                           : std::memcmp(CurrentPosition(plain.Model, want), CurrentPosition(owners[part].Model, got),
                                         sizeof(float) * s.Dimensions))
            << where << ": body " << i << (owned ? "" : " (another block's position)");
      }
    }
  }
}

TEST_P(FastPhase, AnySplitIntoContiguousBlocksGivesThePlainStep) {
  // Block sizes that are not multiples of the vector block, and more parts
  // than bodies (empty blocks).
  for (const SystemShape& s : kShapes)
    for (int parts : {2, 3, 5})
      for (int threads : {1, 3}) ExpectBlocksMatchPlainStep(s, parts, threads, GetParam());
}

// The counts below are for a path that shares its bodies out eight at a
// time, whatever this processor's widest path is.
Engine KernelWithBlocksOf8() {
  Engine e;
  e.Kernel.Block = 8;
  return e;
}

TEST(ChooseThreadCount, FollowsTheSettingAndTheSystemSize) {
  const int all = HardwareThreads();
  struct Case {
    int Bodies;
    int Threads;
    int Expected;  // 0: every processor
  };
  const Case cases[] = {
      {4096, 3, 3},  // a set number is kept
      {16, 7, 2},    // but never more threads than blocks of bodies
      {1, 0, 1},
      {24, 0, 1},                 // a cycle of 552 pairs is not worth a second thread
      {40, 0, std::min(2, all)},  // 1560 pairs: two threads of about a microsecond
      {4096, 0, 0},               // a large system takes every processor
  };
  for (const Case& c : cases) {
    Engine e = KernelWithBlocksOf8();
    e.Model.Environment.NumBodys = static_cast<std::int16_t>(c.Bodies);
    e.Kernel.ThreadsAsked = c.Threads;
    const int expected = c.Expected ? c.Expected : all;
    EXPECT_EQ(expected, ChooseThreadCount(e.Model, e.Kernel, 0, c.Bodies))
        << c.Bodies << " bodies, threads " << c.Threads;
  }
  // A middle system whose blocks are too few to share out on every
  // processor leaves some to the rest of the machine.
  Engine e = KernelWithBlocksOf8();
  e.Model.Environment.NumBodys = 256;
  const int middle = ChooseThreadCount(e.Model, e.Kernel, 0, 256);
  EXPECT_GE(middle, std::min(all, 2));
  if (all >= 4) {
    EXPECT_LT(middle, all);
  }
}

TEST(ChooseThreadCount, CountsOnlyTheBodiesOfTheBlock) {
  Engine e = KernelWithBlocksOf8();
  e.Model.Environment.NumBodys = 4096;
  e.Kernel.ThreadsAsked = 7;
  EXPECT_EQ(2, ChooseThreadCount(e.Model, e.Kernel, 100, 116));  // two vector blocks of bodies
  EXPECT_EQ(1, ChooseThreadCount(e.Model, e.Kernel, 50, 50));    // an empty block still runs on one
  e.Kernel.ThreadsAsked = 0;
  EXPECT_EQ(1, ChooseThreadCount(e.Model, e.Kernel, 0, 4));  // 4 bodies are one block, whatever their pairs
  EXPECT_EQ(HardwareThreads(), ChooseThreadCount(e.Model, e.Kernel, 0, 2048));
}

}  // namespace
}  // namespace engine
