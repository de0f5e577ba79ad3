// The fast acceleration phase against the plain step: on random systems
// that use every law, exclusion and spring lists, coincident bodies and
// unused fields, every thread count and both paths must leave the same
// bytes in every body record, cycle after cycle.
#include "engine/acceleration_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

#include "engine/integration_step.h"
#include "engine/laws.h"

namespace engine {
namespace {

struct SystemShape {
  const char* Name;
  int Bodies;
  int Dimensions;
  int Fields;
  unsigned Seed;
  int Springs;     // 1: fields of law Elast with spring lists
  int Exclusions;  // 1: exclusion lists, some out of order or listing their owner
};

constexpr SystemShape kShapes[] = {
    {"one body", 1, 3, 1, 1, 0, 0},
    {"two bodies in a line", 2, 1, 1, 2, 0, 0},
    {"no fields", 9, 3, 0, 3, 0, 0},
    {"plane, mixed laws", 13, 2, 3, 4, 1, 1},
    {"space, every field", 37, 3, 5, 5, 1, 1},
    {"line, crowded", 30, 1, 2, 6, 1, 1},
    {"space, no lists", 67, 3, 2, 7, 0, 0},
    {"plane, lists only", 41, 2, 4, 8, 1, 1},
    {"space, many bodies", 130, 3, 3, 9, 1, 1},
};

// Appends a list to the pool and returns where it starts.
int AddList(Engine& e, const std::vector<float>& items) {
  const int start = e.Pool.ListFill;
  for (float v : items) e.Pool.Slot[e.Pool.ListFill++] = v;
  e.Pool.Slot[e.Pool.ListFill++] = static_cast<float>(e.Environment.NumBodys);
  return start;
}

Engine MakeSystem(const SystemShape& s) {
  std::mt19937 rng(s.Seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };

  Engine e;
  FillLawTable(e);
  e.Environment.NumBodys = static_cast<std::int16_t>(s.Bodies);
  e.Environment.SpaceDimension = static_cast<std::int16_t>(s.Dimensions);
  e.Environment.NumCampos = static_cast<std::int16_t>(s.Fields);
  e.Environment.IncTemporal = 0.01f;
  e.Pool.ListFill = 1;
  e.BodyTable.assign(s.Bodies, BodyRecord{});

  // The codes of each field: mostly one law per field, as real systems have,
  // with Null and codes outside the table mixed in.
  constexpr std::int16_t kCodes[] = {kLawGrav, kLawCoulomb, kLawUnitA, kLawUnitR, kLawNull, 9, -4};
  std::int16_t fieldLaw[kMaxFields];
  for (int f = 0; f < kMaxFields; ++f) fieldLaw[f] = kCodes[pick(4)];
  if (s.Springs && s.Fields > 1) fieldLaw[1] = kLawElast;

  for (int i = 0; i < s.Bodies; ++i) {
    BodyRecord& b = e.BodyTable[i];
    // Positions on a coarse grid, so that equal components and coincident
    // bodies (r = 0) come up, above all in one dimension.
    for (int k = 0; k < s.Dimensions; ++k) {
      b.PositionA[k] = static_cast<float>(pick(9) * 0.75 - 3.0 + (pick(3) == 0 ? uniform(-1, 1) : 0.0));
      b.VelocityA[k] = static_cast<float>(uniform(-0.5, 0.5));
    }
    for (int f = 0; f < s.Fields; ++f) {
      std::int16_t code = pick(6) == 0 ? kCodes[pick(7)] : fieldLaw[f];
      b.FieldKind[f] = code;
      b.FieldParam[f] = static_cast<float>(code == kLawCoulomb ? uniform(-2e-5, 2e-5) : uniform(-2, 2));
    }
    b.FieldParam[0] = static_cast<float>(std::pow(10.0, pick(11)) * uniform(0.5, 2));
  }
  // Half the bodies sit exactly on another one.
  for (int i = 1; i < s.Bodies; i += 2)
    if (pick(2) == 0) std::memcpy(e.BodyTable[i].PositionA, e.BodyTable[pick(i)].PositionA, sizeof(float) * 3);

  if (s.Springs && s.Fields > 1) {
    for (int i = 0; i < s.Bodies; ++i) {
      std::vector<float> triples;
      for (int t = pick(4); t > 0; --t) {
        triples.push_back(static_cast<float>(pick(s.Bodies)));
        triples.push_back(static_cast<float>(uniform(1, 10)));
        triples.push_back(static_cast<float>(uniform(0.5, 3)));
      }
      // Every body's own field-1 parameter is its spring list; a few are no
      // list start at all.
      e.BodyTable[i].FieldParam[1] = pick(8) == 0 ? static_cast<float>(uniform(-5, 5)) : AddList(e, triples);
    }
  }
  if (s.Exclusions) {
    for (int i = 0; i < s.Bodies; ++i) {
      if (pick(3) == 0) continue;
      std::vector<float> listed;
      for (int t = pick(5); t > 0; --t) listed.push_back(static_cast<float>(pick(s.Bodies)));
      if (pick(2) == 0) listed.push_back(static_cast<float>(i));
      if (pick(3) != 0) std::sort(listed.begin(), listed.end());
      e.BodyTable[i].ExclusionStart = static_cast<std::int16_t>(AddList(e, listed));
    }
  }
  return e;
}

void ExpectSameBodies(const Engine& expected, const Engine& actual, const std::string& where) {
  ASSERT_EQ(expected.BodyTable.size(), actual.BodyTable.size());
  EXPECT_EQ(expected.CurrentBuffer, actual.CurrentBuffer) << where;
  for (size_t i = 0; i < expected.BodyTable.size(); ++i)
    ASSERT_EQ(0, std::memcmp(&expected.BodyTable[i], &actual.BodyTable[i], sizeof(BodyRecord)))
        << where << ": body " << i << " acceleration " << expected.BodyTable[i].Acceleration[0] << " vs "
        << actual.BodyTable[i].Acceleration[0];
}

// Runs cycles of the plain step and of the fast phase side by side.
void CompareRuns(const SystemShape& s, KernelPath path, int threads) {
  Engine plain = MakeSystem(s);
  Engine fast = MakeSystem(s);
  for (int cycle = 0; cycle < 4; ++cycle) {
    IntegrationStep(plain);
    ASSERT_EQ(0, ComputeAccelerationsFast(fast, path, threads));
    MoveBodies(fast);
    plain.FirstStep = fast.FirstStep = 0;
    ExpectSameBodies(plain, fast,
                     std::string(s.Name) + ", " + std::to_string(threads) + " threads, cycle " + std::to_string(cycle));
  }
}

int HardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

class FastPhase : public ::testing::TestWithParam<KernelPath> {
 protected:
  void SetUp() override {
    if (GetParam() == KernelPath::kAvx2 && !Avx2Available()) GTEST_SKIP() << "no AVX2 on this processor";
  }
};

TEST_P(FastPhase, MatchesPlainStepForEveryThreadCount) {
  for (const SystemShape& s : kShapes)
    for (int threads : {1, 2, 3, 7, HardwareThreads()}) CompareRuns(s, GetParam(), threads);
}

// The systems must reach the per-lane paths, or the comparison above
// proves less than it claims.
TEST(FastPhaseSystems, ReachSpringsExclusionsAndCoincidence) {
  Engine e = MakeSystem(kShapes[4]);
  int springs = 0, exclusions = 0, coincident = 0;
  for (int i = 0; i < e.Environment.NumBodys; ++i) {
    float k, rest;
    for (int j = 0; j < e.Environment.NumBodys; ++j) {
      springs += FindSpring(e, i, j, 1, k, rest);
      coincident += j != i && std::memcmp(e.BodyTable[i].PositionA, e.BodyTable[j].PositionA, 12) == 0;
    }
    exclusions += e.BodyTable[i].ExclusionStart != 0;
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
    plain.BodyTable[i].FieldKind[0] = kLawUnitR;
    if (!lists[i].empty()) plain.BodyTable[i].ExclusionStart = static_cast<std::int16_t>(AddList(plain, lists[i]));
  }
  Engine fast = plain;
  ComputeAccelerations(plain, 0, 9);
  ASSERT_EQ(0, ComputeAccelerationsFast(fast, GetParam(), 1));
  ExpectSameBodies(plain, fast, "hand-made lists");
}

INSTANTIATE_TEST_SUITE_P(Paths, FastPhase, ::testing::Values(KernelPath::kPortable, KernelPath::kAvx2),
                         [](const auto& info) { return info.param == KernelPath::kAvx2 ? "Avx2" : "Portable"; });

TEST(AdvanceCycle, MatchesIntegrationStep) {
  Engine plain = MakeSystem(kShapes[8]);
  Engine fast = MakeSystem(kShapes[8]);
  fast.Threads = 5;
  for (int cycle = 0; cycle < 3; ++cycle) {
    IntegrationStep(plain);
    AdvanceCycle(fast);
    plain.FirstStep = fast.FirstStep = 0;
  }
  ExpectSameBodies(plain, fast, "three cycles");
}

// Several engines, each moving one contiguous block of bodies and taking
// the others' new positions from their owners after every cycle, as the
// distributed engine does: every block's bodies, and every position, hold
// the plain step's bits.
void ExpectBlocksMatchPlainStep(const SystemShape& s, int parts, int threads) {
  Engine plain = MakeSystem(s);
  std::vector<Engine> owners(parts, MakeSystem(s));
  const int n = s.Bodies;
  auto first = [&](int part) { return static_cast<int>(static_cast<long>(n) * part / parts); };
  for (int cycle = 0; cycle < 3; ++cycle) {
    IntegrationStep(plain);
    plain.FirstStep = 0;
    for (int part = 0; part < parts; ++part) {
      Engine& e = owners[part];
      e.Threads = threads;
      ComputeAccelerationsBeside(e, ChooseThreadCount(e, first(part), first(part + 1)), SideTask{}, first(part),
                                 first(part + 1));
      MoveBodies(e, first(part), first(part + 1));
      e.FirstStep = 0;
    }
    for (int part = 0; part < parts; ++part)
      for (int other = 0; other < parts; ++other)
        for (int i = first(other); i < first(other + 1); ++i)
          std::memcpy(CurrentPosition(owners[part], owners[part].BodyTable[i]),
                      CurrentPosition(owners[other], owners[other].BodyTable[i]), 3 * sizeof(float));
    for (int part = 0; part < parts; ++part) {
      const std::string where = std::string(s.Name) + ", block " + std::to_string(part) + " of " +
                                std::to_string(parts) + ", cycle " + std::to_string(cycle);
      for (int i = 0; i < n; ++i) {
        const BodyRecord& want = plain.BodyTable[i];
        const BodyRecord& got = owners[part].BodyTable[i];
        const bool owned = i >= first(part) && i < first(part + 1);
        ASSERT_EQ(0, owned ? std::memcmp(&want, &got, sizeof(BodyRecord))
                           : std::memcmp(CurrentPosition(plain, want), CurrentPosition(owners[part], got),
                                         sizeof(float) * s.Dimensions))
            << where << ": body " << i << (owned ? "" : " (another block's position)");
      }
    }
  }
}

TEST(BlocksOfBodies, AnySplitIntoContiguousBlocksGivesThePlainStep) {
  // Block sizes that are not multiples of the vector block, and more parts
  // than bodies (empty blocks).
  for (const SystemShape& s : kShapes)
    for (int parts : {2, 3, 5})
      for (int threads : {1, 3}) ExpectBlocksMatchPlainStep(s, parts, threads);
}

TEST(ChooseThreadCount, FollowsTheSettingAndTheSystemSize) {
  struct Case {
    int Bodies;
    int Threads;
    int Expected;  // 0: every hardware thread
  };
  const Case cases[] = {
      {4096, 3, 3},   // a set number is kept
      {16, 7, 2},     // but never more threads than blocks of bodies
      {1, 0, 1},
      {100, 0, 1},    // small systems stay on one thread
      {4096, 0, 0},   // large ones use the machine
  };
  for (const Case& c : cases) {
    Engine e;
    e.Environment.NumBodys = static_cast<std::int16_t>(c.Bodies);
    e.Threads = c.Threads;
    const int expected = c.Expected ? c.Expected : HardwareThreads();
    EXPECT_EQ(expected, ChooseThreadCount(e)) << c.Bodies << " bodies, threads " << c.Threads;
  }
}

TEST(ChooseThreadCount, CountsOnlyTheBodiesOfTheBlock) {
  Engine e;
  e.Environment.NumBodys = 4096;
  e.Threads = 7;
  EXPECT_EQ(2, ChooseThreadCount(e, 100, 116));  // two vector blocks of bodies
  EXPECT_EQ(1, ChooseThreadCount(e, 50, 50));    // an empty block still runs on one
  e.Threads = 0;
  EXPECT_EQ(1, ChooseThreadCount(e, 0, 4));      // 4 x 4096 pairs: not worth a second thread
  EXPECT_EQ(HardwareThreads(), ChooseThreadCount(e, 0, 2048));
}

}  // namespace
}  // namespace engine
