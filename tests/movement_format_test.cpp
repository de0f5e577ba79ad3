// The movement file between the two programs: what the engine's writer
// writes, the viewer's reader reads back as the same header and the same
// positions (each as the six digits the file holds), for random systems
// in one, two and three dimensions, with and without --every.
#include "common/movement_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/output/movement_writer.h"
#include "engine/output/number_format.h"
#include "engine/physics/integration_step.h"
#include "engine/physics/time_loop.h"
#include "tests/engine/random_systems.h"
#include "tests/viewer/loading_harness.h"

namespace {

// A position component as the file holds it: the engine's six digits, read
// as the reader reads a number.
float AsWritten(float value) {
  char text[engine::kRealTextMax + 1];
  text[engine::FormatReal(value, text)] = '\0';
  return std::strtof(text, nullptr);
}

TEST(MovementFormat, WhatTheEngineWritesTheViewerReadsBack) {
  for (const engine::SystemShape& shape : engine::kShapes) {
    for (int every : {1, 2}) {
      engine::Engine e = engine::MakeSystem(shape);
      engine::SystemModel& m = e.Model;
      m.Environment.Tiempo = 1;
      m.Environment.IncTemporal = 0.2f;
      engine::StartSimulation(m);
      engine::FrameSelection frames{every};
      engine::MovementWriter w;
      engine::WriteEnvironmentHeader(w, m.Environment, frames);
      engine::OpenMovementBlock(w);
      std::vector<std::vector<float>> expected;  // the written frames, as the file holds them
      for (std::int32_t c = 0; c <= m.Environment.CycleCount; ++c) {
        if (c > 0) {
          engine::IntegrationStep(m);
          m.FirstStep = 0;
        }
        if (!engine::IsWrittenFrame(frames, c)) continue;
        engine::WriteFrame(w, m);
        expected.emplace_back();
        for (const engine::BodyRecord& b : m.BodyTable)
          for (int k = 0; k < m.Environment.SpaceDimension; ++k)
            expected.back().push_back(AsWritten(engine::CurrentPosition(m, b)[k]));
      }
      engine::CloseMovementBlock(w);

      const std::string where = std::string(shape.Name) + ", every " + std::to_string(every);
      loading_test::LoadingHarness h;
      h.SetMovementText(w.Pending);
      ASSERT_EQ(viewer::ReadMovementEnvironment(h.Reader()), 0) << where << "\n" << h.Output();
      EXPECT_EQ(h.Environment.Ciclos, static_cast<std::int32_t>(expected.size())) << where;
      EXPECT_EQ(h.Environment.NumBodys, shape.Bodies) << where;
      EXPECT_EQ(h.Environment.SpaceDimension, shape.Dimensions) << where;
      EXPECT_EQ(h.Environment.IncTemporal, AsWritten(engine::WrittenTimeStep(frames, 0.2f, m.Environment.CycleCount)));
      ASSERT_EQ(viewer::ReserveFrameStore(h.Store, h.Environment, false, h.Console()), 0) << where;
      ASSERT_EQ(viewer::ReadMovements(h.Reader()), 0) << where << "\n" << h.Output();
      ASSERT_EQ(h.Store.StoredFrames, static_cast<std::int32_t>(expected.size())) << where;
      for (std::size_t f = 0; f < expected.size(); ++f)
        for (int b = 0; b < shape.Bodies; ++b)
          for (int k = 0; k < shape.Dimensions; ++k)
            ASSERT_EQ(viewer::FrameElement(h.Store, h.Environment, static_cast<std::int32_t>(f), b, k),
                      expected[f][b * shape.Dimensions + k])
                << where << ", frame " << f << ", body " << b << ", coordinate " << k;
    }
  }
}

// The layout's texts are the format's: the writer's header opens and
// closes with them, and every word it writes is one the reader knows.
TEST(MovementFormat, TheHeaderIsWrittenInTheFormatsWords) {
  engine::EngineEnvironment env;
  env.IncTemporal = 0.5f;
  env.CycleCount = 2;
  env.NumBodys = 2;
  env.SpaceDimension = 2;
  engine::MovementWriter w;
  engine::WriteEnvironmentHeader(w, env, engine::FrameSelection{});
  EXPECT_EQ(w.Pending,
            "DefEntorno =\r\n{\r\n IncTemporal    = 0.5;\r\n Ciclos         = 3;\r\n NumBodys       = 2;\r\n"
            " SpaceDimension = 2;\r\n}\r\n\r\n");
  for (common::movement::TokenCode key : common::movement::kWrittenKeys) {
    const std::string_view name = common::movement::NameOf(key);
    std::string entry = " ";
    entry.append(name).append(" ");
    EXPECT_NE(w.Pending.find(entry), std::string::npos) << name;
    EXPECT_EQ(viewer::LookupMovementKeyword(name), key) << name;
  }
}

}  // namespace
