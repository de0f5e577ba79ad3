/*
 * Decodes UTF-8 one character at a time and finds where a text can be cut without splitting a
 * character. On malformed input the decoder gives U+FFFD and moves pos by a single byte, so a
 * caller's loop still advances and decoding resumes at the very next byte.
 */
#include "common/utf8.h"

namespace common {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;  // U+D800 to U+DFFF stand for no character
constexpr char32_t kLastSurrogate = 0xDFFF;

// 10xxxxxx: the second, third or fourth byte of a character.
bool ContinuesCharacter(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t NextUtf8Char(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // pos must lie inside text, as this byte is read before any length check.
  unsigned char lead = byte(pos);
  int length;
  char32_t c;
  char32_t lowest;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, lowest = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    unsigned char next = byte(pos + i);
    if (!ContinuesCharacter(next)) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms end here: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (c < lowest || c > kLargestCodePoint || (c >= kFirstSurrogate && c <= kLastSurrogate)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return c;
}

// For the bytes C3 A9 a limit of 1 falls on A9, so the cut steps back to 0.
std::size_t Utf8CutPoint(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  while (limit > 0 && ContinuesCharacter(static_cast<unsigned char>(text[limit]))) --limit;
  return limit;
}

}  // namespace common
