/*
 * Runs short source texts through engine::NextToken and engine::Expect and checks the tokens, the
 * number left in the scanner, the messages and the error count. EngineOnText gives each text an
 * engine of its own, and Tokens drives that scanner to the end of input for the NextToken tests.
 * The Expect test primes CurrentToken itself, because Expect works on the token already read.
 */
#include "engine/source/source_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

using engine::TokenCode;
using engine_test::EngineOnText;

struct Token {
  TokenCode Code;
  // Stays at the last number read, so other tokens repeat it: in "Tiempo=10;" the ';' carries 10.
  float Number;  // CurrentNumber after the token
  bool operator==(const Token& o) const { return Code == o.Code && Number == o.Number; }
};

std::ostream& operator<<(std::ostream& os, const Token& t) { return os << "{" << t.Code << ", " << t.Number << "}"; }

// Every token up to and including the end of input.
std::vector<Token> Tokens(EngineOnText& t) {
  std::vector<Token> out;
  // Messages quote this line number, so it must start at 1 for the expected texts to match.
  t.e->Scanner.LineNumber = 1;
  // A scanner that never reaches the end stops after 100 tokens and fails the comparison instead
  // of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    TokenCode c = engine::NextToken(t.e->Scanner);
    out.push_back({c, t.e->Scanner.CurrentNumber});
    if (c == engine::kEndOfInput) break;
  }
  // The end of the input stays the end, whatever text follows it.
  EXPECT_EQ(engine::NextToken(t.e->Scanner), engine::kEndOfInput);
  return out;
}

struct ScanCase {
  const char* Source;
  std::vector<Token> Expected;
};

TEST(NextToken, SplitsTheTextIntoTokens) {
  const TokenCode N = engine::kNumber, E = engine::kEndOfInput;
  const ScanCase cases[] = {
      {"Tiempo=10;", {{249, 0}, {'=', 0}, {N, 10}, {';', 10}, {E, 10}}},
      {"dEfEnToRnO grav", {{255, 0}, {N, 0}, {E, 0}}},
      {"Null Coulomb Elast UnitR UnitA Si No Todos",
       {{N, 255}, {N, 1}, {N, 2}, {N, 4}, {N, 3}, {N, 1}, {N, 0}, {246, 0}, {E, 0}}},
      {"DefSistema SinInteraccion IncTemporal SpaceDimension NumCampos NumBodys",
       {{254, 0}, {247, 0}, {250, 0}, {251, 0}, {252, 0}, {253, 0}, {E, 0}}},
      {"1.5e3 -.5 5.", {{N, 1500}, {N, -0.5f}, {N, 5}, {E, 5}}},
      {"+7", {{0, 0}, {N, 7}, {E, 7}}},
      {"7 - +", {{N, 7}, {N, 7}, {0, 7}, {E, 7}}},
      {"{ } , \t\r", {{'{', 0}, {'}', 0}, {',', 0}, {E, 0}}},
      {"1 /* a ** b **/ 2", {{N, 1}, {N, 2}, {E, 2}}},
      {"1 /*/ 3 */ 2", {{N, 1}, {N, 2}, {E, 2}}},
      {"1 \x1a 2", {{N, 1}, {E, 1}}},
      {"3\x1a", {{N, 3}, {E, 3}}},
      {"1 /* \x1a */ 2", {{N, 1}, {N, 2}, {E, 2}}},
      {"\xe9_.", {{0, 0}, {0, 0}, {0, 0}, {E, 0}}},
      {"1e39", {{N, HUGE_VALF}, {E, HUGE_VALF}}},
  };
  for (const ScanCase& c : cases) {
    EngineOnText t(c.Source);
    EXPECT_EQ(Tokens(t), c.Expected) << "source: " << c.Source;
    // Neither the 0 tokens nor the number too large for a float count as errors.
    EXPECT_EQ(t.e->Scanner.ErrorCount, 0) << c.Source;
  }
}

TEST(NextToken, ReportsAnUnknownWordWithFileAndLine) {
  EngineOnText t("\n12abc }");
  // The number ends at the first letter, so "12abc" gives 12 and then the unknown word abc, and
  // scanning goes on to the '}'.
  auto tokens = Tokens(t);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], (Token{engine::kNumber, 12}));
  EXPECT_EQ(tokens[1].Code, engine::kUnknownToken);
  EXPECT_EQ(tokens[2].Code, '}');
  EXPECT_EQ(t.Console(), " ERROR t.src(2)  - Token 'abc' desconocido\n ");
  EXPECT_EQ(t.e->Scanner.ErrorCount, 1);
}

TEST(NextToken, CutsAnOverlongWordTo29CharactersAndReadsItWhole) {
  // The word has 36 characters and the message stops after "012". If the rest were not consumed,
  // 3456789 would come out as a token before the '='.
  const std::string word = "Abcdefghijklmnopqrstuvwxyz0123456789";
  EngineOnText t(word + "=");
  auto tokens = Tokens(t);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].Code, engine::kUnknownToken);
  EXPECT_EQ(tokens[1].Code, '=');
  EXPECT_EQ(t.Console(), " ERROR t.src(1)  - Token '" + word.substr(0, 29) + "' desconocido\n ");
}

TEST(NextToken, CountsTheLinesOfComments) {
  EngineOnText t("/* one\ntwo\nthree\n */ bad");
  Tokens(t);
  EXPECT_EQ(t.Console(), " ERROR t.src(4)  - Token 'bad' desconocido\n ");
}

TEST(NextToken, WarnsOfASlashWithoutStarAndSkipsToTheNextClose) {
  // The newline right after the slash is counted, the 2 is skipped as comment text, and the
  // message is a warning that leaves ErrorCount at 0.
  EngineOnText t("1 /\n 2 */ 3");
  auto tokens = Tokens(t);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1], (Token{engine::kNumber, 3}));
  EXPECT_EQ(t.e->Scanner.LineNumber, 2);
  EXPECT_EQ(t.Console(), " '/' sin '*'; Comentario\n");
  EXPECT_EQ(t.e->Scanner.ErrorCount, 0);
}

TEST(NextToken, EndsTheInputForGoodInAnUnclosedComment) {
  EngineOnText t("1 /* never closed");
  auto tokens = Tokens(t);
  ASSERT_EQ(tokens.size(), 2u);
  // Tokens has already asked once past the end; the console must still hold the message a single
  // time.
  EXPECT_EQ(engine::NextToken(t.e->Scanner), engine::kEndOfInput);
  EXPECT_EQ(t.Console(), " ERROR - Comentario sin fin\n");
  EXPECT_EQ(t.e->Scanner.ErrorCount, 0);
}

TEST(Expect, AdvancesOnAMatchAndReportsAMismatch) {
  EngineOnText t("= {");
  t.e->Scanner.LineNumber = 1;
  t.e->Scanner.CurrentToken = engine::NextToken(t.e->Scanner);
  EXPECT_EQ(engine::Expect(t.e->Scanner, '='), 0);
  EXPECT_EQ(t.e->Scanner.CurrentToken, '{');
  // A mismatch leaves CurrentToken in place, so both failing calls are made against the same '{'.
  // The keyword code 255 is printed as the single byte 0xff.
  EXPECT_EQ(engine::Expect(t.e->Scanner, ';'), 1);
  EXPECT_EQ(engine::Expect(t.e->Scanner, engine::kDefEntorno), 1);
  EXPECT_EQ(t.e->Scanner.CurrentToken, '{');
  EXPECT_EQ(t.e->Scanner.ErrorCount, 2);
  EXPECT_EQ(t.Console(), " ERROR: t.src(1)  - Se esperaba ';'\n ERROR: t.src(1)  - Se esperaba '\xff'\n");
}

// A number that a single-precision real cannot hold is read all the same
// (as an infinity, or as 0), with a warning at its line that shows it as
// written; one that rounds to a finite, non-zero real is no warning.
TEST(NextToken, WarnsOfANumberSinglePrecisionCannotHold) {
  const std::string cut = "1" + std::string(39, '0');  // 1e39, longer than a warning shows
  // The limits are those of float: 3.4e38 still fits and 3.5e38 does not, 1e-45 rounds to the
  // smallest denormal and 1e-46 to 0. A number written as zero, such as 0e99, gives no warning.
  const struct {
    std::string Source;
    std::string Warnings;
  } cases[] = {
      {"1e39", " AVISO: t.src(1)  - 1e39 no cabe en un real de precision simple: se lee como inf\n"},
      {"1\n\n-3.5e38 2", " AVISO: t.src(3)  - -3.5e38 no cabe en un real de precision simple: se lee como -inf\n"},
      {"1e-46", " AVISO: t.src(1)  - 1e-46 no cabe en un real de precision simple: se lee como 0\n"},
      {cut,
       " AVISO: t.src(1)  - " + cut.substr(0, 24) + "... no cabe en un real de precision simple: se lee como inf\n"},
      {"1e39 1e39",
       " AVISO: t.src(1)  - 1e39 no cabe en un real de precision simple: se lee como inf\n"
       " AVISO: t.src(1)  - 1e39 no cabe en un real de precision simple: se lee como inf\n"},
      {"3.4e38 -3.4e38 1e-45 1e-40 0 0.000 0e99 -0 - 6.67e-11", ""},
  };
  for (const auto& c : cases) {
    EngineOnText t(c.Source);
    Tokens(t);
    EXPECT_EQ(t.Warnings(), c.Warnings) << c.Source;
  }
}

}  // namespace
