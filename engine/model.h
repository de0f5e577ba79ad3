// The engine's in-memory model of the physical system and its program-wide
// state.  Everything a run step works on is reachable from one Engine
// record, so a test can build a fresh one and run any step on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/held_console.h"
#include "engine/acceleration_kernel.h"
#include "engine/frame_selection.h"
#include "engine/program_texts.h"
#include "engine/run_files.h"
#include "engine/source_input.h"

namespace engine {

// Token codes of the source scanner.
using TokenCode = std::int16_t;
constexpr TokenCode kEndOfInput = -1;
constexpr TokenCode kUnknownToken = 0;
constexpr TokenCode kTodos = 246;
constexpr TokenCode kSinInteraccion = 247;
constexpr TokenCode kNumber = 248;
constexpr TokenCode kTiempo = 249;
constexpr TokenCode kIncTemporal = 250;
constexpr TokenCode kSpaceDimension = 251;
constexpr TokenCode kNumCampos = 252;
constexpr TokenCode kNumBodys = 253;
constexpr TokenCode kDefSistema = 254;
constexpr TokenCode kDefEntorno = 255;

// Interaction law codes stored in FieldKind.
enum LawCode : std::int16_t {
  kLawGrav = 0,
  kLawCoulomb = 1,
  kLawElast = 2,
  kLawUnitA = 3,
  kLawUnitR = 4,
  kLawNull = 255,
};
constexpr int kLawCount = 5;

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
  std::int32_t CycleCount = 0;

  // The numbers as read from the source, before narrowing into the fields
  // above, so that values outside the model are refused instead of wrapped.
  float TiempoRead = 0.0f;
  float SpaceDimensionRead = 0.0f;
  float NumCamposRead = 0.0f;
  float NumBodysRead = 0.0f;
};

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

struct ScannerState {
  TokenCode CurrentToken = 0;
  float CurrentNumber = 0.0f;
  // Line numbers and error counts are 64-bit and never wrap (they stop at
  // their largest value): a count that wrapped to 0 would pass a bad block.
  std::int64_t LineNumber = 0;
  std::int64_t ErrorCount = 0;
  int CommentUnclosed = 0;  // once set, the input has ended for good
};

struct Engine {
  // Run state.
  std::int16_t TechMessages = 0;
  std::string SourceName;
  std::string DestinationName;
  int DestinationDerived = 0;  // 1: no destination was named, it came from the source's name
  SourceInput SourceFile;
  DestinationOutput DestinationFile;

  // Where the program's messages go: standard output in a real run.
  std::FILE* Console = stdout;
  common::HeldConsole Held;  // the messages, until the movement file's place is known
  // The name that begins the program's lines on standard error.
  const char* ProgramName = kProgramName;

  EngineEnvironment Environment;
  std::vector<BodyRecord> BodyTable;
  ListPool Pool;
  ScannerState Scanner;

  std::int16_t CurrentBuffer = 1;
  std::int16_t FirstStep = 1;

  // Worker threads for the acceleration phase; 0 lets the engine choose.
  int Threads = 0;
  KernelState Kernel;
  FrameSelection Frames;  // --every
};

// The current and the new buffers of a body, as CurrentBuffer selects them.
inline float* CurrentPosition(const Engine& e, BodyRecord& b) {
  return e.CurrentBuffer ? b.PositionA : b.PositionB;
}
inline float* NewPosition(const Engine& e, BodyRecord& b) {
  return e.CurrentBuffer ? b.PositionB : b.PositionA;
}
inline float* CurrentVelocity(const Engine& e, BodyRecord& b) {
  return e.CurrentBuffer ? b.VelocityA : b.VelocityB;
}
inline float* NewVelocity(const Engine& e, BodyRecord& b) {
  return e.CurrentBuffer ? b.VelocityB : b.VelocityA;
}
inline const float* CurrentPosition(const Engine& e, const BodyRecord& b) {
  return e.CurrentBuffer ? b.PositionA : b.PositionB;
}

}  // namespace engine
