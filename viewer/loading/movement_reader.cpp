#include "viewer/loading/movement_reader.h"

#include <cstddef>
#include <cstdio>

#include "common/integer_conversion.h"
#include "common/progress_line.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_scanner.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

// The scanner on the viewer's movement file, reporting on its console.
TokenCode Current(const Viewer& v) { return v.MovementScanner.CurrentToken; }
void Next(Viewer& v) { NextMovementToken(v.MovementScanner, v.MovementFile); }
int Expect(Viewer& v, TokenCode code) {
  return ExpectMovementToken(v.MovementScanner, v.MovementFile, v.Console, code);
}

// What an expectation inside the movement block leaves the reading to do.
enum RecordStatus : int {
  kReadOn,
  kInputEnded,  // nothing more will come
  kStray,       // a token that no expectation in a record takes
};

// A word, a stray '=' or ';', or a byte that starts no token: every later
// expectation inside the records would fail on it again, so the reading
// stops at the first one instead of writing the same message for every
// number still to come, and instead of filling with LastNumber frames the
// file never held.
bool IsStray(TokenCode t) { return t != '{' && t != '}' && t != ',' && t != kNumberToken && t != kEndOfInput; }

// An expectation inside the movement block: kInputEnded or kStray when it
// failed on the end of the input or on a stray token, so the caller stops
// instead of reporting every token still missing.
RecordStatus ExpectInRecord(Viewer& v, TokenCode code) {
  if (Expect(v, code) == 0) return kReadOn;
  if (Current(v) == kEndOfInput) return kInputEnded;
  return IsStray(Current(v)) ? kStray : kReadOn;
}

bool StopsReading(RecordStatus status) { return status == kInputEnded || status == kStray; }

bool IsEnvironmentKey(TokenCode t) {
  return t == kCiclos || t == kIncTemporal || t == kSpaceDimension || t == kNumBodys || t == kSteep;
}

// The integer keys take a number written as a whole number exactly (a
// count above 2^24 is not rounded by a float on the way) and any other
// through the real; either way the field keeps the low bits.
std::int32_t KeyInt32(float value, const common::WholeNumberText& whole) {
  return whole.IsWhole ? common::LowInt32(common::LowBits(whole)) : common::TruncToInt32(value);
}

std::int16_t KeyInt16(float value, const common::WholeNumberText& whole) {
  return whole.IsWhole ? common::LowInt16(common::LowBits(whole)) : common::TruncToInt16(value);
}

void StoreKeyValue(ViewerEnvironment& env, TokenCode key, float value, const common::WholeNumberText& whole) {
  switch (key) {
    case kCiclos: env.Ciclos = KeyInt32(value, whole); break;
    case kIncTemporal: env.IncTemporal = value; break;
    case kSpaceDimension: env.SpaceDimension = KeyInt16(value, whole); break;
    case kNumBodys: env.NumBodys = KeyInt16(value, whole); break;
    case kSteep:
      env.Steep = KeyInt16(value, whole);
      env.SteepRead = value;
      env.SteepWhole = whole;
      break;
    default: break;
  }
}

// Steep as the file wrote it: a whole number with all its digits, any
// other through the real.
void WriteSteepAsRead(const ViewerEnvironment& env, std::FILE* out) {
  const common::WholeNumberText& w = env.SteepWhole;
  if (w.IsWhole && w.Exact)
    std::fprintf(out, "%s%llu", w.Negative ? "-" : "", static_cast<unsigned long long>(w.Magnitude));
  else
    std::fprintf(out, "%g", static_cast<double>(env.SteepRead));
}

// One entry of the environment block, with the current token on it.
void AssignViewerKey(Viewer& v) {
  TokenCode key = Current(v);
  if (IsEnvironmentKey(key)) {
    Expect(v, key);
    Expect(v, '=');
    float value = v.MovementScanner.LastNumber;
    common::WholeNumberText whole = v.MovementScanner.LastWhole;
    Expect(v, kNumberToken);
    Expect(v, ';');
    StoreKeyValue(v.Environment, key, value, whole);
    return;
  }
  // Anything else but ';' is reported and passed over, so the loop always
  // moves on.
  if (Expect(v, ';')) Next(v);
}

}  // namespace

int ReadMovementEnvironment(Viewer& v) {
  v.Environment.Steep = 1;
  v.MovementScanner.Mismatches = 0;
  Next(v);
  std::fprintf(v.Console, " Leyendo entorno del sistema");
  if (Expect(v, kDefEntorno) || Expect(v, '=') || Expect(v, '{')) return 1;
  while (Current(v) != '}' && Current(v) != kEndOfInput) AssignViewerKey(v);
  if (Expect(v, '}')) return 1;
  // Every Steep-th record is kept: 0 or less would divide by zero.
  if (v.Environment.Steep < 1) {
    std::fprintf(v.Console, " ERROR - Steep = ");
    WriteSteepAsRead(v.Environment, v.Console);
    std::fprintf(v.Console, " fuera de rango (debe ser 1 o mas)\n");
    return 1;
  }
  std::fprintf(v.Console, "\r Lectura del entorno OK.    \n");
  return 0;
}

namespace {

// A record, a position in it, or a record passed over: kInputEnded when the
// input has ended inside it (the message has been written), kStray when a
// token that no record takes stopped it (one message), kReadOn otherwise.
RecordStatus ReadPosition(Viewer& v, std::int32_t frame, int body) {
  const int dimension = v.Environment.SpaceDimension;
  const int kept = KeptCoordinates(v.Environment);
  float* coordinates = &FrameElement(v.Store, v.Environment, frame, body, 0);
  int d = 0;
  RecordStatus status = kReadOn;
  if (Current(v) == '{' && dimension > 0) {
    d = ReadCoordinatesInPlace(v.MovementScanner, v.MovementFile, coordinates, kept, dimension);
    if (d == dimension) return kReadOn;
  } else {
    status = ExpectInRecord(v, '{');
  }
  for (; status == kReadOn && d < dimension; ++d) {
    // Stored before it is checked: a missing number leaves the one before.
    if (d < kept) coordinates[d] = v.MovementScanner.LastNumber;
    status = ExpectInRecord(v, kNumberToken);
    if (status == kReadOn && d < dimension - 1) status = ExpectInRecord(v, ',');
    // A brace where a number belongs stays there, and every coordinate
    // left fails on it the same way: once those messages are no longer
    // written, a position of thousands of dimensions need not go through
    // them one by one.
    if (status == kReadOn && MismatchesSilenced(v.MovementScanner) && (Current(v) == '{' || Current(v) == '}')) {
      for (++d; d < kept; ++d) coordinates[d] = v.MovementScanner.LastNumber;
      break;
    }
  }
  if (status == kReadOn) status = ExpectInRecord(v, '}');
  return status;
}

RecordStatus ReadRecord(Viewer& v, std::int32_t frame) {
  RecordStatus status = ExpectInRecord(v, '{');
  const int bodies = v.Environment.NumBodys;
  for (int b = 0; status == kReadOn && b < bodies; ++b) {
    status = ReadPosition(v, frame, b);
    if (status == kReadOn && b < bodies - 1) status = ExpectInRecord(v, ',');
  }
  if (status == kReadOn) status = ExpectInRecord(v, '}');
  return status;
}

// Passes over one record whose opening brace is the current token,
// counting braces without reading the numbers.
RecordStatus SkipRecord(Viewer& v) {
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
        if (c == '{')
          ++depth;
        else if (c == '}' && --depth == 0)
          break;
      }
      in.Position = static_cast<std::size_t>(p - in.Buffer.data());
      continue;
    }
    int c = ReadMovementByte(in);
    if (c < 0) break;
    if (c == '{')
      ++depth;
    else if (c == '}')
      --depth;
  }
  v.MovementScanner.CurrentToken = static_cast<TokenCode>(depth == 0 ? '}' : kEndOfInput);
  return ExpectInRecord(v, '}');
}

}  // namespace

int ReadMovements(Viewer& v) {
  v.MovementScanner.Mismatches = 0;
  if (Expect(v, kMovSistema) || Expect(v, '=') || Expect(v, '{')) return 1;
  const ViewerEnvironment& env = v.Environment;
  if (v.Options.TechMessages) std::fprintf(v.Console, "\n TEC: Leyendo %d ciclos\n", static_cast<int>(env.Ciclos));
  v.Store.StoredFrames = 0;
  common::ProgressLine progress{"\r Leyendo movimientos del sistema. Hecho: %d %%"};
  for (std::int32_t r = 0; r < env.Ciclos; ++r) {
    common::ShowProgress(progress, r, env.Ciclos, v.Console);
    RecordStatus status;
    if (r % env.Steep == 0) {
      // The store grows with the records the file really holds.
      if (MakeRoomForFrames(v.Store, v.Environment, std::int64_t{v.Store.StoredFrames} + 1, v.Console))
        return kFrameStoreShort;
      status = ReadRecord(v, v.Store.StoredFrames);
      // A frame is stored once every element of it has been written.
      if (status == kReadOn) ++v.Store.StoredFrames;
    } else {
      status = SkipRecord(v);
    }
    if (StopsReading(status)) return 1;
    if (r < env.Ciclos - 1 && StopsReading(ExpectInRecord(v, ','))) return 1;
  }
  std::fprintf(v.Console, "\r Lectura de movimientos OK.                            \n");
  return Expect(v, '}');
}

}  // namespace viewer
