// Reading a real number the way formatted input ("%f" into a float) reads it.
//
// All three scanners of the system (the engine's source scanner, the
// viewer's movement scanner and its console scanner) accept the same text
// for a number: an optional '-', digits with at most one '.', and, once at
// least one digit has been seen, an optional exponent ('e' or 'E', an
// optional sign, digits).  RealTextMatcher takes the characters one at a
// time, so a stream scanner with one byte of push-back can feed it and put
// back the first byte it refuses.
//
// The matcher keeps a summary of the text, not the text: however long a
// number is written, its memory is a fixed record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// Significant digits that decide the rounding of any text to a float.  A
// decision point (a midpoint between two neighbouring floats, the
// threshold of overflow, half the least subnormal) is an odd number times
// 2^k with k from -150 to 103; the longest are the odd numbers below 2^25
// times 2^-150, whose exact decimal forms carry 113 significant digits.
// Digits past these only matter through whether any of them is not zero.
constexpr int kDecidingDigits = 113;

struct RealTextMatcher {
  int Stage = 0;  // 0 sign, 1 integer digits, 2 fraction, 3 after 'e', 4 after exponent sign, 5 exponent digits
  int Negative = 0;
  std::int64_t Digits = 0;          // mantissa digits seen, leading zeros included
  char Kept[kDecidingDigits] = {};  // the first significant digits
  int KeptCount = 0;
  int DroppedNonZero = 0;  // a significant digit past the kept ones was not zero
  // The value is 0.Kept x 10^(PointShift + exponent): one up for every
  // significant integer digit, one down for every zero between the point
  // and the first significant digit.
  std::int64_t PointShift = 0;
  int ExponentNegative = 0;
  std::int64_t Exponent = 0;        // its digits' value, held at a cap far past any float's
  std::uint64_t IntegerDigits = 0;  // the integer digits' value, modulo 2^64
};

// Starts a new number.
void StartReal(RealTextMatcher& m);

// Offers the next character; returns false when it does not belong to the
// number (the caller puts it back).
bool FeedReal(RealTextMatcher& m, int c);

// Converts the accepted text.  Returns true and sets value when at least
// one mantissa digit was read; returns false and leaves value alone
// otherwise.
// The value is that of the whole text, rounded once to nearest: overflow
// gives an infinity and underflow zero or a subnormal, as the C library's
// conversion does.
bool FinishReal(const RealTextMatcher& m, float& value);

// A number text read as a whole number, for the fields that take a whole
// number exactly rather than through a float.
struct WholeNumberText {
  int IsWhole = 0;  // digits only, after an optional '-'
  int Negative = 0;
  std::uint64_t Magnitude = 0;  // the digits' value modulo 2^64
  int Exact = 0;                // Magnitude is the whole value (at most 18 digits)
};

// The whole number of a text of digits digits (leading zeros included)
// whose value modulo 2^64 is magnitude.
inline WholeNumberText WholeOfDigits(int negative, std::uint64_t magnitude, std::int64_t digits) {
  return WholeNumberText{1, negative, magnitude, digits <= 18};
}

// The matched text as a whole number (IsWhole 0 for any other text).
WholeNumberText WholeReading(const RealTextMatcher& m);

// The value's low 64 bits as a signed integer (two's complement), from
// which a field keeps its own low bits.
inline std::int64_t LowBits(const WholeNumberText& w) {
  const std::uint64_t bits = w.Negative ? std::uint64_t{0} - w.Magnitude : w.Magnitude;
  return static_cast<std::int64_t>(bits);
}

// Convenience for text held in memory: matches the longest number at the
// start of text[0..length), returns the count of characters it takes and
// sets value as FinishReal does (valid when a digit was read).
std::size_t ScanRealText(const char* text, std::size_t length, float& value, bool& valid);

}  // namespace common
