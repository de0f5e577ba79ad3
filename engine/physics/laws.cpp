#include "engine/physics/laws.h"

#include "common/integer_conversion.h"

namespace engine {

namespace {
double Mass(const SystemModel& m, int b) { return m.BodyTable[b].FieldParam[0]; }
double Param(const SystemModel& m, int b, int f) { return m.BodyTable[b].FieldParam[f]; }
}  // namespace

double LawGrav(const SystemModel& m, int, int j, int, float r) {
  double rr = static_cast<double>(r) * r;
  return (Mass(m, j) * kGravityConstant) / rr;
}

double LawCoulomb(const SystemModel& m, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return ((Param(m, j, f) * kCoulombConstant) * Param(m, i, f)) / (rr * Mass(m, i));
}

double LawUnitA(const SystemModel& m, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return ((-Param(m, j, f)) * Param(m, i, f)) / (rr * Mass(m, i));
}

double LawUnitR(const SystemModel& m, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return (Param(m, j, f) * Param(m, i, f)) / (rr * Mass(m, i));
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

double LawElast(const SystemModel& m, int i, int j, int f, float r) {
  float k = 0.0f;
  float rest = 0.0f;
  if (!FindSpring(m, i, j, f, k, rest)) return 0.0;
  return ((-static_cast<double>(k)) * (static_cast<double>(r) - rest)) / Mass(m, i);
}

}  // namespace engine
