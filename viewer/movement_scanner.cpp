#include "viewer/movement_scanner.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "common/character_class.h"
#include "common/integer_conversion.h"
#include "common/real_text.h"

namespace viewer {

namespace {

constexpr int kEndOfFileByte = 26;  // Ctrl-Z ends the input like the file's end

using common::IsDigit;
using common::IsLetter;

// 10^-10 to 10^10, each the double nearest it.
constexpr double kScaleFactors[] = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                    1e1,   1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};
constexpr int kLargestShortScale = 10;
constexpr std::uint64_t kLargestExactMantissa = std::uint64_t{1} << 24;
constexpr int kMantissaDigitLimit = 19;  // any 19 digits fit 64 bits

// The number text at p, by the grammar of common::FeedReal.  The buffer's
// bytes are followed by zeros, which no number takes and which let a scan
// read eight bytes at a time.
struct NumberText {
  std::size_t Used = 0;          // bytes that belong to it
  int Digits = 0;                // mantissa digits, leading zeros included
  int Negative = 0;
  std::uint64_t Mantissa = 0;    // the digits without the point, modulo 2^64
  int Scale = 0;                 // the value is Mantissa x 10^Scale
  int Whole = 0;                 // digits only: no point, no exponent
};

// How many of the eight bytes at p are digits before the first that is
// not, all eight tested at once: a byte is a digit when its high nibble is
// 3 and stays 3 after adding 6.  A carry out of a byte only comes from a
// byte that is not a digit, so the count is right.
inline int LeadingDigits(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  std::uint64_t marks = ((x & 0xF0F0F0F0F0F0F0F0u) |
                         (((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ^
                        0x3333333333333333u;
  return marks == 0 ? 8 : std::countr_zero(marks) / 8;
}

static_assert(std::endian::native == std::endian::little,
              "the eight-byte digit scans take the first byte as the lowest");

// The value of the count (1 to 8) digits at p, all at once: the bytes past
// them are shifted out and leading zeros shifted in.
inline std::uint64_t DigitsValue(const unsigned char* p, int count) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  x = (x - 0x3030303030303030u) << (8 * (8 - count));
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;
  return x;
}

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                          100000000};

// Digits at q into m (which may wrap past 19 digits; the caller checks);
// returns how many there were.
inline int ReadDigits(const unsigned char*& q, std::uint64_t& m) {
  int count = 0;
  for (;;) {
    int n = LeadingDigits(q);
    if (n > 0) m = m * kPowersOfTen[n] + DigitsValue(q, n);
    q += n;
    count += n;
    if (n < 8) return count;
  }
}

NumberText MatchNumber(const unsigned char* p) {
  NumberText t;
  const unsigned char* q = p;
  if (*q == '-') t.Negative = 1, ++q;
  std::uint64_t m = 0;
  int integer = ReadDigits(q, m);
  int fraction = 0;
  t.Whole = *q != '.';
  if (*q == '.') {
    ++q;
    fraction = ReadDigits(q, m);
  }
  t.Digits = integer + fraction;
  if (t.Digits > 0 && (*q == 'e' || *q == 'E')) {
    t.Whole = 0;
    ++q;
    int exponentSign = 1;
    if (*q == '+' || *q == '-') exponentSign = *q++ == '-' ? -1 : 1;
    int exponent = 0;
    while (IsDigit(*q)) {
      if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      ++q;
    }
    t.Scale = exponentSign * exponent;
  }
  t.Scale -= fraction;
  t.Mantissa = m;
  t.Used = static_cast<std::size_t>(q - p);
  return t;
}

// The float nearest the text, for a mantissa of at most 2^24 and a scale
// of at most 10 either way.  A positive power of ten and its product with
// the mantissa are exact in double, so the float conversion rounds once.
// A negative one is not, but the product then lies within 2^-52 of the
// true quotient, which is never a float midpoint and never nearer to one
// than 2^-49 of its size (5^10 x 2^25 < 2^49), so rounding it to float
// gives the nearest float all the same (checked for every mantissa and
// scale against a correctly rounded float division).  Returns 0 when the
// text needs the general conversion.
int ExactShortValue(const NumberText& t, float& value) {
  if (t.Digits > kMantissaDigitLimit) return 0;
  float magnitude = 0.0f;
  if (t.Mantissa != 0) {
    if (t.Mantissa > kLargestExactMantissa || t.Scale < -kLargestShortScale ||
        t.Scale > kLargestShortScale)
      return 0;
    // Through a signed integer: one instruction, and the mantissa fits.
    magnitude = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(t.Mantissa)) *
                                   kScaleFactors[t.Scale + kLargestShortScale]);
  }
  value = t.Negative ? -magnitude : magnitude;
  return 1;
}

// A number at p, inside the buffer that ends at end, converted where it
// stands.  Returns 0 when it must be read byte by byte: it may go on past
// the end (the scan stopped at the zeros after it), or its value is out of
// range.  t tells what was matched.
inline int ConvertNumberInPlace(const unsigned char* p, const unsigned char* end, float& value,
                                NumberText& t) {
  t = MatchNumber(p);
  if (p + t.Used >= end) return 0;
  if (t.Digits == 0 || ExactShortValue(t, value)) return 1;
  const char* text = reinterpret_cast<const char*>(p);
  return std::from_chars(text, text + t.Used, value).ec == std::errc();
}

// A number whose first byte, first, has been read.  When that byte came
// straight from the buffer the text is matched in place and, most of the
// time, converted exactly there; long mantissas and large exponents go
// through std::from_chars on the same text.  Numbers that may go on past
// the buffer's end, and values out of range, are read byte by byte
// through the shared matcher.  Every path gives the same value.
void ScanNumber(MovementScannerState& s, MovementInput& in, int first, int inBuffer) {
  if (inBuffer) {
    const unsigned char* start = in.Buffer.data() + in.Position - 1;
    NumberText t;
    float value = 0.0f;
    if (ConvertNumberInPlace(start, in.Buffer.data() + in.Length, value, t)) {
      if (t.Digits > 0) {
        s.LastNumber = value;
        s.LastWhole =
            t.Whole ? common::WholeOfDigits(t.Negative, t.Mantissa, t.Digits) : common::WholeNumberText{};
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
  for (const MovementKeyword* k = MovementKeywordTable; k->Code != 0; ++k) {
    if (common::SameWordIgnoringCase(word, k->Name)) return k->Code;
  }
  return kUnknownToken;
}

void NextMovementToken(MovementScannerState& s, MovementInput& in) {
  for (;;) {
    int inBuffer = in.PushedBack < 0 && in.Position < in.Length;
    int c = inBuffer ? in.Buffer[in.Position++] : ReadMovementByte(in);
    switch (c) {
      case ' ': case '\t': case '\r': case '\n':
        continue;
      case '=': case '{': case '}': case ';': case ',':
        s.CurrentToken = static_cast<TokenCode>(c);
        return;
      case -1:
      case kEndOfFileByte:
        s.CurrentToken = kEndOfInput;
        return;
      default:
        break;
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

int ReadCoordinatesInPlace(MovementScannerState& s, MovementInput& in, float* coordinates, int kept,
                           int dimension) {
  int d = 0;
  if (in.PushedBack < 0) {
    const unsigned char* end = in.Buffer.data() + in.Length;
    const unsigned char* p = in.Buffer.data() + in.Position;
    for (; d < dimension && p < end; ++d) {
      NumberText t;
      float value = 0.0f;
      if (!IsDigit(*p) && *p != '-') break;
      if (!ConvertNumberInPlace(p, end, value, t) || t.Digits == 0) break;
      const unsigned char* separator = p + t.Used;
      if (*separator != (d < dimension - 1 ? ',' : '}')) break;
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

int MismatchesSilenced(const MovementScannerState& s) { return s.Mismatches >= kShownMismatches; }

}  // namespace viewer
