#include "engine/output/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/library_real_text.h"

namespace {

using testing_support::LibraryRealText;

std::string Text(double v) {
  char out[engine::kRealTextMax];
  return std::string(out, engine::FormatReal(v, out));
}

struct RealCase {
  double Value;
  const char* Expected;
};

TEST(FormatReal, WritesSixSignificantDigitsWithAThreeDigitExponent) {
  const RealCase cases[] = {
      {0.5, "0.5"},
      {2, "2"},
      {0, "0"},
      {100000, "100000"},
      {999999, "999999"},
      {999999.5, "1e+006"},
      {1234567, "1.23457e+006"},
      {0.00001, "1e-005"},
      {0.0001, "0.0001"},
      {0.000099999949, "9.99999e-005"},
      {-0.000123, "-0.000123"},
      {static_cast<float>(0.1), "0.1"},
      {static_cast<float>(0.3335), "0.3335"},
      {-2.5, "-2.5"},
      {123.456789, "123.457"},
      {1e10, "1e+010"},
      {-3.4028234663852886e38, "-3.40282e+038"},
      {1.401298464324817e-45, "1.4013e-045"},
      {-0.0, "-0"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(Text(c.Value), c.Expected) << "value " << c.Value;
}

// The C library's "%g" agrees apart from the width of the exponent; floats
// are sampled across every magnitude, both signs and the subnormals.
TEST(FormatReal, AgreesWithTheCLibraryOnTheDigits) {
  for (std::uint32_t bits = 0; bits < 0xFF000000u; bits += 19997u) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(Text(f), LibraryRealText(f)) << "bits " << bits;
  }
}

TEST(FormatInteger, WritesPlainDecimal) {
  char out[engine::kRealTextMax];
  EXPECT_EQ(std::string(out, engine::FormatInteger(-32768, out)), "-32768");
  EXPECT_EQ(std::string(out, engine::FormatInteger(2147483647, out)), "2147483647");
  EXPECT_EQ(std::string(out, engine::FormatInteger(0, out)), "0");
}

// Values whose seventh significant digit is an exact 5 are ties: they are
// rounded to even, as the C library rounds them; so are the values that
// round up into the next power of ten.
TEST(FormatReal, RoundsTiesAndCarriesAsTheCLibrary) {
  for (int v = 1000005; v < 1000005 + 2000000; v += 10) {
    ASSERT_EQ(Text(v), LibraryRealText(v)) << v;
    ASSERT_EQ(Text(-v / 16.0), LibraryRealText(-v / 16.0)) << v;
  }
  for (double v : {999999.5, 9999995.0, 99999.95, 0.000999999, 0.0000999995, 9.999995e20, 1e21, 4e22})
    EXPECT_EQ(Text(v), LibraryRealText(v)) << v;
}

}  // namespace
