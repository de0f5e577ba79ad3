// The character classes that every scanner of the system shares: the
// letters A to Z and a to z, the digits 0 to 9, and words compared without
// regard to the case of those letters only (bytes from 128 on belong to no
// class and are never folded).
#pragma once

#include <string>
#include <string_view>

namespace common {

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline int FoldCase(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The text with a to z turned into A to Z, as the usage texts show the
// program's name.
inline std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Whether the two words are equal once A to Z are taken as a to z.
inline bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace common
