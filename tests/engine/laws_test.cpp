#include "engine/physics/laws.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using engine::SystemModel;

// Two bodies with the given masses and field-1 parameters.
std::unique_ptr<SystemModel> Pair(float m0, float q0, float m1, float q1) {
  auto e = std::make_unique<SystemModel>();
  e->Environment.NumBodys = 2;
  e->Environment.NumCampos = 2;
  e->BodyTable.assign(2, engine::BodyRecord{});
  e->BodyTable[0].FieldParam[0] = m0;
  e->BodyTable[0].FieldParam[1] = q0;
  e->BodyTable[1].FieldParam[0] = m1;
  e->BodyTable[1].FieldParam[1] = q1;
  return e;
}

// The pool every case of the table sees (the terminator is NumBodys, 2):
// at slot 1 a spring list that names only body 0, at 5 an exclusion list,
// at 7 a spring list that names body 1.  A search that ran on past the
// terminator of the list at 1 would land on the list at 7.
void FillPool(SystemModel& m) {
  const float slots[] = {0, 3, 0, 2, 0, 2, 1, 8, 0, 2};
  for (int s = 0; s < 10; ++s) m.Pool.Slot[1 + s] = slots[s];
  m.Pool.ListFill = 11;
}

struct LawCase {
  int Code;
  float MassI, ParamI, MassJ, ParamJ, R;
  double Expected;
};

TEST(LawTable, GivesEachLawsMagnitude) {
  const LawCase cases[] = {
      {engine::kLawGrav, 5, 7, 1e10f, 9, 1, -0.667},
      {engine::kLawGrav, 1, 0, 1e10f, 0, 2, -0.16675},
      {engine::kLawCoulomb, 1, 1e-5f, 1, 1e-5f, 1, 0.899},
      {engine::kLawCoulomb, 1, 1e-5f, 1, -1e-5f, 1, -0.899},
      {engine::kLawUnitA, 1, 3, 1, 2, 2, -1.5},
      {engine::kLawUnitR, 1, 3, 1, 2, 2, 1.5},
      {engine::kLawUnitR, 2, 3, 1, 2, 2, 0.75},
      {engine::kLawElast, 1, 1, 1, 7, 1, 0.0},  // body 0's list does not name body 1, the next list does
  };
  for (const LawCase& c : cases) {
    auto e = Pair(c.MassI, c.ParamI, c.MassJ, c.ParamJ);
    FillPool(*e);
    double g = engine::FindLaw(c.Code)->Law(*e, 0, 1, 1, c.R);
    EXPECT_NEAR(g, c.Expected, 1e-6 * std::abs(c.Expected)) << "law " << c.Code;
  }
}

TEST(LawTable, SpringsPullWhenStretchedAndPushWhenCompressed) {
  auto e = Pair(2, 1, 1, 0);
  // Body 0's list in field 1: the triple (1, 10, 1) and its terminator.
  e->Pool.Slot[1] = 1;
  e->Pool.Slot[2] = 10;
  e->Pool.Slot[3] = 1;
  e->Pool.Slot[4] = 2;
  e->Pool.ListFill = 5;
  auto elast = engine::LawElast;
  EXPECT_DOUBLE_EQ(elast(*e, 0, 1, 1, 1.5f), -2.5);
  EXPECT_DOUBLE_EQ(elast(*e, 0, 1, 1, 0.5f), 2.5);
  EXPECT_DOUBLE_EQ(elast(*e, 0, 1, 1, 1.0f), 0.0);
}

TEST(LawTable, TheFirstTripleNamingThePartnerDecides) {
  auto e = Pair(1, 1, 1, 0);
  const float list[] = {0, 0, 0, 1, 4, 0, 1, 8, 0, 2};
  for (int s = 0; s < 10; ++s) e->Pool.Slot[1 + s] = list[s];
  e->Pool.ListFill = 11;
  EXPECT_DOUBLE_EQ(engine::LawElast(*e, 0, 1, 1, 1.0f), -4.0);
  // A list that does not name the partner gives nothing.
  e->Pool.Slot[4] = 0;
  e->Pool.Slot[7] = 0;
  EXPECT_DOUBLE_EQ(engine::LawElast(*e, 0, 1, 1, 1.0f), 0.0);
}

// The last list of the pool may end in a triple cut short (an Elast list
// {1}: the partner and then the terminator).  The search finds the partner
// but must not read k and L from slots no list wrote.
TEST(LawTable, ASpringCutShortAtTheEndOfThePoolGivesNothing) {
  auto e = Pair(1, 1, 1, 0);
  e->Pool.Slot[1] = 1;  // the partner, body 1
  e->Pool.Slot[2] = 2;  // the terminator, NumBodys
  e->Pool.Slot[3] = 5;  // a slot no list wrote, with a value that would make a spring
  e->Pool.ListFill = 3;
  EXPECT_DOUBLE_EQ(engine::LawElast(*e, 0, 1, 1, 1.0f), 0.0);
  float k = -1, rest = -1;
  EXPECT_FALSE(engine::FindSpring(*e, 0, 1, 1, k, rest));
}

// The table is the one list of laws: every row is found by its code and
// nothing else is a law.
TEST(LawTable, EveryCodeFindsItsRowAndNullNoneAtAll) {
  const auto laws = engine::Laws();
  ASSERT_EQ(laws.size(), 5u);
  const char* names[] = {"Grav", "Coulomb", "Elast", "UnitA", "UnitR"};
  for (std::size_t c = 0; c < laws.size(); ++c) {
    EXPECT_EQ(engine::FindLaw(static_cast<int>(c)), &laws[c]);
    EXPECT_STREQ(laws[c].Name, names[c]);
  }
  for (int code : {-1, 5, 254, int{engine::kLawNull}, 32767}) EXPECT_EQ(engine::FindLaw(code), nullptr) << code;
}

}  // namespace
