// Reading a real where its text stands in memory, eight digits at a time:
// the movement file holds millions of numbers, and a byte-at-a-time
// conversion would be most of the cost of loading it.
//
// The grammar and the value are those of the matcher in real_text.h, which
// is the reference: what this converts it converts to the same float, and
// what it cannot (a number that may go on past the buffer, a value out of
// range) it leaves to the matcher.  tests/common/real_text_in_place_test.cpp
// holds the two equal.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/character_class.h"
#include "common/real_text.h"

namespace common {

// Bytes a buffer keeps after its text, all zeros: they end every number
// (no number takes a zero byte) and let a scan read a word of eight bytes
// at the very end.
constexpr std::size_t kRealTextPadding = 8;

// The number text matched at the start of a buffer.
struct RealTextInPlace {
  std::size_t Used = 0;  // bytes that belong to it
  int Digits = 0;        // mantissa digits, leading zeros included
  int Negative = 0;
  std::uint64_t Mantissa = 0;  // the digits without the point, modulo 2^64
  int Scale = 0;               // the value is Mantissa x 10^Scale
  int Whole = 0;               // digits only: no point, no exponent
};

// Defined here, inline: every number of a movement file passes through,
// and a call for each would cost a tenth of the loading time.
namespace real_text_in_place_detail {

// 10^-10 to 10^10, each the double nearest it.
constexpr double kScaleFactors[] = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                    1e1,   1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};
constexpr int kLargestShortScale = 10;
// A scale s takes the row s + kLargestShortScale.
constexpr bool ScalesInOrder() {
  for (std::size_t i = 1; i < std::size(kScaleFactors); ++i)
    if (!(kScaleFactors[i - 1] < kScaleFactors[i])) return false;
  return std::size(kScaleFactors) == 2 * kLargestShortScale + 1 && kScaleFactors[kLargestShortScale] == 1.0;
}
static_assert(ScalesInOrder());
constexpr std::uint64_t kLargestExactMantissa = std::uint64_t{1} << 24;
constexpr int kMantissaDigitLimit = 19;  // any 19 digits fit 64 bits

// How many of the eight bytes at p are digits before the first that is
// not, all eight tested at once: a byte is a digit when its high nibble is
// 3 and stays 3 after adding 6.  A carry out of a byte only comes from a
// byte that is not a digit, so the count is right.
inline int LeadingDigits(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  std::uint64_t marks =
      ((x & 0xF0F0F0F0F0F0F0F0u) | (((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) ^ 0x3333333333333333u;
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
       (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return x;
}

// Row n is 10^n, for the n (0 to 8) digits read at once.
constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
constexpr bool PowersInOrder() {
  std::uint64_t power = 1;
  for (std::uint64_t p : kPowersOfTen) {
    if (p != power) return false;
    power *= 10;
  }
  return std::size(kPowersOfTen) == 9;
}
static_assert(PowersInOrder());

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

// The number text at p, by the grammar of FeedReal.
inline RealTextInPlace MatchNumber(const unsigned char* p) {
  RealTextInPlace t;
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
// scale against a correctly rounded float division).  Returns false when
// the text needs the general conversion.
inline bool ExactShortValue(const RealTextInPlace& t, float& value) {
  if (t.Digits > kMantissaDigitLimit) return false;
  float magnitude = 0.0f;
  if (t.Mantissa != 0) {
    if (t.Mantissa > kLargestExactMantissa || t.Scale < -kLargestShortScale || t.Scale > kLargestShortScale)
      return false;
    // Through a signed integer: one instruction, and the mantissa fits.
    magnitude = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(t.Mantissa)) *
                                   kScaleFactors[t.Scale + kLargestShortScale]);
  }
  value = t.Negative ? -magnitude : magnitude;
  return true;
}

}  // namespace real_text_in_place_detail

// Matches the number at p, inside a buffer whose text ends at end and is
// followed by kRealTextPadding zeros, into t, and converts it where it
// stands.  Returns true with value set when it was converted (value is
// left alone when the text holds no digit: t.Digits is 0); returns false
// when it must be read byte by byte instead: it may go on past end, or its
// value is out of range.
inline bool ConvertRealInPlace(const unsigned char* p, const unsigned char* end, float& value, RealTextInPlace& t) {
  using namespace real_text_in_place_detail;
  t = MatchNumber(p);
  if (p + t.Used >= end) return false;
  if (t.Digits == 0 || ExactShortValue(t, value)) return true;
  const char* text = reinterpret_cast<const char*>(p);
  return std::from_chars(text, text + t.Used, value).ec == std::errc();
}

// The matched text as a whole number (IsWhole 0 for any other text).
inline WholeNumberText WholeReading(const RealTextInPlace& t) {
  return t.Whole && t.Digits > 0 ? WholeOfDigits(t.Negative, t.Mantissa, t.Digits) : WholeNumberText{};
}

}  // namespace common
