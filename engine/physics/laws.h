// The five interaction laws and the law table through which the
// integration step calls them.
#pragma once

#include "engine/model/system_model.h"

namespace engine {

constexpr double kGravityConstant = -6.67e-11;  // the sign makes gravity a pull
constexpr double kCoulombConstant = 8.99e9;

using LawFunction = double (*)(const SystemModel& m, int i, int j, int f, float r);

// Each returns the signed magnitude of the acceleration that body j gives
// body i through field f at distance r (> 0): positive pushes i away from j.
// These are the reference.  The vector paths form the same products in the
// same order, from the acting body's factor that ActorFactor (in
// acceleration_kernel.cpp) takes once a body; acceleration_kernel_test and
// the engine fuzzer hold them to these, bit for bit.
double LawGrav(const SystemModel& m, int i, int j, int f, float r);
double LawCoulomb(const SystemModel& m, int i, int j, int f, float r);
double LawElast(const SystemModel& m, int i, int j, int f, float r);
double LawUnitA(const SystemModel& m, int i, int j, int f, float r);
double LawUnitR(const SystemModel& m, int i, int j, int f, float r);

// The law of each code, indexed by LawCode: fixed for every run.
constexpr LawFunction LawTable[kLawCount] = {LawGrav, LawCoulomb, LawElast, LawUnitA, LawUnitR};
static_assert(LawTable[kLawGrav] == LawGrav && LawTable[kLawCoulomb] == LawCoulomb && LawTable[kLawElast] == LawElast &&
                  LawTable[kLawUnitA] == LawUnitA && LawTable[kLawUnitR] == LawUnitR,
              "the law table is indexed by LawCode");

// The spring search of LawElast on its own: the list entry (k, L) of body
// i's list in field f for partner j.  True, with k and L set, when a
// triple names j; false when the list does not (or is no well-formed list).
bool FindSpring(const SystemModel& m, int i, int j, int f, float& k, float& restLength);

}  // namespace engine
