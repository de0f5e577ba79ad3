#include "common/real_text.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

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
      {"10;", 2, 1, 10.0f},
      {"1.5e3,", 5, 1, 1500.0f},
      {"-.5}", 3, 1, -0.5f},
      {"5.", 2, 1, 5.0f},
      {"12abc", 2, 1, 12.0f},
      {"1.23457e+006", 12, 1, 1234570.0f},
      {"1e-005", 6, 1, 0.00001f},
      {"-x", 1, 0, 0.0f},
      {"-.x", 2, 0, 0.0f},
      {"1e+x", 3, 1, 1.0f},    // the exponent's start is taken, its value is not
      {"1.2.3", 3, 1, 1.2f},   // one point only
      {"--5", 1, 0, 0.0f},
      {"0.1", 3, 1, 0.1f},
  };
  for (const RealCase& c : cases) {
    float value = -99.0f;
    int valid = -1;
    std::size_t used = common::ScanRealText(c.text, std::strlen(c.text), value, valid);
    EXPECT_EQ(used, c.used) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
    if (c.valid) EXPECT_EQ(value, c.value) << c.text;
    else EXPECT_EQ(value, -99.0f) << "a failed conversion keeps the value: " << c.text;
  }
}

TEST(RealText, OutOfRangeGivesInfinityOrZeroAsTheCLibrary) {
  float value = 0.0f;
  int valid = 0;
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
