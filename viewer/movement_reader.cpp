#include "viewer/movement_reader.h"

#include "common/integer_conversion.h"
#include "viewer/frame_store.h"
#include "viewer/movement_scanner.h"

namespace viewer {

namespace {

TokenCode Current(const Viewer& v) { return v.MovementScanner.CurrentToken; }

// An expectation inside the movement block: 1 when it failed because the
// input has ended, so the caller stops instead of reporting every token
// still missing.
int ExpectInRecord(Viewer& v, TokenCode code) {
  return ExpectMovementToken(v, code) && Current(v) == kEndOfInput;
}

int IsEnvironmentKey(TokenCode t) {
  return t == kCiclos || t == kIncTemporal || t == kSpaceDimension || t == kNumBodys || t == kSteep;
}

void StoreKeyValue(ViewerEnvironment& env, TokenCode key, float value) {
  switch (key) {
    case kCiclos: env.Ciclos = common::TruncToInt32(value); break;
    case kIncTemporal: env.IncTemporal = value; break;
    case kSpaceDimension: env.SpaceDimension = common::TruncToInt16(value); break;
    case kNumBodys: env.NumBodys = common::TruncToInt16(value); break;
    case kSteep: env.Steep = common::TruncToInt16(value); break;
    default: break;
  }
}

}  // namespace

void AssignViewerKey(Viewer& v) {
  TokenCode key = Current(v);
  if (IsEnvironmentKey(key)) {
    ExpectMovementToken(v, key);
    ExpectMovementToken(v, '=');
    float value = v.LastNumber;
    ExpectMovementToken(v, kNumberToken);
    ExpectMovementToken(v, ';');
    StoreKeyValue(v.Environment, key, value);
    return;
  }
  // Anything else but ';' is reported and passed over, so the loop always
  // moves on.
  if (ExpectMovementToken(v, ';')) NextMovementToken(v);
}

int ReadMovementEnvironment(Viewer& v) {
  v.Environment.Steep = 1;
  NextMovementToken(v);
  std::fprintf(v.Console, " Leyendo entorno del sistema");
  if (ExpectMovementToken(v, kDefEntorno) || ExpectMovementToken(v, '=') ||
      ExpectMovementToken(v, '{'))
    return 1;
  while (Current(v) != '}' && Current(v) != kEndOfInput) AssignViewerKey(v);
  if (ExpectMovementToken(v, '}')) return 1;
  // Every Steep-th record is kept: 0 or less would divide by zero.
  if (v.Environment.Steep < 1) {
    std::fprintf(v.Console, " ERROR - Steep = %d fuera de rango (debe ser 1 o mas)\n",
                 v.Environment.Steep);
    return 1;
  }
  std::fprintf(v.Console, "\r Lectura del entorno OK.    \n");
  return 0;
}

int ReadPosition(Viewer& v, std::int32_t frame, int body) {
  const int dimension = v.Environment.SpaceDimension;
  int d = 0;
  if (Current(v) == '{' && dimension > 0) {
    d = ReadCoordinatesInPlace(v, &FrameElement(v, frame, body, 0), dimension);
    if (d == dimension) return 0;
  } else if (ExpectInRecord(v, '{')) {
    return 1;
  }
  for (; d < dimension; ++d) {
    // Stored before it is checked: a missing number leaves the one before.
    FrameElement(v, frame, body, d) = v.LastNumber;
    if (ExpectInRecord(v, kNumberToken)) return 1;
    if (d < dimension - 1 && ExpectInRecord(v, ',')) return 1;
  }
  return ExpectInRecord(v, '}');
}

int ReadRecord(Viewer& v, std::int32_t frame) {
  if (ExpectInRecord(v, '{')) return 1;
  const int bodies = v.Environment.NumBodys;
  for (int b = 0; b < bodies; ++b) {
    if (ReadPosition(v, frame, b)) return 1;
    if (b < bodies - 1 && ExpectInRecord(v, ',')) return 1;
  }
  return ExpectInRecord(v, '}');
}

int SkipRecord(Viewer& v) {
  MovementInput& in = v.MovementFile;
  int depth = 1;
  while (depth > 0) {
    // Whole stretches of the buffer at a time, unless a byte was put back
    // (after a word or a number) and must come first.
    if (in.PushedBack < 0 && in.Position < in.Length) {
      const unsigned char* p = in.Buffer.data() + in.Position;
      const unsigned char* end = in.Buffer.data() + in.Length;
      while (p < end) {
        int c = *p++;
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) break;
      }
      in.Position = static_cast<std::size_t>(p - in.Buffer.data());
      continue;
    }
    int c = ReadMovementByte(in);
    if (c < 0) break;
    if (c == '{') ++depth;
    else if (c == '}') --depth;
  }
  v.MovementScanner.CurrentToken = static_cast<TokenCode>(depth == 0 ? '}' : kEndOfInput);
  return ExpectInRecord(v, '}');
}

int ReadMovements(Viewer& v) {
  if (ExpectMovementToken(v, kMovSistema) || ExpectMovementToken(v, '=') ||
      ExpectMovementToken(v, '{'))
    return 1;
  const ViewerEnvironment& env = v.Environment;
  if (v.Options.TechMessages)
    std::fprintf(v.Console, "\n TEC: Leyendo %d ciclos\n", static_cast<int>(env.Ciclos));
  v.Store.StoredFrames = 0;
  for (std::int32_t r = 0; r < env.Ciclos; ++r) {
    // 64 bits: r * 100 passes 2^31 in files of more than 21 million records.
    int percent = static_cast<int>(std::int64_t{r} * 100 / env.Ciclos);
    std::fprintf(v.Console, "\r Leyendo movimientos del sistema. Hecho: %d %c", percent, '%');
    int ended;
    if (r % env.Steep == 0) {
      ended = ReadRecord(v, v.Store.StoredFrames);
      if (!ended) ++v.Store.StoredFrames;
    } else {
      ended = SkipRecord(v);
    }
    if (!ended && r < env.Ciclos - 1) ended = ExpectInRecord(v, ',');
    if (ended) return 1;
  }
  std::fprintf(v.Console, "\r Lectura de movimientos OK.                            \n");
  return ExpectMovementToken(v, '}');
}

}  // namespace viewer
