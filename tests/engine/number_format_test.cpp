#include "engine/number_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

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

// The C library's "%g" agrees apart from the width of the exponent.
TEST(FormatReal, AgreesWithTheCLibraryOnTheDigits) {
  const double values[] = {3.14159265, 2.5e-7, 6.02214e23, -1e-4, 0.000123456789, 12345.65, 98765.45};
  for (double v : values) {
    char c[64];
    std::snprintf(c, sizeof c, "%g", v);
    std::string ours = Text(v);
    std::string theirs = c;
    std::size_t e = theirs.find('e');
    if (e != std::string::npos && theirs.size() - e == 4) theirs.insert(e + 2, "0");
    EXPECT_EQ(ours, theirs) << v;
  }
}

TEST(FormatInteger, WritesPlainDecimal) {
  char out[engine::kRealTextMax];
  EXPECT_EQ(std::string(out, engine::FormatInteger(-32768, out)), "-32768");
  EXPECT_EQ(std::string(out, engine::FormatInteger(2147483647, out)), "2147483647");
  EXPECT_EQ(std::string(out, engine::FormatInteger(0, out)), "0");
}

}  // namespace
