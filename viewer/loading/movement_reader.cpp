#include "viewer/loading/movement_reader.h"

#include <cstddef>
#include <cstdio>

#include "common/integer_conversion.h"
#include "common/progress_line.h"
#include "viewer/loading/frame_store.h"
#include "viewer/loading/movement_scanner.h"

namespace viewer {

namespace {

// The scanner on the movement file, reporting on the reader's console.
TokenCode Current(const ReaderContext& r) { return r.Scanner.CurrentToken; }
void Next(const ReaderContext& r) { NextMovementToken(r.Scanner, r.Input); }
int Expect(const ReaderContext& r, TokenCode code) { return ExpectMovementToken(r.Scanner, r.Input, r.Console, code); }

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
RecordStatus ExpectInRecord(const ReaderContext& r, TokenCode code) {
  if (Expect(r, code) == 0) return kReadOn;
  if (Current(r) == kEndOfInput) return kInputEnded;
  return IsStray(Current(r)) ? kStray : kReadOn;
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
void AssignViewerKey(const ReaderContext& r) {
  TokenCode key = Current(r);
  if (IsEnvironmentKey(key)) {
    Expect(r, key);
    Expect(r, '=');
    float value = r.Scanner.LastNumber;
    common::WholeNumberText whole = r.Scanner.LastWhole;
    Expect(r, kNumberToken);
    Expect(r, ';');
    StoreKeyValue(r.Environment, key, value, whole);
    return;
  }
  // Anything else but ';' is reported and passed over, so the loop always
  // moves on.
  if (Expect(r, ';')) Next(r);
}

}  // namespace

int ReadMovementEnvironment(const ReaderContext& r) {
  r.Environment.Steep = 1;
  r.Scanner.Mismatches = 0;
  Next(r);
  std::fprintf(r.Console, " Leyendo entorno del sistema");
  if (Expect(r, kDefEntorno) || Expect(r, '=') || Expect(r, '{')) return 1;
  while (Current(r) != '}' && Current(r) != kEndOfInput) AssignViewerKey(r);
  if (Expect(r, '}')) return 1;
  // Every Steep-th record is kept: 0 or less would divide by zero.
  if (r.Environment.Steep < 1) {
    std::fprintf(r.Console, " ERROR - Steep = ");
    WriteSteepAsRead(r.Environment, r.Console);
    std::fprintf(r.Console, " fuera de rango (debe ser 1 o mas)\n");
    return 1;
  }
  std::fprintf(r.Console, "\r Lectura del entorno OK.    \n");
  return 0;
}

namespace {

// A record, a position in it, or a record passed over: kInputEnded when the
// input has ended inside it (the message has been written), kStray when a
// token that no record takes stopped it (one message), kReadOn otherwise.
RecordStatus ReadPosition(const ReaderContext& r, std::int32_t frame, int body) {
  const int dimension = r.Environment.SpaceDimension;
  const int kept = KeptCoordinates(r.Environment);
  float* coordinates = &FrameElement(r.Store, r.Environment, frame, body, 0);
  int d = 0;
  RecordStatus status = kReadOn;
  if (Current(r) == '{' && dimension > 0) {
    d = ReadCoordinatesInPlace(r.Scanner, r.Input, coordinates, kept, dimension);
    if (d == dimension) return kReadOn;
  } else {
    status = ExpectInRecord(r, '{');
  }
  for (; status == kReadOn && d < dimension; ++d) {
    // Stored before it is checked: a missing number leaves the one before.
    if (d < kept) coordinates[d] = r.Scanner.LastNumber;
    status = ExpectInRecord(r, kNumberToken);
    if (status == kReadOn && d < dimension - 1) status = ExpectInRecord(r, ',');
    // A brace where a number belongs stays there, and every coordinate
    // left fails on it the same way: once those messages are no longer
    // written, a position of thousands of dimensions need not go through
    // them one by one.
    if (status == kReadOn && MismatchesSilenced(r.Scanner) && (Current(r) == '{' || Current(r) == '}')) {
      for (++d; d < kept; ++d) coordinates[d] = r.Scanner.LastNumber;
      break;
    }
  }
  if (status == kReadOn) status = ExpectInRecord(r, '}');
  return status;
}

RecordStatus ReadRecord(const ReaderContext& r, std::int32_t frame) {
  RecordStatus status = ExpectInRecord(r, '{');
  const int bodies = r.Environment.NumBodys;
  for (int b = 0; status == kReadOn && b < bodies; ++b) {
    status = ReadPosition(r, frame, b);
    if (status == kReadOn && b < bodies - 1) status = ExpectInRecord(r, ',');
  }
  if (status == kReadOn) status = ExpectInRecord(r, '}');
  return status;
}

// Passes over one record whose opening brace is the current token,
// counting braces without reading the numbers.
RecordStatus SkipRecord(const ReaderContext& r) {
  MovementInput& in = r.Input;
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
  r.Scanner.CurrentToken = static_cast<TokenCode>(depth == 0 ? '}' : kEndOfInput);
  return ExpectInRecord(r, '}');
}

}  // namespace

int ReadMovements(const ReaderContext& r) {
  r.Scanner.Mismatches = 0;
  if (Expect(r, kMovSistema) || Expect(r, '=') || Expect(r, '{')) return 1;
  const ViewerEnvironment& env = r.Environment;
  if (r.TechMessages) std::fprintf(r.Console, "\n TEC: Leyendo %d ciclos\n", static_cast<int>(env.Ciclos));
  r.Store.StoredFrames = 0;
  common::ProgressLine progress{"\r Leyendo movimientos del sistema. Hecho: %d %%"};
  for (std::int32_t record = 0; record < env.Ciclos; ++record) {
    if (r.ShowsProgress) common::ShowProgress(progress, record, env.Ciclos, r.Console);
    RecordStatus status;
    if (record % env.Steep == 0) {
      // The store grows with the records the file really holds.
      if (MakeRoomForFrames(r.Store, r.Environment, std::int64_t{r.Store.StoredFrames} + 1, r.Console))
        return kFrameStoreShort;
      status = ReadRecord(r, r.Store.StoredFrames);
      // A frame is stored once every element of it has been written.
      if (status == kReadOn) ++r.Store.StoredFrames;
    } else {
      status = SkipRecord(r);
    }
    if (StopsReading(status)) return 1;
    if (record < env.Ciclos - 1 && StopsReading(ExpectInRecord(r, ','))) return 1;
  }
  std::fprintf(r.Console, "\r Lectura de movimientos OK.                            \n");
  return Expect(r, '}');
}

}  // namespace viewer
