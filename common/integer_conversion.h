// Turning reals into the program's integer fields.
//
// A real becomes an integer by truncation toward zero, and a field keeps the
// low bits of that integer (Escala 70000 is 4464 in a 16-bit field).  Done
// with fmod so that huge values, infinities and NaN never reach an
// undefined conversion: those give the low bits of the exact truncated
// value, and 0 for a value that is not finite.
#pragma once

#include <cmath>
#include <cstdint>

namespace common {

inline std::int64_t LowBitsOfTruncated(double x, double modulus) {
  if (!std::isfinite(x)) return 0;
  double r = std::fmod(std::trunc(x), modulus);  // exact, sign of x
  if (r < 0) r += modulus;
  return static_cast<std::int64_t>(r);
}

// The low 16 or 32 bits of an integer, as a signed field keeps them.
inline std::int16_t LowInt16(std::int64_t x) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(x)); }
inline std::int32_t LowInt32(std::int64_t x) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(x)); }

inline std::int16_t TruncToInt16(double x) { return LowInt16(LowBitsOfTruncated(x, 65536.0)); }

inline std::int32_t TruncToInt32(double x) { return LowInt32(LowBitsOfTruncated(x, 4294967296.0)); }

// Truncation toward zero held to the 32-bit range, for a time in
// milliseconds: a pause asked for beyond it is the longest (or shortest)
// there is, never one that wrapped round to another length.  NaN gives 0.
inline std::int32_t TruncSaturatedToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

// One more for a counter, which stops at its largest value instead of
// wrapping.
inline void CountOne(std::int64_t& counter) {
  if (counter < INT64_MAX) ++counter;
}

// Truncation toward zero without wrapping, for range checks of values as
// they were read: the result is clamped to the 64-bit range, NaN gives 0.
inline std::int64_t TruncClamped(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) return INT64_MAX;
  if (x <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

}  // namespace common
