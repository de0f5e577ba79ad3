// The interaction laws, one row each.  A row is everything the program
// knows of a law: the source's named constant and the code it stands for,
// the law itself (the reference), and how the vector paths form it.  The
// scanner, the parser, the plain step and the vector paths all read the
// rows, so a new law is one row and its function (laws.cpp), a constant
// here, and its test.
#pragma once

#include <cstdint>
#include <span>

#include "engine/model/system_model.h"

namespace engine {

constexpr double kGravityConstant = -6.67e-11;  // the sign makes gravity a pull
constexpr double kCoulombConstant = 8.99e9;

// The codes a body's FieldKind holds: a law's, or Null for none.
enum LawCode : std::int16_t {
  kLawGrav = 0,
  kLawCoulomb = 1,
  kLawElast = 2,
  kLawUnitA = 3,
  kLawUnitR = 4,
  kLawNull = 255,  // no interaction in this field
};

// The signed magnitude of the acceleration that body j gives body i
// through field f at distance r (> 0): positive pushes i away from j.
using LawFunction = double (*)(const SystemModel& m, int i, int j, int f, float r);

// The acting body's part of a law's products, formed once a run: each law
// forms it first, in the same precision, for every pair.
using ActorFunction = double (*)(const BodyRecord& j, int f);

// The potential energy of a reciprocal pair (i, j) in field f at distance
// r (> 0), given the law's magnitude there as the law returned it (before
// it is rounded): what the energy report sums, for a law without a vector
// form.  The inverse-square forms have no such function: the potential of
// a magnitude c / r^2 is c / r, the magnitude times r times the mass of i,
// and the mass is taken out of each body's sum (PairPotential).
using PotentialFunction = double (*)(const SystemModel& m, int i, int j, int f, float r, double law);

// How the vector paths form a law from its actor factor: the same products
// in the same order as the law's function, so the bits are the same.
enum class LaneForm : std::int8_t {
  kActorOverSquare,                // actor / (r * r)
  kActorByReceiverOverSquareMass,  // (actor * q(i)) / ((r * r) * m(i))
  kLaneByLane,                     // the law's function, one lane at a time
};

struct LawRow {
  const char* Name;   // the source's named constant
  std::int16_t Code;  // what the constant stands for
  LawFunction Law;    // the reference
  LaneForm Lanes;
  ActorFunction Actor;          // for the forms that use an actor factor
  PotentialFunction Potential;  // for the law without a vector form
};

// Every law, in the order of their codes, which run from 0 without a gap.
std::span<const LawRow> Laws();

// The row of a code, or nullptr for Null and for codes no law has.
const LawRow* FindLaw(int code);

// The laws that the tests and the vector paths name.
double LawGrav(const SystemModel& m, int i, int j, int f, float r);
double LawCoulomb(const SystemModel& m, int i, int j, int f, float r);
double LawElast(const SystemModel& m, int i, int j, int f, float r);
double LawUnitA(const SystemModel& m, int i, int j, int f, float r);
double LawUnitR(const SystemModel& m, int i, int j, int f, float r);

// A spring's potential, k (r - L)^2 / 2, when both bodies' lists name each
// other with the same k and L; otherwise 0, for such a pair does not
// count.
double SpringPotential(const SystemModel& m, int i, int j, int f, float r, double law);

// The spring search of LawElast on its own: the list entry (k, L) of body
// i's list in field f for partner j.  True, with k and L set, when a
// triple names j; false when the list does not (or is no well-formed list).
bool FindSpring(const SystemModel& m, int i, int j, int f, float& k, float& restLength);

}  // namespace engine
