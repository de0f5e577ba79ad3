// Reading a real number the way formatted input ("%f" into a float) reads it.
//
// All three scanners of the system (the engine's source scanner, the
// viewer's movement scanner and its console scanner) accept the same text
// for a number: an optional '-', digits with at most one '.', and, once at
// least one digit has been seen, an optional exponent ('e' or 'E', an
// optional sign, digits).  RealTextMatcher takes the characters one at a
// time, so a stream scanner with one byte of push-back can feed it and put
// back the first byte it refuses.
#pragma once

#include <cstddef>
#include <string>

namespace common {

struct RealTextMatcher {
  std::string Text;      // the characters accepted so far
  int Digits = 0;        // mantissa digits seen
  int Stage = 0;         // 0 sign, 1 integer digits, 2 fraction, 3 after 'e', 4 after exponent sign, 5 exponent digits
};

// Starts a new number.
void StartReal(RealTextMatcher& m);

// Offers the next character; returns 1 when it belongs to the number (it is
// then part of the text), 0 when it does not (the caller puts it back).
int FeedReal(RealTextMatcher& m, int c);

// Converts the accepted text.  Returns 1 and sets value when at least one
// mantissa digit was read; returns 0 and leaves value alone otherwise.
// Overflow gives an infinity and underflow zero or a subnormal, as the C
// library's conversion does; the result is rounded once, to nearest.
int FinishReal(const RealTextMatcher& m, float& value);

// Convenience for text held in memory: matches the longest number at the
// start of text[0..length), returns the count of characters it takes and
// sets value as FinishReal does (valid is 1 when a digit was read).
std::size_t ScanRealText(const char* text, std::size_t length, float& value, int& valid);

}  // namespace common
