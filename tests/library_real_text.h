// The text a movement file must hold for a real, made the plain way for
// the engine's tests and its fuzzer to hold the writer to: the C library's
// "%g", its exponent widened to three digits.
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

inline std::string LibraryRealText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  std::string s = text;
  // The library writes at least two exponent digits: "e+05" becomes "e+005".
  const std::size_t e = s.find('e');
  if (e != std::string::npos && s.size() - e == 4) s.insert(e + 2, 1, '0');
  return s;
}

}  // namespace testing_support
