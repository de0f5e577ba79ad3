#include "viewer/loading/frame_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/viewer/loading_harness.h"

namespace {

using loading_test::LoadingHarness;

const std::string kRefused = " ERROR - No puedo conseguir la memoria requerida.\n";

struct ReserveCase {
  const char* Name;
  std::int32_t Ciclos;
  std::int16_t Steep, NumBodys, SpaceDimension;
  int Result;
  std::int64_t Frames;  // the room the header asks for
  std::string Output;   // with technical messages on
};

// Step 4 works out and judges the room the header claims, but reserves
// nothing: the block grows as the records come.  A claim larger than the
// machine is therefore not refused here; a file that really holds that
// much runs out while it is read.
const ReserveCase kReserveCases[] = {
    {"a small store", 100, 1, 2, 2, 0, 101, "\n TEC: Memoria requerida: 1.6 Kb"},
    {"over 64 KB", 3000, 1, 3, 3, 0, 3001, "\n TEC: Memoria requerida: 105.5 Kb"},
    {"Steep 2 leaves room for records 0, 2 and 4", 5, 2, 1, 2, 0, 3, "\n TEC: Memoria requerida: 0.0 Kb"},
    {"Steep 3 and Ciclos 10", 10, 3, 2, 1, 0, 4, "\n TEC: Memoria requerida: 0.0 Kb"},
    {"Ciclos 0 still has room for one frame", 0, 1, 4, 3, 0, 1, "\n TEC: Memoria requerida: 0.0 Kb"},
    {"no bodies", 10, 1, 0, 2, 1, 0, "\n TEC: Memoria requerida: 0.0 Kb" + kRefused},
    {"no dimensions", 10, 1, 3, 0, 1, 0, "\n TEC: Memoria requerida: 0.0 Kb" + kRefused},
    {"a negative count", -5, 1, 1, 1, 1, 0, "\n TEC: Memoria requerida: -0.0 Kb" + kRefused},
    // Two negative factors give a positive count of records that hold nothing.
    {"negative bodies and dimensions", 10, 1, -2, -3, 1, 0, "\n TEC: Memoria requerida: 0.3 Kb" + kRefused},
    // 2^31 x 32767 x 3 elements (2^23 x 98301 KB): in 32 bits this would
    // wrap to a small positive count.
    {"larger than any memory", INT32_MAX, 1, 32767, 3, 0, std::int64_t{1} << 31,
     "\n TEC: Memoria requerida: 824608555008.0 Kb"},
    {"more frames than a 32-bit frame number reaches", INT32_MAX, 1, 1, 1, 0, std::int64_t{1} << 31,
     "\n TEC: Memoria requerida: 8388608.0 Kb"},
};

TEST(FrameStore, Reserve) {
  for (const ReserveCase& c : kReserveCases) {
    SCOPED_TRACE(c.Name);
    LoadingHarness h;
    h.TechMessages = true;
    h.Environment.Ciclos = c.Ciclos;
    h.Environment.Steep = c.Steep;
    h.Environment.NumBodys = c.NumBodys;
    h.Environment.SpaceDimension = c.SpaceDimension;
    EXPECT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), c.Result);
    EXPECT_EQ(h.Output(), c.Output);
    EXPECT_EQ(h.Store.ReservedFrames, c.Frames);
    EXPECT_EQ(h.Store.ElementCount, 0);
    EXPECT_EQ(h.Store.Elements, nullptr);
    EXPECT_EQ(h.Store.StoredFrames, 0);
  }
}

// The block grows by doubling, keeps what it held, never passes the room
// the header asks for, and refuses with the memory message what the
// machine could not hold, leaving what it had.
TEST(FrameStore, GrowsAsFramesAreAskedFor) {
  LoadingHarness h;
  viewer::ViewerEnvironment& env = h.Environment;
  env.Ciclos = 100000;
  env.NumBodys = 1000;
  env.SpaceDimension = 3;
  ASSERT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), 0);
  ASSERT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, 1, h.Console()), 0);
  EXPECT_EQ(h.Store.ElementCount, 4096);  // the least room, over one frame of 3000
  for (int k = 0; k < 3000; ++k) h.Store.Elements[k] = static_cast<float>(k);
  ASSERT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, 2, h.Console()), 0);
  EXPECT_EQ(h.Store.ElementCount, 8192);
  ASSERT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, 5, h.Console()), 0);
  EXPECT_EQ(h.Store.ElementCount, 16384);
  for (int k = 0; k < 3000; ++k) ASSERT_EQ(h.Store.Elements[k], static_cast<float>(k));

  env.Ciclos = 6;  // room for 7 frames: the doubling stops there
  h.Store.ReservedFrames = 7;
  ASSERT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, 6, h.Console()), 0);
  EXPECT_EQ(h.Store.ElementCount, 21000);

  h.Store.ReservedFrames = INT64_C(1) << 40;
  EXPECT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, INT64_C(1) << 40, h.Console()), 1);
  EXPECT_EQ(h.Output(), kRefused);
  EXPECT_EQ(h.Store.ElementCount, 21000);
  EXPECT_EQ(h.Store.Elements[2999], 2999.0f);
}

TEST(FrameStore, EstimateOnlyWithTechnicalMessages) {
  LoadingHarness h;
  h.Environment.Ciclos = 100;
  h.Environment.NumBodys = 2;
  h.Environment.SpaceDimension = 2;
  EXPECT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), 0);
  h.Environment.NumBodys = 0;
  EXPECT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), 1);
  EXPECT_EQ(h.Output(), kRefused);
}

TEST(FrameStore, ElementsAreFrameMajorThenBodyThenCoordinate) {
  viewer::ViewerEnvironment env;
  env.NumBodys = 3;
  env.SpaceDimension = 2;
  EXPECT_EQ(viewer::FrameElementIndex(env, 0, 0, 1), 1);
  EXPECT_EQ(viewer::FrameElementIndex(env, 0, 2, 0), 4);
  EXPECT_EQ(viewer::FrameElementIndex(env, 4, 1, 1), 27);
  env.NumBodys = 32767;
  env.SpaceDimension = 3;
  EXPECT_EQ(viewer::FrameElementIndex(env, 100000, 0, 0), std::int64_t{9830100000});
}

TEST(FrameStore, ReleaseGivesTheBlockBack) {
  LoadingHarness h;
  h.Environment.Ciclos = 4;
  h.Environment.NumBodys = 1;
  h.Environment.SpaceDimension = 1;
  ASSERT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, h.TechMessages, h.Console()), 0);
  ASSERT_EQ(viewer::MakeRoomForFrames(h.Store, h.Environment, 5, h.Console()), 0);
  h.Store.StoredFrames = 5;
  EXPECT_EQ(viewer::ReleaseFrameStore(h.Store), 0);
  EXPECT_EQ(h.Store.Elements, nullptr);
  EXPECT_EQ(h.Store.ElementCount, 0);
  EXPECT_EQ(h.Store.ReservedFrames, 0);
  EXPECT_EQ(h.Store.StoredFrames, 0);
}

}  // namespace
