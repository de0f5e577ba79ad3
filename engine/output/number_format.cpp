#include "engine/output/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// The doubles nearest 10^k for k from kLowestPower to kHighestPower: every
// single-precision value and its scaling to six digits lie in between.
constexpr int kLowestPower = -40;
constexpr int kHighestPower = 55;
constexpr double kPowers[] = {
    1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25,
    1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,
    1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,
    1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,
    1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55};
static_assert(sizeof kPowers / sizeof kPowers[0] == kHighestPower - kLowestPower + 1);

double Power(int k) { return kPowers[k - kLowestPower]; }

// "000" to "999", each in the low three bytes of a word, so that the six
// digits of a number are two loads and a shift.
struct DigitTriples {
  std::uint32_t Text[1000];
  constexpr DigitTriples() : Text() {
    for (std::uint32_t i = 0; i < 1000; ++i)
      Text[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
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

// The exponent as the file writes it: "e", the sign and three digits, in
// one 8-byte word stored whole (the room past it is the caller's).
char* PutExponent(char* p, int exponent) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const std::uint64_t text = 'e' | static_cast<std::uint64_t>(exponent < 0 ? '-' : '+') << 8 |
                             static_cast<std::uint64_t>(kDigitTriples.Text[magnitude]) << 16;
  std::memcpy(p, &text, 8);
  return p + 5;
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
// exponent of the rounded value, found with one product by the double
// nearest a power of ten.  The two roundings move the scaled value by
// less than 2^-51 of itself, under 2^-31 below 10^6, so unless it lies
// within 2^-30 of a rounding boundary the digits are those of the exact
// value.  False (and the caller asks the library) for those near-ties,
// for a value that rounds up to the next power of ten, and for magnitudes
// outside the table, which no single-precision value has.
bool SixDigits(double magnitude, std::uint32_t& digits, int& exponent) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binary = static_cast<int>(bits >> 52) - 1023;
  // floor(binary * log10(2)) is the exponent or one below it.
  int guess = (binary * 78913) >> 18;
  if (guess < kLowestPower || guess + 1 > kHighestPower || 5 - guess < kLowestPower || 5 - guess > kHighestPower)
    return false;
  guess += magnitude >= Power(guess + 1);
  const double scaled = magnitude * Power(5 - guess);
  if (!(scaled >= 99999.5 && scaled < 999999.5)) return false;
  const std::uint32_t whole = static_cast<std::uint32_t>(scaled);  // positive: truncation is floor
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 0x1p-30) return false;
  digits = whole + (fraction > 0.5 ? 1u : 0u);
  exponent = guess;
  return true;
}

}  // namespace

// Every text is put together in 8-byte words stored whole (the caller's
// room of kRealTextMax bytes takes the bytes past the end), so the forms
// and their lengths cost no loop and no branch that depends on the digits.
std::size_t FormatReal(double value, char* out) {
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  if (value == 0.0) {
    *p++ = '0';
    return p - out;
  }
  std::uint32_t digits = 0;
  int exponent = 0;
  if (!std::isfinite(value) || !SixDigits(std::fabs(value), digits, exponent)) return FormatThroughLibrary(value, out);

  // d0 in the lowest byte; the digits that are not zero end at the highest
  // byte of the word that differs from '0'.
  const std::uint64_t word =
      kDigitTriples.Text[digits / 1000] | static_cast<std::uint64_t>(kDigitTriples.Text[digits % 1000]) << 24;
  const int significant = ((63 - __builtin_clzll(word ^ 0x303030303030ull)) >> 3) + 1;
  if (exponent >= 0 && exponent < 6) {
    // The integer digits, then the point and the rest when there is any.
    const int whole = exponent + 1;
    const std::uint64_t low = word & ((1ull << (8 * whole)) - 1);
    const std::uint64_t pointed = low | static_cast<std::uint64_t>('.') << (8 * whole) | (word & ~low) << 8;
    const int fraction = significant > whole;
    const std::uint64_t text = fraction ? pointed : word;
    std::memcpy(p, &text, 8);
    return p + (fraction ? significant + 1 : whole) - out;
  }
  if (exponent < 0 && exponent >= -4) {
    // "0." and the zeros before the first digit.
    std::memcpy(p, "0.000000", 8);  // NOLINT(bugprone-not-null-terminated-result): eight bytes of text, no end
    p += 1 - exponent;
    std::memcpy(p, &word, 8);
    return p + significant - out;
  }
  const std::uint64_t mantissa = (word & 0xFF) | static_cast<std::uint64_t>('.') << 8 | (word & ~0xFFull) << 8;
  const std::uint64_t text = significant > 1 ? mantissa : word;
  std::memcpy(p, &text, 8);
  p += significant > 1 ? significant + 1 : 1;
  return PutExponent(p, exponent) - out;
}

std::size_t FormatInteger(long long value, char* out) {
  auto r = std::to_chars(out, out + kRealTextMax, value);
  return r.ptr - out;
}

}  // namespace engine
