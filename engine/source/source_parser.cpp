#include "engine/source/source_parser.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/integer_conversion.h"
#include "common/progress_line.h"
#include "engine/output/number_format.h"
#include "engine/physics/laws.h"
#include "engine/source/source_scanner.h"

namespace engine {

namespace {

// Expects ',' after every item of a braced group but the last.
void ExpectSeparator(SourceScanner& s, int index, int count) {
  if (index < count - 1) Expect(s, ',');
}

// A value in an error line is written as the movement file writes a real.
struct RealText {
  char Chars[kRealTextMax + 1];
};

RealText TextOf(double value) {
  RealText t;
  t.Chars[FormatReal(value, t.Chars)] = '\0';
  return t;
}

// " ERROR - KEY = VALUE fuera de rango (LIMITS)", counted as an error.
void RangeError(SourceScanner& s, const char* key, double value, const char* limits) {
  if (CountError(s))
    std::fprintf(s.Console, " ERROR - %s = %s fuera de rango (%s)\n", key, TextOf(value).Chars, limits);
}

bool OutsideRange(float read, long long low, long long high) {
  long long v = common::TruncClamped(read);
  return v < low || v > high;
}

// Stores one number into the pool; a pool that is full takes no more, and
// the list that met the end is reported once.
void StoreListEntry(SourceScanner& s, ListPool& pool, float value, bool& overflowed) {
  if (pool.ListFill < kListPoolSlots) {
    pool.Slot[pool.ListFill] = value;
    ++pool.ListFill;
    return;
  }
  if (!overflowed) {
    if (CountError(s))
      std::fprintf(s.Console, " ERROR - Las listas no caben en la reserva de %d entradas\n", kListPoolSlots - 1);
    overflowed = true;
  }
}

// Appends one braced list to the pool and returns the slot of its first entry.
int ReadList(SourceScanner& s, SystemModel& m) {
  bool overflowed = false;
  Expect(s, '{');
  const int start = m.Pool.ListFill;
  for (;;) {
    StoreListEntry(s, m.Pool, s.CurrentNumber, overflowed);
    Expect(s, kNumber);
    if (s.CurrentToken != ',') break;
    Expect(s, ',');
  }
  // Every list ends with NumBodys, which is no body's index.
  StoreListEntry(s, m.Pool, static_cast<float>(m.Environment.NumBodys), overflowed);
  Expect(s, '}');
  return start;
}

void ReadVector(SourceScanner& s, int dims, float* initial, float* other) {
  Expect(s, '{');
  for (int d = 0; d < dims; ++d) {
    initial[d] = s.CurrentNumber;
    other[d] = 0.0f;
    Expect(s, kNumber);
    ExpectSeparator(s, d, dims);
  }
  Expect(s, '}');
}

void ReadExclusion(SourceScanner& s, SystemModel& m, BodyRecord& b) {
  if (s.CurrentToken == kNumber && s.CurrentNumber == 0.0f) {
    b.ExclusionStart = 0;
    Expect(s, kNumber);
    return;
  }
  b.ExclusionStart = static_cast<std::int16_t>(ReadList(s, m));
}

// A code the source may give a field: a law's, or Null.
bool IsLawCode(long long code) { return code == kLawNull || (code >= 0 && code < std::ssize(Laws())); }

void ReadKinds(SourceScanner& s, int fields, BodyRecord& b, int i) {
  Expect(s, '{');
  for (int f = 0; f < fields; ++f) {
    float kind = s.CurrentNumber;
    b.FieldKind[f] = common::TruncToInt16(kind);
    // Only a written number is judged: a missing one is already an error.
    if (s.CurrentToken == kNumber) {
      long long code = common::TruncClamped(kind);
      if (!IsLawCode(code) && CountError(s))
        std::fprintf(s.Console, " ERROR - Ley = %s fuera de rango (0 a %zu o %d); cuerpo %d, campo %d\n",
                     TextOf(kind).Chars, Laws().size() - 1, kLawNull, i, f);
    }
    Expect(s, kNumber);
    ExpectSeparator(s, f, fields);
  }
  Expect(s, '}');
}

void ReadParams(SourceScanner& s, SystemModel& m, BodyRecord& b, int i) {
  const int fields = m.Environment.NumCampos;
  Expect(s, '{');
  for (int f = 0; f < fields; ++f) {
    if (s.CurrentToken == '{') {
      const std::int64_t line = s.LineNumber;
      const int start = ReadList(s, m);
      b.FieldParam[f] = static_cast<float>(start);
      // Field 0 is the mass, whatever its law: a list there makes the
      // mass the list's place in the pool.
      if (f == 0)
        Warn(s, line,
             "Una lista en el campo 0 del cuerpo " + std::to_string(i) + ": su masa es su indice en la reserva, " +
                 std::to_string(start));
    } else {
      b.FieldParam[f] = s.CurrentNumber;
      Expect(s, kNumber);
    }
    ExpectSeparator(s, f, fields);
  }
  Expect(s, '}');
}

// One body into record i.
void ReadBody(SourceScanner& s, SystemModel& m, int i) {
  const EngineEnvironment& env = m.Environment;
  BodyRecord& b = m.BodyTable[i];
  Expect(s, '{');
  ReadVector(s, env.SpaceDimension, b.PositionA, b.PositionB);
  Expect(s, ',');
  ReadVector(s, env.SpaceDimension, b.VelocityA, b.VelocityB);
  Expect(s, ',');
  if (env.SinInteraccion != 0) {
    ReadExclusion(s, m, b);
    Expect(s, ',');
  } else {
    b.ExclusionStart = 0;
  }
  ReadKinds(s, env.NumCampos, b, i);
  Expect(s, ',');
  ReadParams(s, m, b, i);
  Expect(s, '}');
}

// The keys whose absence is worth a word: each counts as 0, and 0 is no
// sound value for any of them.  SinInteraccion is left out: its 0 is No,
// what a source without exclusion lists means.
struct CountedKey {
  TokenCode Key;
  const char* Name;
};
constexpr CountedKey kCountedKeys[] = {{kTiempo, "Tiempo"},
                                       {kIncTemporal, "IncTemporal"},
                                       {kSpaceDimension, "SpaceDimension"},
                                       {kNumCampos, "NumCampos"},
                                       {kNumBodys, "NumBodys"}};

// The keys given, one bit each by token code.
using KeysGiven = unsigned;
KeysGiven KeyBit(TokenCode key) { return 1u << (key - kTodos); }

// At the end of the block (line: where it ended), one warning for each
// key not given.
void WarnOfMissingKeys(const SourceScanner& s, KeysGiven given, std::int64_t line) {
  for (const CountedKey& k : kCountedKeys)
    if ((given & KeyBit(k.Key)) == 0) Warn(s, line, std::string("DefEntorno no da ") + k.Name + ": vale 0");
}

// One "key = number ;" entry of DefEntorno.
void AssignEnvironmentKey(SourceScanner& s, EngineEnvironment& env, KeysGiven& given) {
  const TokenCode key = s.CurrentToken;
  switch (key) {
    case kSinInteraccion:
    case kTiempo:
    case kIncTemporal:
    case kSpaceDimension:
    case kNumCampos:
    case kNumBodys: break;
    case kEndOfInput: return;
    default:
      // Anything else ends the block as its closing brace would.
      s.CurrentToken = '}';
      return;
  }
  given |= KeyBit(key);
  Expect(s, key);
  Expect(s, '=');
  // Stored before the number is tested: a missing '=' still takes the
  // number that follows, and a missing number leaves the last value read.
  const float value = s.CurrentNumber;
  const std::int16_t truncated = common::TruncToInt16(value);
  switch (key) {
    case kSinInteraccion: env.SinInteraccion = truncated; break;
    case kTiempo:
      env.Tiempo = truncated;
      env.TiempoRead = value;
      break;
    case kIncTemporal: env.IncTemporal = value; break;
    case kSpaceDimension:
      env.SpaceDimension = truncated;
      env.SpaceDimensionRead = value;
      break;
    case kNumCampos:
      env.NumCampos = truncated;
      env.NumCamposRead = value;
      break;
    default:
      env.NumBodys = truncated;
      env.NumBodysRead = value;
      break;
  }
  Expect(s, kNumber);
  Expect(s, ';');
}

// Refuses the environment values the model has no room for: one message
// and one counted error per value.
void CheckEnvironmentRanges(SourceScanner& s, const EngineEnvironment& env) {
  if (OutsideRange(env.SpaceDimensionRead, 1, kMaxDimensions))
    RangeError(s, "SpaceDimension", env.SpaceDimensionRead, "1 a 3");
  if (OutsideRange(env.NumCamposRead, 0, kMaxFields)) RangeError(s, "NumCampos", env.NumCamposRead, "0 a 5");
  if (OutsideRange(env.NumBodysRead, 0, 32767)) RangeError(s, "NumBodys", env.NumBodysRead, "0 a 32767");
  const bool tiempoOk = !OutsideRange(env.TiempoRead, -32768, 32767);
  if (!tiempoOk) RangeError(s, "Tiempo", env.TiempoRead, "-32768 a 32767");
  const bool stepOk = env.IncTemporal != 0.0f && std::isfinite(env.IncTemporal);
  if (!stepOk) RangeError(s, "IncTemporal", env.IncTemporal, "distinto de 0 y finito");
  // The cycle count is judged only when both of its terms are sound, so one
  // bad value is one error.
  if (tiempoOk && stepOk) {
    const double cycles = CyclesOf(env);
    if (!(cycles >= 0 && cycles <= 2147483646.0)) RangeError(s, "Tiempo / IncTemporal", cycles, "0 a 2147483646");
  }
}

// The verdict on a block once its closing brace matched: with errors, the
// failure line and the count; without, the success line.
int CloseBlock(SourceScanner& s, const char* failed, const char* read) {
  if (s.ErrorCount != 0) {
    std::fputs(failed, s.Console);
    std::fprintf(s.Console, " QUIT. Se cometieron %lld errores\n", static_cast<long long>(s.ErrorCount));
    return 1;
  }
  std::fputs(read, s.Console);
  return 0;
}

}  // namespace

int ReadEnvironment(SourceScanner& s, SourceInput& in, const std::string& sourceName, std::FILE* console,
                    EngineEnvironment& env) {
  StartScanner(s, in, sourceName, console);
  env.SinInteraccion = 0;
  s.CurrentToken = NextToken(s);
  if (Expect(s, kDefEntorno) || Expect(s, '=') || Expect(s, '{')) return 1;
  KeysGiven given = 0;
  while (s.CurrentToken != '}' && s.CurrentToken != kEndOfInput) AssignEnvironmentKey(s, env, given);
  if (s.CurrentToken == '}') WarnOfMissingKeys(s, given, s.LineNumber);
  if (Expect(s, '}')) return 1;
  CheckEnvironmentRanges(s, env);
  return CloseBlock(s, " Lectura de entorno con errores\n", " Lectura de entorno OK.\n");
}

int ReadSystem(SourceScanner& s, SystemModel& m) {
  m.Pool.ListFill = 1;
  if (Expect(s, kDefSistema) || Expect(s, '=') || Expect(s, '{')) return 1;
  const int n = m.Environment.NumBodys;
  common::ProgressLine progress{" Leyendo sistema fisico. Hecho %d %%\r"};
  for (int i = 0; i < n; ++i) {
    if (s.ShowsProgress) {
      common::ShowProgress(progress, i, n, s.Console);
      std::fflush(s.Console);
    }
    ReadBody(s, m, i);
    if (i < n - 1 && Expect(s, ',')) return 1;
  }
  if (Expect(s, '}')) return 1;
  // Padded to 41 characters, so they cover the progress line left open.
  return CloseBlock(s, " Lectura de sistema con errores          \n", " Lectura de sistema OK.                  \n");
}

}  // namespace engine
