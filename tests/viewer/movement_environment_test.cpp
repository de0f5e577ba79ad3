// The environment block of a movement file (step 3).
#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/loading_harness.h"
#include "tests/viewer/movement_text.h"
#include "viewer/loading/movement_reader.h"
#include "viewer/loading/movement_scanner.h"

namespace {

using loading_test::LoadingHarness;

// Heads the expected text even for an empty file, as it is printed before any token is judged.
const std::string kReading = " Leyendo entorno del sistema";
// The '\r' returns to the start of the line, and the four blanks pad the text to the 28 characters
// of kReading, so nothing of the older line shows through.
const std::string kOk = "\r Lectura del entorno OK.    \n";

// One input of the step and what it must leave behind. The values are checked after a failure too,
// so a failing case lists what was stored before the step stopped, such as Ciclos 1 when the input
// ends after "Ciclos=1;".
struct EnvironmentCase {
  const char* Name;
  std::string Text;
  int Result;
  // Ciclos keeps the low 32 bits of a whole number and the other three the low 16:
  // Ciclos=4294967297 gives 1, NumBodys=70000 gives 70000 - 65536 = 4464.
  int Ciclos, NumBodys, SpaceDimension, Steep;
  float IncTemporal;
  // The whole console text. A message names a keyword or number by its code byte: '\xff' is
  // DefEntorno, '\xf8' a number.
  std::string Output;
};

// A slip between entries is reported and the result is still 0; a head other than "DefEntorno={",
// an input that ends before the '}' or a Steep below 1 gives 1. Where a number is absent the last
// one read is used: after Ciclos=29999999, "NumBodys=;" takes its low 16 bits, 50047, which as a
// signed value is -15489.
const EnvironmentCase kEnvironmentCases[] = {
    {"as the engine writes it", loading_test::EnvironmentText(3, 2, 2) + "MovSistema", 0, 3, 2, 2, 1, 0.5f,
     kReading + kOk},
    {"keys in any case and order, the last value wins",
     "defentorno={ NUMBODYS=4; steep=2; CICLOS=10; SpaceDimension=1; numbodys=5; }", 0, 10, 5, 1, 2, 0.0f,
     kReading + kOk},
    {"a stray ';' is passed over silently", "DefEntorno = { ; Ciclos = 7;; ; }", 0, 7, 0, 0, 1, 0.0f, kReading + kOk},
    {"absent keys keep their start values", "DefEntorno={}", 0, 0, 0, 0, 1, 0.0f, kReading + kOk},
    {"reals are truncated toward zero",
     "DefEntorno={NumBodys=2.9;SpaceDimension=-2.9;Ciclos=40000.7;IncTemporal=0.25;}", 0, 40000, 2, -2, 1, 0.25f,
     kReading + kOk},
    {"16-bit fields keep the low bits", "DefEntorno={NumBodys=70000;Ciclos=3e9;}", 0, -1294967296, 4464, 0, 1, 0.0f,
     kReading + kOk},
    {"a missing '=' is reported, the value still taken", "DefEntorno={Ciclos 9;}", 0, 9, 0, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba '='" + kOk},
    {"a missing number takes the number read before", "DefEntorno={NumBodys=6;Ciclos=;}", 0, 6, 6, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba '\xf8'" + kOk},
    {"a missing ';' is reported", "DefEntorno={Ciclos=2 NumBodys=3;}", 0, 2, 3, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba ';'" + kOk},
    // Each of "Tiempo", "=" and "1" in turn; the ';' after them is a stray one.
    {"an unknown entry is reported token by token", "DefEntorno={Tiempo=1;Ciclos=4;}", 0, 4, 0, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba ';' ERROR - Se esperaba ';' ERROR - Se esperaba ';'" + kOk},
    {"a stray brace or number is reported and passed over", "DefEntorno={{ 5 Ciclos=8;}", 0, 8, 0, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba ';' ERROR - Se esperaba ';'" + kOk},
    {"no DefEntorno", "MovSistema={", 1, 0, 0, 0, 1, 0.0f, kReading + " ERROR - Se esperaba '\xff'"},
    {"no '='", "DefEntorno {Ciclos=1;}", 1, 0, 0, 0, 1, 0.0f, kReading + " ERROR - Se esperaba '='"},
    {"no '{'", "DefEntorno = Ciclos=1;}", 1, 0, 0, 0, 1, 0.0f, kReading + " ERROR - Se esperaba '{'"},
    {"the input ends inside the block", "DefEntorno={Ciclos=1;", 1, 1, 0, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba '}'"},
    {"Ctrl-Z ends the input inside the block", "DefEntorno={Ciclos=1;\x1a}", 1, 1, 0, 0, 1, 0.0f,
     kReading + " ERROR - Se esperaba '}'"},
    {"an empty file", "", 1, 0, 0, 0, 1, 0.0f, kReading + " ERROR - Se esperaba '\xff'"},
    {"Steep 0 is refused", "DefEntorno={Ciclos=5;Steep=0;}", 1, 5, 0, 0, 0, 0.0f,
     kReading + " ERROR - Steep = 0 fuera de rango (debe ser 1 o mas)\n"},
    {"a negative Steep is refused", "DefEntorno={Steep=-3;}", 1, 0, 0, 0, -3, 0.0f,
     kReading + " ERROR - Steep = -3 fuera de rango (debe ser 1 o mas)\n"},
    // The message shows Steep as the file wrote it, not as 16 bits hold it.
    {"Steep 65536 wraps to 0 and is refused", "DefEntorno={Steep=65536;}", 1, 0, 0, 0, 0, 0.0f,
     kReading + " ERROR - Steep = 65536 fuera de rango (debe ser 1 o mas)\n"},
    {"Steep 0.5 is refused as written", "DefEntorno={Steep=0.5;}", 1, 0, 0, 0, 0, 0.0f,
     kReading + " ERROR - Steep = 0.5 fuera de rango (debe ser 1 o mas)\n"},
    {"Steep of 2^64 written in full", "DefEntorno={Steep=18446744073709551616;}", 1, 0, 0, 0, 0, 0.0f,
     kReading + " ERROR - Steep = 1.84467e+19 fuera de rango (debe ser 1 o mas)\n"},
    // Whole numbers are taken exactly: no float rounds a count above 2^24
    // (29999999 would become 30000000, 2147483647 would pass 2^31 and turn
    // negative, 16777217 would lose its low bit).
    {"whole numbers are exact", "DefEntorno={Ciclos=29999999;NumBodys=16777217;Steep=16777219;}", 0, 29999999, 1, 0, 3,
     0.0f, kReading + kOk},
    {"a count just below 2^31 stays positive", "DefEntorno={Ciclos=2147483647;SpaceDimension=-65533;}", 0, 2147483647,
     0, 3, 1, 0.0f, kReading + kOk},
    {"whole numbers past 32 bits keep their exact low bits", "DefEntorno={Ciclos=4294967297;}", 0, 1, 0, 0, 1, 0.0f,
     kReading + kOk},
    {"other texts still go through the real", "DefEntorno={Ciclos=29999999.0;NumBodys=16777217e0;}", 0, 30000000, 0, 0,
     1, 0.0f, kReading + kOk},
    {"a missing number takes the whole number read before", "DefEntorno={Ciclos=29999999;NumBodys=;}", 0, 29999999,
     -15489, 0, 1, 0.0f, kReading + " ERROR - Se esperaba '\xf8'" + kOk},
};

TEST(MovementEnvironment, Cases) {
  for (const EnvironmentCase& c : kEnvironmentCases) {
    for (std::size_t bytes : loading_test::kBufferSizes) {
      // A fresh harness for each buffer size, so that no token, number or console text carries
      // over.
      LoadingHarness h;
      h.Environment.Steep = 9;  // the step starts Steep at 1 itself
      h.SetMovementText(c.Text, bytes);
      SCOPED_TRACE(std::string(c.Name) + ", buffer " + std::to_string(bytes));
      // Not fatal, so after a wrong result the values below still show how far the step got.
      EXPECT_EQ(viewer::ReadMovementEnvironment(h.Reader()), c.Result);
      const viewer::ViewerEnvironment& env = h.Environment;
      EXPECT_EQ(env.Ciclos, c.Ciclos);
      EXPECT_EQ(env.NumBodys, c.NumBodys);
      EXPECT_EQ(env.SpaceDimension, c.SpaceDimension);
      EXPECT_EQ(env.Steep, c.Steep);
      // Exact comparison works because 0.5, 0.25 and 0 have exact binary forms.
      EXPECT_EQ(env.IncTemporal, c.IncTemporal);
      EXPECT_EQ(h.Output(), c.Output);
    }
  }
}

// The step reads one token past its closing '}', and step 5 starts from that token. If the step
// stopped at the '}', or read further, step 5 would not find its head.
TEST(MovementEnvironment, LeavesTheMovementBlockAsTheCurrentToken) {
  LoadingHarness h;
  h.SetMovementText(loading_test::EnvironmentText(1, 1, 1) + "\r\nMovSistema = {");
  // Fatal, since after a failed step the current token says nothing about the hand-over.
  ASSERT_EQ(viewer::ReadMovementEnvironment(h.Reader()), 0);
  EXPECT_EQ(h.Scanner.CurrentToken, viewer::kMovSistema);
}

}  // namespace
