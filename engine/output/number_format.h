// The text of a real in the movement file: the "%g" conversion with six
// significant digits and an exponent of at least three digits (1234567 is
// 1.23457e+006), as every movement file has always been written.
#pragma once

#include <cstddef>

namespace engine {

// Longest text FormatReal writes: sign, 6 digits, point, "e-", 3 digits,
// with room to spare for infinities and NaN.
constexpr std::size_t kRealTextMax = 24;

// Writes the text of value at out (no terminating NUL) and returns its length.
std::size_t FormatReal(double value, char* out);

// Writes the decimal text of an integer at out and returns its length.
std::size_t FormatInteger(long long value, char* out);

}  // namespace engine
