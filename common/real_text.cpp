#include "common/real_text.h"

#include "common/character_class.h"

#include <charconv>
#include <cstdlib>

namespace common {

void StartReal(RealTextMatcher& m) {
  m.Text.clear();
  m.Digits = 0;
  m.Stage = 0;
}

int FeedReal(RealTextMatcher& m, int c) {
  switch (m.Stage) {
    case 0:
      if (c == '-') { m.Stage = 1; break; }
      [[fallthrough]];
    case 1:
      if (IsDigit(c)) { m.Stage = 1; ++m.Digits; break; }
      if (c == '.') { m.Stage = 2; break; }
      if ((c == 'e' || c == 'E') && m.Digits > 0) { m.Stage = 3; break; }
      return 0;
    case 2:
      if (IsDigit(c)) { ++m.Digits; break; }
      if ((c == 'e' || c == 'E') && m.Digits > 0) { m.Stage = 3; break; }
      return 0;
    case 3:
      if (c == '+' || c == '-') { m.Stage = 4; break; }
      [[fallthrough]];
    case 4:
    case 5:
      if (IsDigit(c)) { m.Stage = 5; break; }
      return 0;
    default:
      return 0;
  }
  m.Text.push_back(static_cast<char>(c));
  return 1;
}

int FinishReal(const RealTextMatcher& m, float& value) {
  if (m.Digits == 0) return 0;
  const char* first = m.Text.data();
  const char* last = first + m.Text.size();
  float parsed = 0.0f;
  auto result = std::from_chars(first, last, parsed);
  if (result.ec == std::errc()) {
    value = parsed;
    return 1;
  }
  // Out of range: the C library gives the infinity or the subnormal that
  // formatted input would store.  Text is NUL-terminated by std::string.
  value = std::strtof(first, nullptr);
  return 1;
}

std::size_t ScanRealText(const char* text, std::size_t length, float& value, int& valid) {
  RealTextMatcher m;
  StartReal(m);
  std::size_t used = 0;
  while (used < length && FeedReal(m, static_cast<unsigned char>(text[used]))) ++used;
  valid = FinishReal(m, value);
  return used;
}

}  // namespace common
