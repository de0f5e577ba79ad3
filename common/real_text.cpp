#include "common/real_text.h"

#include "common/character_class.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace common {

namespace {

// Exponents are held here once past it: a billion digits of exponent text
// cannot overflow the count, and far smaller ones already decide nothing.
constexpr std::int64_t kExponentCap = 1000000000;
constexpr std::int64_t kPointShiftCap = std::int64_t{1} << 62;
// 0.1 x 10^-99999 is zero and 0.1 x 10^99999 infinite in any float.
constexpr std::int64_t kWrittenExponentCap = 99999;

void TakeMantissaDigit(RealTextMatcher& m, int c, int inFraction) {
  if (m.Digits < INT64_MAX) ++m.Digits;
  if (!inFraction) m.IntegerDigits = m.IntegerDigits * 10 + static_cast<std::uint64_t>(c - '0');
  if (m.KeptCount == 0 && c == '0') {
    // Not yet significant: a zero after the point moves the point.
    if (inFraction && m.PointShift > -kPointShiftCap) --m.PointShift;
    return;
  }
  if (!inFraction && m.PointShift < kPointShiftCap) ++m.PointShift;
  if (m.KeptCount < kDecidingDigits)
    m.Kept[m.KeptCount++] = static_cast<char>(c);
  else if (c != '0')
    m.DroppedNonZero = 1;
}

}  // namespace

void StartReal(RealTextMatcher& m) { m = RealTextMatcher{}; }

bool FeedReal(RealTextMatcher& m, int c) {
  switch (m.Stage) {
    case 0:
      if (c == '-') {
        m.Stage = 1;
        m.Negative = 1;
        return true;
      }
      [[fallthrough]];
    case 1:
      if (IsDigit(c)) {
        m.Stage = 1;
        TakeMantissaDigit(m, c, 0);
        return true;
      }
      if (c == '.') {
        m.Stage = 2;
        return true;
      }
      if ((c == 'e' || c == 'E') && m.Digits > 0) {
        m.Stage = 3;
        return true;
      }
      return false;
    case 2:
      if (IsDigit(c)) {
        TakeMantissaDigit(m, c, 1);
        return true;
      }
      if ((c == 'e' || c == 'E') && m.Digits > 0) {
        m.Stage = 3;
        return true;
      }
      return false;
    case 3:
      if (c == '+' || c == '-') {
        m.Stage = 4;
        m.ExponentNegative = c == '-';
        return true;
      }
      [[fallthrough]];
    case 4:
    case 5:
      if (!IsDigit(c)) return false;
      m.Stage = 5;
      m.Exponent = std::min(m.Exponent * 10 + (c - '0'), kExponentCap);
      return true;
    default: return false;
  }
}

bool FinishReal(const RealTextMatcher& m, float& value) {
  if (m.Digits == 0) return false;
  // The same value written short: the kept digits, a 1 standing for every
  // non-zero digit dropped (it lies strictly between the kept digits and
  // their next step, as the true value does, and no decision point can lie
  // there), and the exponent, held where it already decides nothing.
  char text[kDecidingDigits + 32];
  char* p = text;
  if (m.Negative) *p++ = '-';
  *p++ = '0';
  if (m.KeptCount > 0) {
    *p++ = '.';
    p = std::copy(m.Kept, m.Kept + m.KeptCount, p);
    if (m.DroppedNonZero) *p++ = '1';
    const std::int64_t exponent = std::clamp(m.PointShift + (m.ExponentNegative ? -m.Exponent : m.Exponent),
                                             -kWrittenExponentCap, kWrittenExponentCap);
    p += std::snprintf(p, static_cast<std::size_t>(text + sizeof text - p), "e%lld", static_cast<long long>(exponent));
  }
  *p = '\0';
  float parsed = 0.0f;
  auto result = std::from_chars(text, p, parsed);
  if (result.ec == std::errc()) {
    value = parsed;
    return true;
  }
  // Out of range: the C library gives the infinity or the subnormal that
  // formatted input would store.
  value = std::strtof(text, nullptr);
  return true;
}

WholeNumberText WholeReading(const RealTextMatcher& m) {
  if (m.Stage != 1 || m.Digits == 0) return WholeNumberText{};
  return WholeOfDigits(m.Negative, m.IntegerDigits, m.Digits);
}

std::size_t ScanRealText(const char* text, std::size_t length, float& value, bool& valid) {
  RealTextMatcher m;
  StartReal(m);
  std::size_t used = 0;
  while (used < length && FeedReal(m, static_cast<unsigned char>(text[used]))) ++used;
  valid = FinishReal(m, value);
  return used;
}

}  // namespace common
