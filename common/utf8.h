// UTF-8, in one place: the characters of a text, and where a text may be
// cut without splitting one.  Text on the screen, typed lines, script
// lines and the names of temporary files all go through here.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

// Decodes the UTF-8 character at text[pos] and moves pos past it.  A byte
// that does not begin a well-formed character (stray continuation byte,
// overlong or truncated sequence, surrogate) gives U+FFFD and moves one byte.
char32_t NextUtf8Char(std::string_view text, std::size_t& pos);

// The length of the longest start of text of at most limit bytes that does
// not end inside a character: the first byte left out, if any, does not
// continue the character before it.
std::size_t Utf8CutPoint(std::string_view text, std::size_t limit);

}  // namespace common
