#include "viewer/loading/movement_scanner.h"

#include <cstdint>
#include <iterator>

#include "common/character_class.h"
#include "common/integer_conversion.h"
#include "common/keyword_table.h"
#include "common/movement_format.h"
#include "common/real_text.h"
#include "common/real_text_in_place.h"

namespace viewer {

namespace {

constexpr int kEndOfFileByte = common::movement::kEndOfInputByte;

// Words longer than this are never keywords.
constexpr int kMovementWordBytes = 29;

// Mismatch messages written in one block; after them one message says
// that the rest are not written.
constexpr std::int64_t kShownMismatches = 1000;

using common::IsDigit;
using common::IsLetter;

// A number whose first byte, first, has been read.  When that byte came
// straight from the buffer the number is converted where it stands.
// Numbers that may go on past the buffer's end, and values out of range,
// are read byte by byte through the shared matcher.  Both paths give the
// same value.
void ScanNumber(MovementScannerState& s, MovementInput& in, int first, int inBuffer) {
  if (inBuffer) {
    const unsigned char* start = in.Buffer.data() + in.Position - 1;
    common::RealTextInPlace t;
    float value = 0.0f;
    if (common::ConvertRealInPlace(start, in.Buffer.data() + in.Length, value, t)) {
      if (t.Digits > 0) {
        s.LastNumber = value;
        s.LastWhole = common::WholeReading(t);
      }
      in.Position += t.Used - 1;
      return;
    }
  }
  common::RealTextMatcher m;
  common::StartReal(m);
  common::FeedReal(m, first);
  for (;;) {
    int c = ReadMovementByte(in);
    if (!common::FeedReal(m, c)) {
      PutBackMovementByte(in, c);
      break;
    }
  }
  if (common::FinishReal(m, s.LastNumber)) s.LastWhole = common::WholeReading(m);
}

// A word whose first letter has been read.  A word too long to be a
// keyword is still read whole, so it gives a single token 0.
TokenCode ScanWord(MovementInput& in, int first) {
  char word[kMovementWordBytes + 1];
  int length = 0;
  int c = first;
  while (IsLetter(c) || IsDigit(c)) {
    if (length < kMovementWordBytes) word[length] = static_cast<char>(c);
    ++length;
    c = ReadMovementByte(in);
  }
  PutBackMovementByte(in, c);
  if (length > kMovementWordBytes) return kUnknownToken;
  return LookupMovementKeyword(std::string_view(word, length));
}

}  // namespace

TokenCode LookupMovementKeyword(std::string_view word) {
  const common::movement::Word* w = common::FindKeyword(common::movement::kWords, word);
  return w != nullptr ? w->Code : kUnknownToken;
}

void NextMovementToken(MovementScannerState& s, MovementInput& in) {
  for (;;) {
    int inBuffer = in.PushedBack < 0 && in.Position < in.Length;
    int c = inBuffer ? in.Buffer[in.Position++] : ReadMovementByte(in);
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
      case '\n': continue;
      case '=':
      case '{':
      case '}':
      case ';':
      case ',': s.CurrentToken = static_cast<TokenCode>(c); return;
      case -1:
      case kEndOfFileByte: s.CurrentToken = kEndOfInput; return;
      default: break;
    }
    if (IsDigit(c) || c == '-') {
      ScanNumber(s, in, c, inBuffer);
      s.CurrentToken = kNumberToken;
    } else if (IsLetter(c)) {
      s.CurrentToken = ScanWord(in, c);
    } else {
      s.CurrentToken = kUnknownToken;
    }
    return;
  }
}

int ReadCoordinatesInPlace(MovementScannerState& s, MovementInput& in, float* coordinates, int kept, int dimension) {
  int d = 0;
  if (in.PushedBack < 0) {
    const unsigned char* end = in.Buffer.data() + in.Length;
    const unsigned char* p = in.Buffer.data() + in.Position;
    for (; d < dimension && p < end; ++d) {
      common::RealTextInPlace t;
      float value = 0.0f;
      if (!IsDigit(*p) && *p != '-') break;
      if (!common::ConvertRealInPlace(p, end, value, t) || t.Digits == 0) break;
      const unsigned char* separator = p + t.Used;
      if (*separator != static_cast<unsigned char>(d < dimension - 1 ? ',' : '}')) break;
      if (d < kept) coordinates[d] = value;
      s.LastNumber = value;
      p = separator + 1;
    }
    in.Position = static_cast<std::size_t>(p - in.Buffer.data());
  }
  NextMovementToken(s, in);
  return d;
}

int ExpectMovementToken(MovementScannerState& s, MovementInput& in, std::FILE* console, TokenCode code) {
  if (s.CurrentToken == code) {
    NextMovementToken(s, in);
    return 0;
  }
  if (s.Mismatches < kShownMismatches)
    std::fprintf(console, " ERROR - Se esperaba '%c'", code & 0xFF);
  else if (s.Mismatches == kShownMismatches)
    std::fputs(" ERROR - Demasiados errores; no se muestran mas", console);
  common::CountOne(s.Mismatches);
  return 1;
}

bool MismatchesSilenced(const MovementScannerState& s) { return s.Mismatches >= kShownMismatches; }

}  // namespace viewer
