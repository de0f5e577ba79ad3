/*
 * Runs the body table step by itself on an engine with empty source text: the tests set the body
 * count and the message option by hand, then compare return code, table size and console text.
 */
#include "engine/model/body_table.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/reading_steps.h"

namespace {

using engine_test::EngineOnText;

struct ReserveCase {
  int Bodies;
  int Tech;
  const char* Console;
};

TEST(BodyTable, ReservesOneRecordPerBodyAndReportsTheEstimate) {
  // The estimate is 92 bytes a body in units of 1024: 32767 * 92 / 1024 = 2943.9. Tech 0 prints
  // nothing, and 0 bodies still succeed.
  const ReserveCase cases[] = {
      {3, 1, " TEC: Memoria requerida 0.3 Kb\n"},
      {3, 0, ""},
      {0, 1, " TEC: Memoria requerida 0.0 Kb\n"},
      {32767, 2, " TEC: Memoria requerida 2943.9 Kb\n"},
  };
  for (const ReserveCase& c : cases) {
    EngineOnText t("");
    t.e->Model.Environment.NumBodys = static_cast<std::int16_t>(c.Bodies);
    t.e->Options.TechMessages = static_cast<std::int16_t>(c.Tech);
    EXPECT_EQ(engine_test::ReserveBodyTableOf(*t.e), 0) << c.Bodies;
    EXPECT_EQ(t.e->Model.BodyTable.size(), static_cast<std::size_t>(c.Bodies));
    EXPECT_EQ(t.Console(), c.Console) << c.Bodies;
    EXPECT_EQ(engine::ReleaseBodyTable(t.e->Model), 0);
    EXPECT_TRUE(t.e->Model.BodyTable.empty());
  }
}

TEST(BodyTable, RefusesANegativeCount) {
  EngineOnText t("");
  t.e->Model.Environment.NumBodys = -1;
  EXPECT_EQ(engine_test::ReserveBodyTableOf(*t.e), 1);
  EXPECT_EQ(t.Console(), " ERROR - No puedo conseguir memoria\n");
}

}  // namespace
