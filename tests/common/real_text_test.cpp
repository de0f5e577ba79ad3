#include "common/real_text.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/integer_conversion.h"

namespace {

struct RealCase {
  const char* text;
  std::size_t used;  // characters the number takes
  int valid;
  float value;
};

TEST(RealText, MatchesTheFormattedInputGrammar) {
  const RealCase cases[] = {
      {"10;", 2, 1, 10.0f},       {"1.5e3,", 5, 1, 1500.0f}, {"-.5}", 3, 1, -0.5f},
      {"5.", 2, 1, 5.0f},         {"12abc", 2, 1, 12.0f},    {"1.23457e+006", 12, 1, 1234570.0f},
      {"1e-005", 6, 1, 0.00001f}, {"-x", 1, 0, 0.0f},        {"-.x", 2, 0, 0.0f},
      {"1e+x", 3, 1, 1.0f},   // the exponent's start is taken, its value is not
      {"1.2.3", 3, 1, 1.2f},  // one point only
      {"--5", 1, 0, 0.0f},        {"0.1", 3, 1, 0.1f},
  };
  for (const RealCase& c : cases) {
    float value = -99.0f;
    bool valid = !c.valid;  // the scan must set it either way
    std::size_t used = common::ScanRealText(c.text, std::strlen(c.text), value, valid);
    EXPECT_EQ(used, c.used) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
    if (c.valid)
      EXPECT_EQ(value, c.value) << c.text;
    else
      EXPECT_EQ(value, -99.0f) << "a failed conversion keeps the value: " << c.text;
  }
}

TEST(RealText, OutOfRangeGivesInfinityOrZeroAsTheCLibrary) {
  float value = 0.0f;
  bool valid = false;
  common::ScanRealText("1e39", 4, value, valid);
  EXPECT_EQ(valid, 1);
  EXPECT_TRUE(std::isinf(value));
  common::ScanRealText("-1e39", 5, value, valid);
  EXPECT_TRUE(std::isinf(value) && value < 0);
  common::ScanRealText("1e-60", 5, value, valid);
  EXPECT_EQ(value, 0.0f);
  common::ScanRealText("1e-40", 5, value, valid);
  EXPECT_GT(value, 0.0f);  // a subnormal, not zero
}

// The reference: the C library's conversion of the whole text.
float LibraryValue(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

float MatcherValue(const std::string& text) {
  float value = -99.0f;
  bool valid = false;
  EXPECT_EQ(common::ScanRealText(text.data(), text.size(), value, valid), text.size()) << text.substr(0, 80);
  EXPECT_EQ(valid, 1);
  return value;
}

void ExpectSameBits(const std::string& text) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(MatcherValue(text)), std::bit_cast<std::uint32_t>(LibraryValue(text)))
      << text.size() << " characters: " << text.substr(0, 60) << "..."
      << text.substr(text.size() - std::min<std::size_t>(text.size(), 30));
}

// Decimal digits of a whole number, most significant first.
std::string TimesSmall(const std::string& digits, int factor) {
  std::string out(digits.size(), '0');
  int carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    int d = (digits[i] - '0') * factor + carry;
    out[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  while (carry > 0) {
    out.insert(out.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  return out;
}

// The exact decimal text of the point halfway between f and the next
// float up: (2M + 1) x 2^(E - 1) for f = M x 2^E.
std::string MidpointAbove(float f) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  const int biased = static_cast<int>(bits >> 23);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  const std::uint64_t mantissa = biased == 0 ? fraction : (fraction | 0x800000);
  const int exponent = (biased == 0 ? 1 : biased) - 150;
  std::string digits = std::to_string(2 * mantissa + 1);
  const int k = exponent - 1;
  for (int i = 0; i < k; ++i) digits = TimesSmall(digits, 2);
  if (k >= 0) return digits;
  for (int i = 0; i < -k; ++i) digits = TimesSmall(digits, 5);
  // digits x 10^k
  const std::size_t fractionDigits = static_cast<std::size_t>(-k);
  if (digits.size() > fractionDigits)
    return digits.substr(0, digits.size() - fractionDigits) + "." + digits.substr(digits.size() - fractionDigits);
  return "0." + std::string(fractionDigits - digits.size(), '0') + digits;
}

// Every way a long text can sit on or beside a rounding decision: the
// exact midpoints of floats across the range (ties go to even), the same
// with a far non-zero digit after thousands of zeros (just above), and
// just below; with leading zeros, a sign, and the point moved into an
// exponent.  The value must be the C library's, bit for bit.
TEST(RealText, LongTextsRoundAsTheCLibraryDoes) {
  const float kFloats[] = {std::numeric_limits<float>::denorm_min(),
                           3 * std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                           1.0f,
                           0.1f,
                           16777216.0f,
                           16777215.0f,
                           3.4e38f,
                           std::numeric_limits<float>::max(),
                           1e-30f,
                           7.0e-39f,
                           123456.789f,
                           2.5e-45f};
  for (float f : kFloats) {
    const std::string mid = MidpointAbove(f);
    SCOPED_TRACE(mid.substr(0, 40));
    const std::string far(3000, '0');
    std::string below = mid;
    below.back() = static_cast<char>(below.back() - 1);  // the last digit of a midpoint is never 0
    for (const std::string& text :
         std::vector<std::string>{mid, mid + far, mid + far + "1", below + std::string(3000, '9'),
                                  std::string(2000, '0') + mid, "-" + mid + far + "7"}) {
      ExpectSameBits(text);
    }
    // The point moved to the front and given back through the exponent.
    std::string digits = mid;
    const std::size_t point = digits.find('.');
    long shift = point == std::string::npos ? static_cast<long>(digits.size()) : static_cast<long>(point);
    if (point != std::string::npos) digits.erase(point, 1);
    ExpectSameBits("0." + digits + far + "1e" + std::to_string(shift));
    ExpectSameBits("." + digits + "e+" + std::to_string(shift));
  }
}

TEST(RealText, RandomLongTextsRoundAsTheCLibraryDoes) {
  std::minstd_rand next(12345);
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = 1 + next() % 4000;
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + next() % 10);
    const std::size_t point = next() % 2 ? next() % length : length;
    std::string text(next() % 2 ? "-" : "");
    text.append(digits, 0, point);
    if (point < length) text.append(".").append(digits, point);
    if (next() % 2) text.append("e").append(std::to_string(static_cast<int>(next() % 8000) - 4000));
    ExpectSameBits(text);
  }
}

// Digits dropped from the integer part still count in the exponent, and
// exponents of any length are held where they no longer decide anything.
TEST(RealText, DroppedDigitsAndHugeExponents) {
  const std::string zeros(200000, '0');
  for (const std::string& text : std::vector<std::string>{
           "1" + zeros + "e-200000", "0." + zeros + "25e200001", "9" + zeros + "." + zeros, zeros + "3.5",
           "1e" + std::string(500, '9'), "1e-" + std::string(500, '9'), "1" + zeros + "e-" + std::string(40, '9'),
           "0." + zeros + "1e" + std::string(40, '9'), "-0." + zeros, "4e-46", "-1" + zeros}) {
    ExpectSameBits(text);
  }
  EXPECT_EQ(MatcherValue("1" + zeros + "e-200000"), 1.0f);
  EXPECT_TRUE(std::signbit(MatcherValue("-0." + zeros)));
}

// Ten million digits fed one at a time, as a stream scanner feeds them.
TEST(RealText, TenMillionDigitsFedOneByOne) {
  common::RealTextMatcher m;
  common::StartReal(m);
  for (int i = 0; i < 10000000; ++i) ASSERT_EQ(common::FeedReal(m, i == 5 ? '.' : '7'), 1);
  float value = 0.0f;
  ASSERT_EQ(common::FinishReal(m, value), 1);
  EXPECT_EQ(value, LibraryValue("77777." + std::string(9999994, '7')));
}

TEST(RealText, WholeNumberReading) {
  struct Case {
    const char* Text;
    int IsWhole, Negative;
    std::uint64_t Magnitude;
    int Exact;
    std::int64_t LowBits;
  };
  const Case cases[] = {
      {"29999999", 1, 0, 29999999, 1, 29999999},
      {"2147483520", 1, 0, 2147483520, 1, 2147483520},
      {"-65536", 1, 1, 65536, 1, -65536},
      {"000000000000000000000007", 1, 0, 7, 0, 7},
      {"18446744073709551617", 1, 0, 1, 0, 1},  // 2^64 + 1: the low bits stay exact
      {"999999999999999999", 1, 0, 999999999999999999u, 1, 999999999999999999},
      {"5.", 0, 0, 0, 0, 0},
      {"5.0", 0, 0, 0, 0, 0},
      {"1e3", 0, 0, 0, 0, 0},
      {"-", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    common::RealTextMatcher m;
    common::StartReal(m);
    for (const char* p = c.Text; *p; ++p) ASSERT_EQ(common::FeedReal(m, *p), 1) << c.Text;
    const common::WholeNumberText w = common::WholeReading(m);
    EXPECT_EQ(w.IsWhole, c.IsWhole) << c.Text;
    if (!c.IsWhole) continue;
    EXPECT_EQ(w.Negative, c.Negative) << c.Text;
    EXPECT_EQ(w.Magnitude, c.Magnitude) << c.Text;
    EXPECT_EQ(w.Exact, c.Exact) << c.Text;
    EXPECT_EQ(common::LowBits(w), c.LowBits) << c.Text;
  }
}

TEST(IntegerConversion, TruncatesTowardZeroAndKeepsTheLowBits) {
  EXPECT_EQ(common::TruncToInt16(2.9), 2);
  EXPECT_EQ(common::TruncToInt16(-2.9), -2);
  EXPECT_EQ(common::TruncToInt16(70000.0), 4464);
  EXPECT_EQ(common::TruncToInt16(32768.0), -32768);
  EXPECT_EQ(common::TruncToInt16(-32769.0), 32767);
  EXPECT_EQ(common::TruncToInt16(1e30), common::TruncToInt16(std::fmod(1e30, 65536.0)));
  EXPECT_EQ(common::TruncToInt16(NAN), 0);
  EXPECT_EQ(common::TruncToInt16(INFINITY), 0);
  EXPECT_EQ(common::TruncToInt32(4294967296.0 + 5.0), 5);
  EXPECT_EQ(common::TruncToInt32(-1.5), -1);
  EXPECT_EQ(common::TruncToInt32(2147483648.0), INT32_MIN);
}

TEST(IntegerConversion, SaturatesAtTheThirtyTwoBitRange) {
  const struct {
    double In;
    std::int32_t Out;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {2147483647.0, INT32_MAX},
      {2147483648.0, INT32_MAX},
      {3000000000.0, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-527682768276.0, INT32_MIN},  // wraps to about seven days when the low bits are kept
      {static_cast<float>(-527682768276.0), INT32_MIN},
      {INFINITY, INT32_MAX},
      {-INFINITY, INT32_MIN},
      {NAN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(common::TruncSaturatedToInt32(c.In), c.Out) << c.In;
}

}  // namespace
