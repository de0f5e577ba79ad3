#include "engine/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// "000" to "999": three digits at a time instead of one division each.
struct DigitTriples {
  char Text[1000][3];
  constexpr DigitTriples() : Text() {
    for (int i = 0; i < 1000; ++i) {
      Text[i][0] = static_cast<char>('0' + i / 100);
      Text[i][1] = static_cast<char>('0' + i / 10 % 10);
      Text[i][2] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitTriples kDigitTriples;

// Drops the zeros at the end of a fraction, and its point when no digit is
// left; text without a point is left alone.
char* TrimFraction(char* first, char* last) {
  if (std::memchr(first, '.', last - first) == nullptr) return last;
  while (last[-1] == '0') --last;
  if (last[-1] == '.') --last;
  return last;
}

char* PutExponent(char* p, int exponent) {
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  *p++ = static_cast<char>('0' + magnitude / 100);
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
  return p;
}

// The general conversion: the library rounds the exact value of the
// double to six significant digits, ties to even.
std::size_t FormatThroughLibrary(double value, char* out) {
  char* end = out + kRealTextMax;
  // The exponent form with five fraction digits rounds the value to six
  // significant digits; its exponent decides between the two forms.
  char sci[kRealTextMax];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 5);
  char* e = static_cast<char*>(std::memchr(sci, 'e', r.ptr - sci));
  if (e == nullptr) {  // infinity or NaN: no exponent to look at
    std::memcpy(out, sci, r.ptr - sci);
    return r.ptr - sci;
  }
  int exponent = 0;
  const char* digits = e + 1;
  if (*digits == '+') ++digits;
  std::from_chars(digits, r.ptr, exponent);

  if (exponent < -4 || exponent >= 6) {
    std::size_t mantissa = TrimFraction(sci, e) - sci;
    std::memcpy(out, sci, mantissa);
    return PutExponent(out + mantissa, exponent) - out;
  }
  auto f = std::to_chars(out, end, value, std::chars_format::fixed, 5 - exponent);
  return TrimFraction(out, f.ptr) - out;
}

// The six significant digits of magnitude, rounded, and the decimal
// exponent of the rounded value, found with one double product or
// quotient by an exact power of ten.  That one rounding moves the scaled
// value by less than 2^-33, so unless it lies within 2^-30 of a rounding
// boundary the digits are those of the exact value.  Returns 0 (and the
// caller asks the library) for those near-ties and for magnitudes whose
// power of ten a double does not hold exactly.
int SixDigits(double magnitude, std::uint32_t& digits, int& exponent) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;  // subnormals: too small here anyway
  int guess = (binary * 78913) >> 18;  // floor(binary * log10(2)), near enough for a first guess
  for (int attempt = 0; attempt < 3; ++attempt) {
    int k = 5 - guess;
    if (k > kLargestExactPower || k < -kLargestExactPower) return 0;
    double scaled = k >= 0 ? magnitude * kExactPowers[k] : magnitude / kExactPowers[-k];
    if (scaled < 99999.5 - 1e-6) { --guess; continue; }
    if (scaled >= 999999.5 + 1e-6) { ++guess; continue; }
    const std::uint32_t whole = static_cast<std::uint32_t>(scaled);  // scaled is positive: truncation is floor
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 0x1p-30) return 0;
    std::uint32_t rounded = whole + (fraction > 0.5 ? 1u : 0u);
    if (rounded >= 1000000u) {
      rounded = 100000u;
      ++guess;
    }
    if (rounded < 100000u) return 0;
    digits = rounded;
    exponent = guess;
    return 1;
  }
  return 0;
}

}  // namespace

std::size_t FormatReal(double value, char* out) {
  if (value == 0.0) {
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    *p++ = '0';
    return p - out;
  }
  std::uint32_t digits = 0;
  int exponent = 0;
  if (!std::isfinite(value) || !SixDigits(std::fabs(value), digits, exponent))
    return FormatThroughLibrary(value, out);

  char d[6];
  const std::uint32_t high = digits / 1000;
  const std::uint32_t low = digits % 1000;
  std::memcpy(d, kDigitTriples.Text[high], 3);
  std::memcpy(d + 3, kDigitTriples.Text[low], 3);
  // Counted without a loop: the zeros at the end of the digits vary from
  // one number to the next, and a loop over them is a branch that misses.
  const int significant = 6 - (digits % 10 == 0) - (digits % 100 == 0) - (digits % 1000 == 0) -
                          (digits % 10000 == 0) - (digits % 100000 == 0);

  char* p = out;
  if (value < 0) *p++ = '-';
  if (exponent < -4 || exponent >= 6) {
    *p++ = d[0];
    if (significant > 1) {
      *p++ = '.';
      for (int i = 1; i < significant; ++i) *p++ = d[i];
    }
    return PutExponent(p, exponent) - out;
  }
  if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) *p++ = d[i];
    if (significant > exponent + 1) {
      *p++ = '.';
      for (int i = exponent + 1; i < significant; ++i) *p++ = d[i];
    }
    return p - out;
  }
  *p++ = '0';
  *p++ = '.';
  for (int i = -1; i > exponent; --i) *p++ = '0';
  for (int i = 0; i < significant; ++i) *p++ = d[i];
  return p - out;
}

std::size_t FormatInteger(long long value, char* out) {
  auto r = std::to_chars(out, out + kRealTextMax, value);
  return r.ptr - out;
}

}  // namespace engine
