// The number converted where it stands against the matcher that reads it a
// character at a time: the same length, value and whole number, or a
// refusal that sends the text to the matcher.
#include "common/real_text_in_place.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The text in a buffer followed by the padding's zeros; the buffer's text
// ends after length bytes.
struct PaddedText {
  std::vector<unsigned char> Bytes;
  std::size_t Length;
  explicit PaddedText(const std::string& text, std::size_t length) : Bytes(text.begin(), text.end()), Length(length) {
    Bytes.resize(text.size() + common::kRealTextPadding, 0);
  }
};

TEST(RealTextInPlace, ConvertsAsTheMatcherReads) {
  const char* texts[] = {
      "10;",
      "1.5e3,",
      "-.5}",
      "5. ",
      "12abc",
      "1.23457e+006,",
      "1e-005}",
      "-x",
      "-.x",
      "1e+x",
      "1.2.3",
      "--5",
      "0.1,",
      "-0,",
      "000123,",
      "12345678,",
      "123456789,",                  // past eight digits read at once
      "16777217,",                   // past the mantissa that converts exactly through a double
      "1234567890123456789012345,",  // past 19 digits
      "0.000000000001,",
      "3.4028234e38,",
      "1e-45,",
      "2e0000000000000000000000001,",
      "7E+2,",
      "8e-1,",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string s = text;
    PaddedText buffer(s, s.size());
    common::RealTextInPlace t;
    float inPlace = -99.0f;
    const unsigned char* p = buffer.Bytes.data();
    ASSERT_TRUE(common::ConvertRealInPlace(p, p + buffer.Length, inPlace, t));

    common::RealTextMatcher m;
    common::StartReal(m);
    std::size_t used = 0;
    while (used < s.size() && common::FeedReal(m, static_cast<unsigned char>(s[used]))) ++used;
    float matched = -99.0f;
    const bool valid = common::FinishReal(m, matched);
    EXPECT_EQ(t.Used, used);
    EXPECT_EQ(t.Digits > 0, valid);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(inPlace), std::bit_cast<std::uint32_t>(matched));
    const common::WholeNumberText a = common::WholeReading(t), b = common::WholeReading(m);
    EXPECT_EQ(a.IsWhole, b.IsWhole);
    if (a.IsWhole) {
      EXPECT_EQ(a.Negative, b.Negative);
      EXPECT_EQ(a.Magnitude, b.Magnitude);
      EXPECT_EQ(a.Exact, b.Exact);
    }
  }
}

// What it cannot be sure of it leaves to the matcher: a number that
// reaches the end of the text read so far may go on in the next bytes, and
// a value beyond the float's range needs the C library's rounding.
TEST(RealTextInPlace, LeavesToTheMatcherWhatItCannotFinish) {
  const struct {
    const char* Text;
    std::size_t Length;  // of the text in the buffer
  } cases[] = {{"123", 3}, {"1.5e", 4}, {"-", 1}, {"12,", 2}, {"1e40,", 5}, {"-1e40,", 6}, {"1e-50,", 6}};
  for (const auto& c : cases) {
    PaddedText buffer(c.Text, c.Length);
    common::RealTextInPlace t;
    float value = -99.0f;
    const unsigned char* p = buffer.Bytes.data();
    EXPECT_FALSE(common::ConvertRealInPlace(p, p + buffer.Length, value, t)) << c.Text;
  }
}

}  // namespace
