#include "engine/source_parser.h"

#include <cmath>
#include <cstdio>

#include "common/integer_conversion.h"
#include "engine/number_format.h"
#include "engine/source_scanner.h"

namespace engine {

namespace {

TokenCode Current(const Engine& e) { return e.Scanner.CurrentToken; }

// Expects ',' after every item of a braced group but the last.
void ExpectSeparator(Engine& e, int index, int count) {
  if (index < count - 1) Expect(e, ',');
}

// " ERROR - KEY = VALUE fuera de rango (LIMITS)", counted as an error.
void RangeError(Engine& e, const char* key, double value, const char* limits) {
  char text[kRealTextMax + 1];
  text[FormatReal(value, text)] = '\0';
  if (CountError(e)) std::fprintf(e.Console, " ERROR - %s = %s fuera de rango (%s)\n", key, text, limits);
}

int OutsideRange(float read, long long low, long long high) {
  long long v = common::TruncClamped(read);
  return v < low || v > high;
}

// Stores one number into the pool; a pool that is full takes no more, and
// the list that met the end is reported once.
void StoreListEntry(Engine& e, float value, int& overflowed) {
  ListPool& pool = e.Model.Pool;
  if (pool.ListFill < kListPoolSlots) {
    pool.Slot[pool.ListFill] = value;
    ++pool.ListFill;
    return;
  }
  if (!overflowed) {
    if (CountError(e))
      std::fprintf(e.Console, " ERROR - Las listas no caben en la reserva de %d entradas\n", kListPoolSlots - 1);
    overflowed = 1;
  }
}

void ReadVector(Engine& e, float* initial, float* other) {
  const int dims = e.Model.Environment.SpaceDimension;
  Expect(e, '{');
  for (int d = 0; d < dims; ++d) {
    initial[d] = e.Scanner.CurrentNumber;
    other[d] = 0.0f;
    Expect(e, kNumber);
    ExpectSeparator(e, d, dims);
  }
  Expect(e, '}');
}

void ReadExclusion(Engine& e, BodyRecord& b) {
  if (Current(e) == kNumber && e.Scanner.CurrentNumber == 0.0f) {
    b.ExclusionStart = 0;
    Expect(e, kNumber);
    return;
  }
  b.ExclusionStart = static_cast<std::int16_t>(ReadList(e));
}

void ReadKinds(Engine& e, BodyRecord& b, int i) {
  const int fields = e.Model.Environment.NumCampos;
  Expect(e, '{');
  for (int f = 0; f < fields; ++f) {
    float kind = e.Scanner.CurrentNumber;
    b.FieldKind[f] = common::TruncToInt16(kind);
    // Only a written number is judged: a missing one is already an error.
    if (Current(e) == kNumber) {
      long long code = common::TruncClamped(kind);
      if (!((code >= 0 && code < kLawCount) || code == kLawNull)) {
        char text[kRealTextMax + 1];
        text[FormatReal(kind, text)] = '\0';
        if (CountError(e))
          std::fprintf(e.Console, " ERROR - Ley = %s fuera de rango (0 a 4 o 255); cuerpo %d, campo %d\n",
                       text, i, f);
      }
    }
    Expect(e, kNumber);
    ExpectSeparator(e, f, fields);
  }
  Expect(e, '}');
}

void ReadParams(Engine& e, BodyRecord& b) {
  const int fields = e.Model.Environment.NumCampos;
  Expect(e, '{');
  for (int f = 0; f < fields; ++f) {
    if (Current(e) == '{') {
      b.FieldParam[f] = static_cast<float>(ReadList(e));
    } else {
      b.FieldParam[f] = e.Scanner.CurrentNumber;
      Expect(e, kNumber);
    }
    ExpectSeparator(e, f, fields);
  }
  Expect(e, '}');
}

// The verdict on a block once its closing brace matched: with errors, the
// failure line and the count; without, the success line.
int CloseBlock(Engine& e, const char* failed, const char* read) {
  if (e.Scanner.ErrorCount != 0) {
    std::fputs(failed, e.Console);
    std::fprintf(e.Console, " QUIT. Se cometieron %lld errores\n", static_cast<long long>(e.Scanner.ErrorCount));
    return 1;
  }
  std::fputs(read, e.Console);
  return 0;
}

}  // namespace

int ReadEnvironment(Engine& e) {
  e.Scanner.LineNumber = 1;
  e.Scanner.ErrorCount = 0;
  e.Model.Environment.SinInteraccion = 0;
  e.Scanner.CurrentToken = NextToken(e);
  if (Expect(e, kDefEntorno) || Expect(e, '=') || Expect(e, '{')) return 1;
  while (Current(e) != '}' && Current(e) != kEndOfInput) AssignEnvironmentKey(e);
  if (Expect(e, '}')) return 1;
  CheckEnvironmentRanges(e);
  return CloseBlock(e, " Lectura de entorno con errores\n", " Lectura de entorno OK.\n");
}

void AssignEnvironmentKey(Engine& e) {
  EngineEnvironment& env = e.Model.Environment;
  const TokenCode key = Current(e);
  switch (key) {
    case kSinInteraccion:
    case kTiempo:
    case kIncTemporal:
    case kSpaceDimension:
    case kNumCampos:
    case kNumBodys:
      break;
    case kEndOfInput:
      return;
    default:
      // Anything else ends the block as its closing brace would.
      e.Scanner.CurrentToken = '}';
      return;
  }
  Expect(e, key);
  Expect(e, '=');
  // Stored before the number is tested: a missing '=' still takes the
  // number that follows, and a missing number leaves the last value read.
  const float value = e.Scanner.CurrentNumber;
  const std::int16_t truncated = common::TruncToInt16(value);
  switch (key) {
    case kSinInteraccion: env.SinInteraccion = truncated; break;
    case kTiempo: env.Tiempo = truncated; env.TiempoRead = value; break;
    case kIncTemporal: env.IncTemporal = value; break;
    case kSpaceDimension: env.SpaceDimension = truncated; env.SpaceDimensionRead = value; break;
    case kNumCampos: env.NumCampos = truncated; env.NumCamposRead = value; break;
    default: env.NumBodys = truncated; env.NumBodysRead = value; break;
  }
  Expect(e, kNumber);
  Expect(e, ';');
}

void CheckEnvironmentRanges(Engine& e) {
  EngineEnvironment& env = e.Model.Environment;
  if (OutsideRange(env.SpaceDimensionRead, 1, kMaxDimensions))
    RangeError(e, "SpaceDimension", env.SpaceDimensionRead, "1 a 3");
  if (OutsideRange(env.NumCamposRead, 0, kMaxFields))
    RangeError(e, "NumCampos", env.NumCamposRead, "0 a 5");
  if (OutsideRange(env.NumBodysRead, 0, 32767))
    RangeError(e, "NumBodys", env.NumBodysRead, "0 a 32767");
  const int tiempoOk = !OutsideRange(env.TiempoRead, -32768, 32767);
  if (!tiempoOk) RangeError(e, "Tiempo", env.TiempoRead, "-32768 a 32767");
  const int stepOk = env.IncTemporal != 0.0f && std::isfinite(env.IncTemporal);
  if (!stepOk) RangeError(e, "IncTemporal", env.IncTemporal, "distinto de 0 y finito");
  // The cycle count is judged only when both of its terms are sound, so one
  // bad value is one error.
  if (tiempoOk && stepOk) {
    double cycles = std::trunc(static_cast<double>(env.Tiempo) / env.IncTemporal);
    if (!(cycles >= 0 && cycles <= 2147483646.0))
      RangeError(e, "Tiempo / IncTemporal", cycles, "0 a 2147483646");
  }
}

int ReadSystem(Engine& e) {
  e.Model.Pool.ListFill = 1;
  if (Expect(e, kDefSistema) || Expect(e, '=') || Expect(e, '{')) return 1;
  const int n = e.Model.Environment.NumBodys;
  for (int i = 0; i < n; ++i) {
    std::fprintf(e.Console, " Leyendo sistema fisico. Hecho %d %c\r", i * 100 / n, '%');
    std::fflush(e.Console);
    ReadBody(e, i);
    if (i < n - 1 && Expect(e, ',')) return 1;
  }
  if (Expect(e, '}')) return 1;
  // Padded to 41 characters, so they cover the progress line left open.
  return CloseBlock(e, " Lectura de sistema con errores          \n", " Lectura de sistema OK.                  \n");
}

void ReadBody(Engine& e, int i) {
  BodyRecord& b = e.Model.BodyTable[i];
  Expect(e, '{');
  ReadVector(e, b.PositionA, b.PositionB);
  Expect(e, ',');
  ReadVector(e, b.VelocityA, b.VelocityB);
  Expect(e, ',');
  if (e.Model.Environment.SinInteraccion != 0) {
    ReadExclusion(e, b);
    Expect(e, ',');
  } else {
    b.ExclusionStart = 0;
  }
  ReadKinds(e, b, i);
  Expect(e, ',');
  ReadParams(e, b);
  Expect(e, '}');
}

int ReadList(Engine& e) {
  int overflowed = 0;
  Expect(e, '{');
  const int start = e.Model.Pool.ListFill;
  for (;;) {
    StoreListEntry(e, e.Scanner.CurrentNumber, overflowed);
    Expect(e, kNumber);
    if (Current(e) != ',') break;
    Expect(e, ',');
  }
  StoreListEntry(e, static_cast<float>(e.Model.Environment.NumBodys), overflowed);
  Expect(e, '}');
  return start;
}

}  // namespace engine
