#include "viewer/movement_reader.h"

#include <algorithm>

#include "common/integer_conversion.h"
#include "viewer/frame_store.h"
#include "viewer/movement_scanner.h"

namespace viewer {

namespace {

TokenCode Current(const Viewer& v) { return v.MovementScanner.CurrentToken; }

// What an expectation inside the movement block leaves the reading to do.
constexpr int kReadOn = 0;
constexpr int kInputEnded = 1;  // nothing more will come
constexpr int kStray = 2;       // a token that no expectation in a record takes

// A word, a stray '=' or ';', or a byte that starts no token: every later
// expectation inside the records would fail on it again, so a record stops
// at the first one instead of writing the same message for every number
// still to come.
int IsStray(TokenCode t) {
  return t != '{' && t != '}' && t != ',' && t != kNumberToken && t != kEndOfInput;
}

// An expectation inside the movement block: kInputEnded or kStray when it
// failed on the end of the input or on a stray token, so the caller stops
// instead of reporting every token still missing.
int ExpectInRecord(Viewer& v, TokenCode code) {
  if (ExpectMovementToken(v, code) == 0) return kReadOn;
  if (Current(v) == kEndOfInput) return kInputEnded;
  return IsStray(Current(v)) ? kStray : kReadOn;
}

// Frame f from element `from` to its end takes LastNumber, as each of
// those positions would after a stray token.
void FillRestOfFrame(Viewer& v, std::int32_t frame, std::int64_t from) {
  float* block = v.Store.Elements.get();
  std::fill(block + from, block + FrameElementIndex(v.Environment, frame + 1, 0, 0), v.LastNumber);
}

// Only the raw bytes of a skipped record get past a stray token: when
// every record is kept nothing ever will, and the step fails at once
// rather than after Ciclos rounds of the same messages.
int StopsReading(const ViewerEnvironment& env, int status) {
  return status == kInputEnded || (status == kStray && env.Steep == 1);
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
  int status = kReadOn;
  if (Current(v) == '{' && dimension > 0) {
    d = ReadCoordinatesInPlace(v, &FrameElement(v, frame, body, 0), dimension);
    if (d == dimension) return kReadOn;
  } else {
    status = ExpectInRecord(v, '{');
  }
  for (; status == kReadOn && d < dimension; ++d) {
    // Stored before it is checked: a missing number leaves the one before.
    FrameElement(v, frame, body, d) = v.LastNumber;
    status = ExpectInRecord(v, kNumberToken);
    if (status == kReadOn && d < dimension - 1) status = ExpectInRecord(v, ',');
  }
  if (status == kReadOn) status = ExpectInRecord(v, '}');
  if (status == kStray) FillRestOfFrame(v, frame, FrameElementIndex(v.Environment, frame, body, d));
  return status;
}

int ReadRecord(Viewer& v, std::int32_t frame) {
  int status = ExpectInRecord(v, '{');
  if (status == kStray) FillRestOfFrame(v, frame, FrameElementIndex(v.Environment, frame, 0, 0));
  const int bodies = v.Environment.NumBodys;
  for (int b = 0; status == kReadOn && b < bodies; ++b) {
    status = ReadPosition(v, frame, b);
    if (status == kReadOn && b < bodies - 1) {
      status = ExpectInRecord(v, ',');
      if (status == kStray) FillRestOfFrame(v, frame, FrameElementIndex(v.Environment, frame, b + 1, 0));
    }
  }
  if (status == kReadOn) status = ExpectInRecord(v, '}');
  return status;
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
    int status;
    if (r % env.Steep == 0) {
      status = ReadRecord(v, v.Store.StoredFrames);
      if (status != kInputEnded) ++v.Store.StoredFrames;
    } else {
      status = SkipRecord(v);
    }
    if (StopsReading(env, status)) return 1;
    if (r < env.Ciclos - 1 && StopsReading(env, ExpectInRecord(v, ','))) return 1;
  }
  std::fprintf(v.Console, "\r Lectura de movimientos OK.                            \n");
  return ExpectMovementToken(v, '}');
}

}  // namespace viewer
