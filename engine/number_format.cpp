#include "engine/number_format.h"

#include <charconv>
#include <cstring>

namespace engine {

namespace {

// Drops the zeros at the end of a fraction, and its point when no digit is
// left; text without a point is left alone.
char* TrimFraction(char* first, char* last) {
  if (std::memchr(first, '.', last - first) == nullptr) return last;
  while (last[-1] == '0') --last;
  if (last[-1] == '.') --last;
  return last;
}

}  // namespace

std::size_t FormatReal(double value, char* out) {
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
  const char* exponentText = e + 1;
  if (*exponentText == '+') ++exponentText;
  std::from_chars(exponentText, r.ptr, exponent);

  if (exponent < -4 || exponent >= 6) {
    char* p = out;
    std::size_t mantissa = TrimFraction(sci, e) - sci;
    std::memcpy(p, sci, mantissa);
    p += mantissa;
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    *p++ = static_cast<char>('0' + magnitude / 100);
    *p++ = static_cast<char>('0' + magnitude / 10 % 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p - out;
  }
  // The fixed form holds the same six rounded digits with the point moved:
  // both forms round the value at the same decimal place.
  const char* first = sci;
  char* p = out;
  if (*first == '-') *p++ = *first++;
  char digits[6];
  digits[0] = first[0];
  std::memcpy(digits + 1, first + 2, 5);
  if (exponent >= 0) {
    std::memcpy(p, digits, exponent + 1);
    p += exponent + 1;
    *p++ = '.';
    std::memcpy(p, digits + exponent + 1, 5 - exponent);
    p += 5 - exponent;
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int z = 0; z < -exponent - 1; ++z) *p++ = '0';
    std::memcpy(p, digits, 6);
    p += 6;
  }
  return TrimFraction(out, p) - out;
}

std::size_t FormatInteger(long long value, char* out) {
  auto r = std::to_chars(out, out + kRealTextMax, value);
  return r.ptr - out;
}

}  // namespace engine
