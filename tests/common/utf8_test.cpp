// UTF-8: the characters of a text, and where it may be cut.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::NextUtf8Char;

TEST(Utf8, DecodesCharactersAndReplacesMalformedBytesOneAtATime) {
  struct Case {
    std::string Text;
    std::vector<char32_t> Chars;
  };
  const Case cases[] = {
      {"Az", {U'A', U'z'}},
      {"\xC3\xB1\xC3\xA1", {U'ñ', U'á'}},
      {"\xE2\x82\xAC", {U'€'}},
      {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
      {"\x80"
       "a",
       {U'\uFFFD', U'a'}},                   // stray continuation byte
      {"\xC0\xAF", {U'\uFFFD', U'\uFFFD'}},  // overlong '/'
      {"\xE2\x82", {U'\uFFFD', U'\uFFFD'}},  // cut short at the end
      {"\xC3"
       "a",
       {U'\uFFFD', U'a'}},                                                 // continuation missing
      {"\xED\xA0\x80", {U'\uFFFD', U'\uFFFD', U'\uFFFD'}},                 // a surrogate
      {"\xF4\x90\x80\x80", {U'\uFFFD', U'\uFFFD', U'\uFFFD', U'\uFFFD'}},  // above U+10FFFF
      {"\xFF", {U'\uFFFD'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    std::size_t pos = 0;
    while (pos < c.Text.size()) got.push_back(NextUtf8Char(c.Text, pos));
    EXPECT_EQ(got, c.Chars) << testing::PrintToString(c.Text);
    EXPECT_EQ(pos, c.Text.size());
  }
}

TEST(Utf8, CutsOnlyBetweenCharacters) {
  struct Case {
    std::string Text;
    std::size_t Limit, Cut;
  };
  const Case cases[] = {
      {"abc", 5, 3},  // a shorter text is kept whole
      {"abcdef", 3, 3},
      {"abc", 0, 0},
      {"", 0, 0},
      {"ab\xC3\xB1z", 3, 2},     // inside the n-tilde: before it
      {"ab\xC3\xB1z", 4, 4},     // just after it
      {"ab\xE2\x82\xAC", 3, 2},  // inside the euro sign, after its first byte...
      {"ab\xE2\x82\xAC", 4, 2},  // ...or its second
      {"ab\xE2\x82\xAC", 5, 5},
      {"\xC3\xB1", 1, 0},
      {"\x80\x80\x80", 2, 0},  // continuation bytes alone: no place to cut
      {"a\xFF"
       "b",
       1, 1},  // a byte that continues nothing starts a character
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::Utf8CutPoint(c.Text, c.Limit), c.Cut) << testing::PrintToString(c.Text) << " at most " << c.Limit;
}

}  // namespace
