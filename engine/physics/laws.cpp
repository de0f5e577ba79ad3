#include "engine/physics/laws.h"

#include <iterator>

#include "common/integer_conversion.h"

namespace engine {

namespace {

double Mass(const SystemModel& m, int b) { return m.BodyTable[b].FieldParam[0]; }
double Param(const SystemModel& m, int b, int f) { return m.BodyTable[b].FieldParam[f]; }
double Square(float r) { return static_cast<double>(r) * r; }

// The actor factors: the acting body's part of each law's products.
double GravActor(const BodyRecord& j, int) { return static_cast<double>(j.FieldParam[0]) * kGravityConstant; }
double CoulombActor(const BodyRecord& j, int f) { return static_cast<double>(j.FieldParam[f]) * kCoulombConstant; }
double UnitAActor(const BodyRecord& j, int f) { return -static_cast<double>(j.FieldParam[f]); }
double UnitRActor(const BodyRecord& j, int f) { return static_cast<double>(j.FieldParam[f]); }

// The two forms of the inverse-square laws, as the vector paths form them.
double ActorOverSquare(double actor, float r) { return actor / Square(r); }
double ActorByReceiverOverSquareMass(const SystemModel& m, double actor, int i, int f, float r) {
  return (actor * Param(m, i, f)) / (Square(r) * Mass(m, i));
}

constexpr LawRow kLaws[] = {
    {"Grav", kLawGrav, LawGrav, LaneForm::kActorOverSquare, GravActor, nullptr},
    {"Coulomb", kLawCoulomb, LawCoulomb, LaneForm::kActorByReceiverOverSquareMass, CoulombActor, nullptr},
    {"Elast", kLawElast, LawElast, LaneForm::kLaneByLane, nullptr, SpringPotential},
    {"UnitA", kLawUnitA, LawUnitA, LaneForm::kActorByReceiverOverSquareMass, UnitAActor, nullptr},
    {"UnitR", kLawUnitR, LawUnitR, LaneForm::kActorByReceiverOverSquareMass, UnitRActor, nullptr},
};

constexpr bool CodesRunFromZero() {
  for (std::size_t c = 0; c < std::size(kLaws); ++c)
    if (kLaws[c].Code != static_cast<std::int16_t>(c) || kLaws[c].Code == kLawNull) return false;
  return true;
}
static_assert(CodesRunFromZero(), "FindLaw takes the row of a code at its index");

}  // namespace

std::span<const LawRow> Laws() { return kLaws; }

const LawRow* FindLaw(int code) {
  return code >= 0 && code < static_cast<int>(std::size(kLaws)) ? &kLaws[code] : nullptr;
}

// The acting body's mass in whatever field Grav stands; i's does not enter.
double LawGrav(const SystemModel& m, int, int j, int, float r) {
  return ActorOverSquare(GravActor(m.BodyTable[j], 0), r);
}

double LawCoulomb(const SystemModel& m, int i, int j, int f, float r) {
  return ActorByReceiverOverSquareMass(m, CoulombActor(m.BodyTable[j], f), i, f, r);
}

double LawUnitA(const SystemModel& m, int i, int j, int f, float r) {
  return ActorByReceiverOverSquareMass(m, UnitAActor(m.BodyTable[j], f), i, f, r);
}

double LawUnitR(const SystemModel& m, int i, int j, int f, float r) {
  return ActorByReceiverOverSquareMass(m, UnitRActor(m.BodyTable[j], f), i, f, r);
}

bool FindSpring(const SystemModel& m, int i, int j, int f, float& k, float& restLength) {
  // Body i's own parameter in this field is the start of its spring list.
  // Only the slots written so far are searched, so a parameter that is no
  // list start, or a list that is not whole triples, cannot leave the pool.
  const int fill = m.Pool.ListFill;
  const float terminator = static_cast<float>(m.Environment.NumBodys);
  int s = common::TruncToInt16(m.BodyTable[i].FieldParam[f]);
  while (s >= 1 && s < fill) {
    float entry = m.Pool.Slot[s];
    if (entry == terminator) return false;
    if (static_cast<double>(entry) == static_cast<double>(j)) {
      if (s + 2 >= fill) return false;
      k = m.Pool.Slot[s + 1];
      restLength = m.Pool.Slot[s + 2];
      return true;
    }
    s += 3;
  }
  return false;
}

double SpringPotential(const SystemModel& m, int i, int j, int f, float r, double) {
  float ki = 0, li = 0, kj = 0, lj = 0;
  if (!FindSpring(m, i, j, f, ki, li) || !FindSpring(m, j, i, f, kj, lj) || ki != kj || li != lj) return 0.0;
  const double stretch = static_cast<double>(r) - li;
  return ((0.5 * ki) * stretch) * stretch;
}

double LawElast(const SystemModel& m, int i, int j, int f, float r) {
  float k = 0.0f;
  float rest = 0.0f;
  if (!FindSpring(m, i, j, f, k, rest)) return 0.0;
  return ((-static_cast<double>(k)) * (static_cast<double>(r) - rest)) / Mass(m, i);
}

}  // namespace engine
