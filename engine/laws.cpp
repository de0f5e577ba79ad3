#include "engine/laws.h"

#include "common/integer_conversion.h"

namespace engine {

namespace {
double Mass(const Engine& e, int b) { return e.BodyTable[b].FieldParam[0]; }
double Param(const Engine& e, int b, int f) { return e.BodyTable[b].FieldParam[f]; }
}  // namespace

double LawGrav(const Engine& e, int, int j, int, float r) {
  double rr = static_cast<double>(r) * r;
  return (Mass(e, j) * kGravityConstant) / rr;
}

double LawCoulomb(const Engine& e, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return ((Param(e, j, f) * kCoulombConstant) * Param(e, i, f)) / (rr * Mass(e, i));
}

double LawUnitA(const Engine& e, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return ((-Param(e, j, f)) * Param(e, i, f)) / (rr * Mass(e, i));
}

double LawUnitR(const Engine& e, int i, int j, int f, float r) {
  double rr = static_cast<double>(r) * r;
  return (Param(e, j, f) * Param(e, i, f)) / (rr * Mass(e, i));
}

int FindSpring(const Engine& e, int i, int j, int f, float& k, float& restLength) {
  // Body i's own parameter in this field is the start of its spring list.
  // Only the slots written so far are searched, so a parameter that is no
  // list start, or a list that is not whole triples, cannot leave the pool.
  const int fill = e.Pool.ListFill;
  const float terminator = static_cast<float>(e.Environment.NumBodys);
  int s = common::TruncToInt16(e.BodyTable[i].FieldParam[f]);
  while (s >= 1 && s < fill) {
    float entry = e.Pool.Slot[s];
    if (entry == terminator) return 0;
    if (static_cast<double>(entry) == static_cast<double>(j)) {
      if (s + 2 >= fill) return 0;
      k = e.Pool.Slot[s + 1];
      restLength = e.Pool.Slot[s + 2];
      return 1;
    }
    s += 3;
  }
  return 0;
}

double LawElast(const Engine& e, int i, int j, int f, float r) {
  float k = 0.0f;
  float rest = 0.0f;
  if (!FindSpring(e, i, j, f, k, rest)) return 0.0;
  return ((-static_cast<double>(k)) * (static_cast<double>(r) - rest)) / Mass(e, i);
}

}  // namespace engine
