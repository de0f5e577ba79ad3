// The engine's in-memory model of the physical system: the environment,
// one record per body, the pool of lists, and the two flags of the
// integration that say which buffers are current and whether the next kick
// is the run's first.  The parser fills it, the step advances it, the laws
// read it and the writer writes its positions.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

constexpr int kMaxDimensions = 3;
constexpr int kMaxFields = 5;

// Room of the list pool.  Slot 0 is never written, so a list start of 0
// always means "no list".
constexpr int kListPoolSlots = 32767;

struct EngineEnvironment {
  std::int16_t Tiempo = 0;
  float IncTemporal = 0.0f;
  std::int16_t SpaceDimension = 0;
  std::int16_t NumCampos = 0;
  std::int16_t NumBodys = 0;
  std::int16_t SinInteraccion = 0;
  std::int32_t CycleCount = 0;  // CyclesOf, set when the simulation starts

  // The numbers as read from the source, before narrowing into the fields
  // above, so that values outside the model are refused instead of wrapped.
  float TiempoRead = 0.0f;
  float SpaceDimensionRead = 0.0f;
  float NumCamposRead = 0.0f;
  float NumBodysRead = 0.0f;
};

// The number of integration steps of a run: Tiempo over the single-
// precision IncTemporal, divided in double precision and truncated toward
// zero.  Kept a real, so that a quotient the cycle counter has no room for
// is refused before it is narrowed into CycleCount.
inline double CyclesOf(const EngineEnvironment& env) {
  return std::trunc(static_cast<double>(env.Tiempo) / env.IncTemporal);
}

// One body.  Laid out without gaps: 20 four-byte reals and 6 two-byte
// integers, 92 bytes, the size the memory estimate uses.
struct BodyRecord {
  float PositionA[3];
  float PositionB[3];
  float VelocityA[3];
  float VelocityB[3];
  float Acceleration[3];
  float FieldParam[5];
  std::int16_t FieldKind[5];
  std::int16_t ExclusionStart;
};
static_assert(sizeof(BodyRecord) == 92, "a body record is 92 bytes");

struct ListPool {
  float Slot[kListPoolSlots] = {};
  std::int16_t ListFill = 0;
};

struct SystemModel {
  EngineEnvironment Environment;
  std::vector<BodyRecord> BodyTable;
  ListPool Pool;
  std::int16_t CurrentBuffer = 1;  // 1: the A buffers are current, 0: the B buffers
  std::int16_t FirstStep = 1;      // 1 until the first cycle is done: its kick is half a step
};

// The current and the new buffers of a body, as CurrentBuffer selects them.
inline float* CurrentPosition(const SystemModel& m, BodyRecord& b) {
  return m.CurrentBuffer ? b.PositionA : b.PositionB;
}
inline float* NewPosition(const SystemModel& m, BodyRecord& b) { return m.CurrentBuffer ? b.PositionB : b.PositionA; }
inline float* CurrentVelocity(const SystemModel& m, BodyRecord& b) {
  return m.CurrentBuffer ? b.VelocityA : b.VelocityB;
}
inline float* NewVelocity(const SystemModel& m, BodyRecord& b) { return m.CurrentBuffer ? b.VelocityB : b.VelocityA; }
inline const float* CurrentPosition(const SystemModel& m, const BodyRecord& b) {
  return m.CurrentBuffer ? b.PositionA : b.PositionB;
}
inline const float* CurrentVelocity(const SystemModel& m, const BodyRecord& b) {
  return m.CurrentBuffer ? b.VelocityA : b.VelocityB;
}

}  // namespace engine
