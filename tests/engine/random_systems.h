// Random systems for the tests of the acceleration phase and the
// potential: every law, exclusion and spring lists, coincident bodies and
// unused fields, in a handful of shapes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/laws.h"

namespace engine {

struct SystemShape {
  const char* Name;
  int Bodies;
  int Dimensions;
  int Fields;
  unsigned Seed;
  int Springs;     // 1: fields of law Elast with spring lists
  int Exclusions;  // 1: exclusion lists, some out of order or listing their owner
};

inline constexpr SystemShape kShapes[] = {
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
inline int AddList(Engine& e, const std::vector<float>& items) {
  const int start = e.Model.Pool.ListFill;
  for (float v : items) e.Model.Pool.Slot[e.Model.Pool.ListFill++] = v;
  e.Model.Pool.Slot[e.Model.Pool.ListFill++] = static_cast<float>(e.Model.Environment.NumBodys);
  return start;
}

inline Engine MakeSystem(const SystemShape& s) {
  std::mt19937 rng(s.Seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };

  Engine e;
  e.Model.Environment.NumBodys = static_cast<std::int16_t>(s.Bodies);
  e.Model.Environment.SpaceDimension = static_cast<std::int16_t>(s.Dimensions);
  e.Model.Environment.NumCampos = static_cast<std::int16_t>(s.Fields);
  e.Model.Environment.IncTemporal = 0.01f;
  e.Model.Pool.ListFill = 1;
  e.Model.BodyTable.assign(s.Bodies, BodyRecord{});

  // The codes of each field: mostly one law per field, as real systems have,
  // with Null and codes outside the table mixed in.
  constexpr std::int16_t kCodes[] = {kLawGrav, kLawCoulomb, kLawUnitA, kLawUnitR, kLawNull, 9, -4};
  std::int16_t fieldLaw[kMaxFields];
  for (int f = 0; f < kMaxFields; ++f) fieldLaw[f] = kCodes[pick(4)];
  if (s.Springs && s.Fields > 1) fieldLaw[1] = kLawElast;

  for (int i = 0; i < s.Bodies; ++i) {
    BodyRecord& b = e.Model.BodyTable[i];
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
    if (pick(2) == 0)
      std::memcpy(e.Model.BodyTable[i].PositionA, e.Model.BodyTable[pick(i)].PositionA, sizeof(float) * 3);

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
      e.Model.BodyTable[i].FieldParam[1] = pick(8) == 0 ? static_cast<float>(uniform(-5, 5)) : AddList(e, triples);
    }
  }
  if (s.Exclusions) {
    for (int i = 0; i < s.Bodies; ++i) {
      if (pick(3) == 0) continue;
      std::vector<float> listed;
      for (int t = pick(5); t > 0; --t) listed.push_back(static_cast<float>(pick(s.Bodies)));
      if (pick(2) == 0) listed.push_back(static_cast<float>(i));
      if (pick(3) != 0) std::sort(listed.begin(), listed.end());
      e.Model.BodyTable[i].ExclusionStart = static_cast<std::int16_t>(AddList(e, listed));
    }
  }
  return e;
}

}  // namespace engine
