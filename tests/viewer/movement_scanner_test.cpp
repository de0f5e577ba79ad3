/*
 * Runs the movement scanner over texts held in memory and compares its tokens and numbers with
 * expected ones. The state lives in the harness: Scanner holds the current token and the last
 * number, Input the file and its buffer. NextMovementToken replaces the current token;
 * ExpectMovementToken checks it and moves on only when it matches, so a first token must be read
 * before anything is expected. The token table runs with several buffer sizes, since a refill may
 * fall inside a word or number, and generated numbers are compared with std::strtof.
 */
#include "viewer/loading/movement_scanner.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/viewer/loading_harness.h"

namespace {

using loading_test::LoadingHarness;
using viewer::TokenCode;

// A token and, for numbers, the value LastNumber holds after it.
struct Token {
  TokenCode Code;
  // Stays 0 for other tokens, where it is not compared.
  float Value = 0.0f;
};

struct ScanCase {
  const char* Name;
  std::string Text;
  std::vector<Token> Tokens;  // up to and including the first end of input
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Punctuation has its own character as code, keywords and numbers have codes from 247 to 255, an
// unknown word or character gives 0 and the end of input -1. A number cannot start with a point,
// so ".5" gives 0 and then 5, and "1.5.5" gives 1.5, 0 and 5. The byte '\xff' gives 0, neither the
// keyword code 255 nor the end.
const ScanCase kScanCases[] = {
    {"punctuation and separators", " =\t{\r\n}; ,", {{'='}, {'{'}, {'}'}, {';'}, {','}, {-1}}},
    {"keywords in any case",
     "DefEntorno MOVSISTEMA ciclos IncTemporal spacedimension NumBodys STEEP",
     {{255}, {254}, {249}, {250}, {251}, {253}, {247}, {-1}}},
    {"word ended by a digit-free byte", "Ciclos=", {{249}, {'='}, {-1}}},
    {"words with digits and unknown words", "NumBodys2 Tiempo x1", {{0}, {0}, {0}, {-1}}},
    {"a keyword must match whole", "Cicl Ciclosx", {{0}, {0}, {-1}}},
    {"longest word that fits the buffer", std::string(29, 'a') + ",", {{0}, {','}, {-1}}},
    {"a longer word is one token 0", std::string(45, 'q') + "Ciclos,", {{0}, {','}, {-1}}},
    {"the engine's numbers",
     "{0.5,2,-0.000123,1.23457e+006,1e-005}",
     {{'{'},
      {248, 0.5f},
      {','},
      {248, 2.0f},
      {','},
      {248, -0.000123f},
      {','},
      {248, 1234570.0f},
      {','},
      {248, 1e-5f},
      {'}'},
      {-1}}},
    {"numbers in other notations",
     "5. .5 -7 3E2 2e 4e+ 8e-1",
     {{248, 5.0f}, {0}, {248, 5.0f}, {248, -7.0f}, {248, 300.0f}, {248, 2.0f}, {248, 4.0f}, {248, 0.8f}, {-1}}},
    {"an exponent of many digits", "1e0000000000000000000000002", {{248, 100.0f}, {-1}}},
    // Just below the midpoint of two floats: rounding through a double
    // would land on the midpoint and then on the even neighbour above.
    {"a long mantissa is rounded once", "1.0000001788139343261718749", {{248, 1.00000011920928955078125f}, {-1}}},
    {"out of range", "1e40 -1e40 1e-50", {{248, kInf}, {248, -kInf}, {248, 0.0f}, {-1}}},
    {"a lone minus keeps the number before", "3 - }", {{248, 3.0f}, {248, 3.0f}, {'}'}, {-1}}},
    {"a minus and a point without digits", "6 -.;", {{248, 6.0f}, {248, 6.0f}, {';'}, {-1}}},
    {"a second point ends the number", "1.5.5", {{248, 1.5f}, {0}, {248, 5.0f}, {-1}}},
    {"a plus, a slash and high bytes give 0", "+1/\x80\xff", {{0}, {248, 1.0f}, {0}, {0}, {0}, {-1}}},
    {"the number after an exponent letter", "2ex", {{248, 2.0f}, {0}, {-1}}},
    {"Ctrl-Z ends the input", "{ \x1a }", {{'{'}, {-1}}},
    {"Ctrl-Z right after a number", "12\x1a", {{248, 12.0f}, {-1}}},
    {"empty input", "", {{-1}}},
};

void ExpectTokens(const ScanCase& c, std::size_t bufferBytes) {
  LoadingHarness h;
  // A known start, since a minus without digits leaves LastNumber as it was.
  h.Scanner.LastNumber = 0.0f;
  h.SetMovementText(c.Text, bufferBytes);
  for (std::size_t i = 0; i < c.Tokens.size(); ++i) {
    viewer::NextMovementToken(h.Scanner, h.Input);
    const Token& want = c.Tokens[i];
    // Fatal, since after one wrong code the rest of the list would be compared out of step.
    ASSERT_EQ(h.Scanner.CurrentToken, want.Code) << c.Name << ", token " << i << ", buffer " << bufferBytes;
    if (want.Code == viewer::kNumberToken) {
      EXPECT_EQ(h.Scanner.LastNumber, want.Value) << c.Name << ", token " << i << ", buffer " << bufferBytes;
      // 0.0 and -0.0 compare equal, so the sign of a zero needs its own check.
      EXPECT_EQ(std::signbit(h.Scanner.LastNumber), std::signbit(want.Value)) << c.Name;
    }
  }
  EXPECT_EQ(h.Output(), "") << "the scanner itself writes nothing";
}

TEST(MovementScanner, TokensWhateverTheBufferSize) {
  for (const ScanCase& c : kScanCases)
    for (std::size_t bytes : loading_test::kBufferSizes) ExpectTokens(c, bytes);
}

// Number texts of every shape the scanner converts on its own: short and
// long mantissas (past the eight digits read at once, past 19 digits),
// leading zeros, points anywhere, exponents small and large.
std::vector<std::string> NumberTexts() {
  std::vector<std::string> texts;
  // A fixed seed gives the same 20000 texts on each run, so a failure can be repeated.
  unsigned state = 12345;
  auto next = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after a few steps, so they are dropped before the
    // remainder is taken.
    return (state >> 8) % range;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string t = next(2) ? "-" : "";
    // Up to 30 digits in every tenth text, up to 9 in the others.
    int digits = 1 + next(i % 10 == 0 ? 30 : 9);
    // Runs from -1 to digits. With 3 digits, 0 puts the point before the first and 3 after the
    // last, which the loop does not reach and the check behind it adds.
    int point = next(digits + 2) - 1;  // -1: no point
    // An unsigned text must not begin with its point, as the scanner would split it into two
    // tokens, so it gets at least one zero in front.
    if (next(4) == 0 || (t.empty() && point == 0)) t += std::string(1 + next(3), '0');
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + next(10));
    }
    if (point == digits) t += '.';
    if (next(3) == 0) {
      t += next(2) ? "e" : "E";
      if (next(2)) t += next(2) ? "+" : "-";
      // Up to 59 in every seventh text, where the value can leave the range of float, and up to 11
      // in the others.
      t += std::to_string(next(i % 7 == 0 ? 60 : 12));
    }
    texts.push_back(t);
  }
  return texts;
}

TEST(MovementScanner, NumbersMatchTheLibraryConversion) {
  std::vector<std::string> texts = NumberTexts();
  std::string file;
  for (const std::string& t : texts) file += t + ",";
  for (std::size_t bytes : {std::size_t{7}, std::size_t{0}}) {
    LoadingHarness h;
    h.SetMovementText(file, bytes);
    for (const std::string& t : texts) {
      viewer::NextMovementToken(h.Scanner, h.Input);
      ASSERT_EQ(h.Scanner.CurrentToken, viewer::kNumberToken) << t;
      float want = std::strtof(t.c_str(), nullptr);
      // Comparing the bits also tells -0 from 0.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(h.Scanner.LastNumber), std::bit_cast<std::uint32_t>(want))
          << t << " with buffer " << bytes;
      // A ',' straight after shows that the number took its whole text and nothing beyond it.
      viewer::NextMovementToken(h.Scanner, h.Input);
      ASSERT_EQ(h.Scanner.CurrentToken, ',') << t;
    }
  }
}

// Reading on after the end is allowed and gives -1 again.
TEST(MovementScanner, EndOfInputRepeats) {
  LoadingHarness h;
  h.SetMovementText("}");
  for (TokenCode want : {TokenCode{'}'}, TokenCode{-1}, TokenCode{-1}}) {
    viewer::NextMovementToken(h.Scanner, h.Input);
    EXPECT_EQ(h.Scanner.CurrentToken, want);
  }
}

// The whole word must match, in any case; a mere beginning such as "Cicl" gives 0, as an empty
// word does.
TEST(MovementScanner, KeywordLookup) {
  EXPECT_EQ(viewer::LookupMovementKeyword("sPaCeDiMeNsIoN"), viewer::kSpaceDimension);
  EXPECT_EQ(viewer::LookupMovementKeyword("Steep"), viewer::kSteep);
  EXPECT_EQ(viewer::LookupMovementKeyword("Cicl"), 0);
  EXPECT_EQ(viewer::LookupMovementKeyword(""), 0);
}

// On "= 4 {" the '=' matches and makes 4 current. Expecting ';' then returns 1 and leaves the 4 in
// place, so the number can still be matched afterwards.
TEST(MovementScanner, ExpectAdvancesOnMatchAndReportsAMismatch) {
  LoadingHarness h;
  h.SetMovementText("= 4 {");
  viewer::NextMovementToken(h.Scanner, h.Input);
  EXPECT_EQ(viewer::ExpectMovementToken(h.Scanner, h.Input, h.Console(), '='), 0);
  EXPECT_EQ(h.Scanner.CurrentToken, viewer::kNumberToken);
  EXPECT_EQ(viewer::ExpectMovementToken(h.Scanner, h.Input, h.Console(), ';'), 1);
  EXPECT_EQ(h.Scanner.CurrentToken, viewer::kNumberToken) << "a mismatch keeps the token";
  EXPECT_EQ(viewer::ExpectMovementToken(h.Scanner, h.Input, h.Console(), viewer::kNumberToken), 0);
  EXPECT_EQ(viewer::ExpectMovementToken(h.Scanner, h.Input, h.Console(), viewer::kDefEntorno), 1);
  EXPECT_EQ(h.Output(), " ERROR - Se esperaba ';' ERROR - Se esperaba '\xff'");
}

TEST(MovementScanner, ExpectedNumberIsNamedByItsCodeByte) {
  LoadingHarness h;
  h.SetMovementText(";");
  viewer::NextMovementToken(h.Scanner, h.Input);
  EXPECT_EQ(viewer::ExpectMovementToken(h.Scanner, h.Input, h.Console(), viewer::kNumberToken), 1);
  EXPECT_EQ(h.Output(), " ERROR - Se esperaba '\xf8'");
}

}  // namespace
