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
  auto f = std::to_chars(out, end, value, std::chars_format::fixed, 5 - exponent);
  return TrimFraction(out, f.ptr) - out;
}

std::size_t FormatInteger(long long value, char* out) {
  auto r = std::to_chars(out, out + kRealTextMax, value);
  return r.ptr - out;
}

}  // namespace engine
