/*
 * Feeds source text to the reading steps and checks what they leave in the model, the list pool,
 * the error count, the console and the warnings. Most tests go through ReadAll, which reads the
 * environment, reserves the bodies and reads the system, stopping at the first step that fails.
 * That order matters, since the system block is read against the counts the environment gives.
 * Other tests call single steps, to stop early or to change the scanner's counters in between.
 */
#include "engine/source/source_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/model/body_table.h"
#include "engine/source/source_scanner.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/reading_steps.h"

namespace {

using engine_test::EngineOnText;

// Each body is a group of position, velocity, laws and parameters. The exclusion entry that may
// stand between velocity and laws is left out, which is the same as having no list.
const char kPlanePair[] =
    "DefEntorno = { Tiempo = 10; IncTemporal = 0.01; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; "
    "SinInteraccion = No; }\n"
    "DefSistema = { { {0, 0}, {0, 0}, {Grav}, {100} }, { {10, 0}, {0, 1}, {Grav}, {1} } }";

// Reads both blocks as the run does; returns the failing step's code or 0.
int ReadAll(EngineOnText& t) { return engine_test::ReadSourceOf(*t.e); }

TEST(SourceParser, ReadsAWholeSourceIntoTheModel) {
  EngineOnText t(kPlanePair);
  ASSERT_EQ(ReadAll(t), 0);
  const engine::Engine& e = *t.e;
  EXPECT_EQ(e.Model.Environment.Tiempo, 10);
  EXPECT_EQ(e.Model.Environment.IncTemporal, 0.01f);
  EXPECT_EQ(e.Model.Environment.SpaceDimension, 2);
  EXPECT_EQ(e.Model.Environment.NumCampos, 1);
  EXPECT_EQ(e.Model.Environment.NumBodys, 2);
  EXPECT_EQ(e.Model.BodyTable[1].PositionA[0], 10.0f);
  EXPECT_EQ(e.Model.BodyTable[1].VelocityA[1], 1.0f);
  EXPECT_EQ(e.Model.BodyTable[1].PositionB[0], 0.0f);
  EXPECT_EQ(e.Model.BodyTable[0].FieldParam[0], 100.0f);
  EXPECT_EQ(e.Model.BodyTable[0].FieldKind[0], engine::kLawGrav);
  EXPECT_EQ(e.Model.BodyTable[0].ExclusionStart, 0);
  // The percentage is written before each body, from those already read: 0 of 2 is 0, 1 of 2 is
  // 50. These lines end in a carriage return, so the closing line is padded to cover them.
  EXPECT_EQ(t.Console(),
            " Lectura de entorno OK.\n"
            " Leyendo sistema fisico. Hecho 0 %\r"
            " Leyendo sistema fisico. Hecho 50 %\r"
            " Lectura de sistema OK.                  \n");
}

TEST(SourceParser, StoresListsOneAfterAnotherFromSlotOne) {
  EngineOnText t(
      "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 6; "
      "SinInteraccion = Si; }\n"
      "DefSistema = { {{0},{0},{2,5},{Elast},{{1, 2.5e3, 0.5}}}, {{1},{0},0,{Null},{1}}, "
      "{{2},{0},No,{Null},{1}}, {{3},{0},{1,3},{Null},{1}}, {{4},{0},0,{Null},{1}}, {{5},{0},0,{Null},{1}} }");
  ASSERT_EQ(ReadAll(t), 0) << t.Console();
  const engine::Engine& e = *t.e;
  // Each list ends in NumBodys, here 6, which no body index can equal. Body 0's exclusions take
  // slots 1 to 3, its spring triple 4 to 7, body 3's exclusions 8 to 10, so 11 is the next free
  // slot. Slot 0 holds no list, because a start of 0 means there is none.
  const float expected[] = {0, 2, 5, 6, 1, 2500, 0.5f, 6, 1, 3, 6};
  for (int s = 1; s < 11; ++s) EXPECT_EQ(e.Model.Pool.Slot[s], expected[s]) << "slot " << s;
  EXPECT_EQ(e.Model.Pool.ListFill, 11);
  EXPECT_EQ(e.Model.BodyTable[0].ExclusionStart, 1);
  EXPECT_EQ(e.Model.BodyTable[0].FieldParam[0], 4.0f);
  EXPECT_EQ(e.Model.BodyTable[1].ExclusionStart, 0);
  EXPECT_EQ(e.Model.BodyTable[2].ExclusionStart, 0);
  EXPECT_EQ(e.Model.BodyTable[3].ExclusionStart, 8);
}

TEST(SourceParser, StoresAValueBeforeItsTokenIsTested) {
  // '=' is missing but the number after it is still taken.
  EngineOnText t("DefEntorno = { NumBodys 3; }");
  EXPECT_EQ(engine_test::ReadEnvironmentOf(*t.e), 1);
  EXPECT_EQ(t.e->Model.Environment.NumBodys, 3);
  // Tiempo and NumCampos are missing too, but 0 is in their range. IncTemporal 0 and
  // SpaceDimension 0 are not, which with the '=' makes 3.
  EXPECT_EQ(t.e->Scanner.ErrorCount, 3);  // the '=' and the two missing keys below
}

// Step is the code ReadAll returns: 3 for the environment, 5 for the system. A null Console leaves
// the text unchecked.
struct FailureCase {
  const char* Name;
  std::string Source;
  int Step;
  const char* Console;
};

constexpr char kGoodEnvironment[] =
    "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 2; }\n";

TEST(SourceParser, ReportsAndCountsErrors) {
  const std::string env = kGoodEnvironment;
  // A source that ends before the closing brace gets no summary line; a block that reaches its
  // brace gets its error count. The environment step also reads the word after its block, so a
  // misspelled DefSistema fails with 3, not 5.
  const FailureCase cases[] = {
      {"unknown key", env.substr(0, env.size() - 3) + " Tiempos = 3; }", 3,
       " ERROR t.src(1)  - Token 'Tiempos' desconocido\n  Lectura de entorno con errores\n"
       " QUIT. Se cometieron 1 errores\n"},
      {"missing header", "DefEntorn = {", 3,
       " ERROR t.src(1)  - Token 'DefEntorn' desconocido\n  ERROR: t.src(1)  - Se esperaba '\xff'\n"},
      {"end between entries", "DefEntorno = { Tiempo = 1;", 3, " ERROR: t.src(1)  - Se esperaba '}'\n"},
      {"end inside an entry", "DefEntorno = { Tiempo = 1", 3,
       " ERROR: t.src(1)  - Se esperaba ';'\n ERROR: t.src(1)  - Se esperaba '}'\n"},
      {"second number in an entry (the first is the value)",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1 9; NumBodys = 2; }\n", 3,
       " ERROR: t.src(1)  - Se esperaba ';'\n Lectura de entorno con errores\n QUIT. Se cometieron 1 errores\n"},
      {"misspelled DefSistema",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 0; }\n"
       "DefSistem = { }",
       3,
       " ERROR t.src(2)  - Token 'DefSistem' desconocido\n  Lectura de entorno con errores\n"
       " QUIT. Se cometieron 1 errores\n"},
      {"missing comma between bodies", env + "DefSistema = { {{0},{0},{Null},{1}} {{1},{0},{Null},{1}} }", 5, nullptr},
      {"identifier after the system", env + "DefSistema = { {{0},{0},{Null},{1}}, {{1},{0},{Null},{1}} } junk", 5,
       nullptr},
      {"two errors in bodies", env + "DefSistema = { {{0} {0},{Null},{1}}, {{1},{0} {Null},{1}} }", 5, nullptr},
  };
  for (const FailureCase& c : cases) {
    EngineOnText t(c.Source);
    EXPECT_EQ(ReadAll(t), c.Step) << c.Name;
    // Comparing a std::string with a null pointer is undefined, so rows without text must skip it.
    if (c.Console) {
      EXPECT_EQ(t.Console(), c.Console) << c.Name;
    }
  }
}

TEST(SourceParser, EndsTheSystemWithItsErrorCount) {
  // Each body lacks one comma. Parsing goes on after the first error, so both are counted before
  // the step fails.
  EngineOnText t(std::string(kGoodEnvironment) + "DefSistema = { {{0} {0},{Null},{1}}, {{1},{0} {Null},{1}} }");
  EXPECT_EQ(ReadAll(t), 5);
  const std::string console = t.Console();
  EXPECT_NE(console.find(" Lectura de sistema con errores          \n QUIT. Se cometieron 2 errores\n"),
            std::string::npos)
      << console;
}

// After 1000 error lines one line says that the rest are not written;
// they are still counted, and the closing count is the true one.
TEST(SourceParser, WritesAThousandErrorLinesAndCountsTheRest) {
  const std::string source =
      "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }\n"
      "DefSistema = { { {0}, {0}, {Elast}, {{1" +
      std::string(1500, ',') + "}} } }";
  EngineOnText t(source);
  EXPECT_EQ(ReadAll(t), 5);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += " ERROR: t.src(2)  - Se esperaba '\xf8'\n";
  expected += " ERROR - Demasiados errores; no se muestran mas\n";
  expected += " Lectura de sistema con errores          \n QUIT. Se cometieron 1500 errores\n";
  const std::string console = t.Console();
  EXPECT_EQ(console.substr(console.find(" ERROR")), expected);
}

// Counts never wrap: 4294967295 errors and one more still fail the block
// (a 32-bit count would be back at 0 and pass it), and a line count at its
// largest stays there.
TEST(SourceParser, CountsThatWouldWrapStillFailTheBlock) {
  EngineOnText t(std::string(kGoodEnvironment) + "DefSistema = {\n\n {{0} {0},{Null},{1}}, {{1},{0},{Null},{1}} }");
  ASSERT_EQ(engine_test::ReadEnvironmentOf(*t.e), 0);
  ASSERT_EQ(engine_test::ReserveBodyTableOf(*t.e), 0);
  // The counters are set after the environment step, which has to succeed first and has already
  // read DefSistema. One missing comma then takes the errors to 2^32; of the two newlines left,
  // the first brings the line number to INT64_MAX and the second must leave it there.
  t.e->Scanner.ErrorCount = 4294967295;
  t.e->Scanner.LineNumber = INT64_MAX - 1;
  EXPECT_EQ(engine_test::ReadSystemOf(*t.e), 1);
  EXPECT_EQ(t.e->Scanner.ErrorCount, 4294967296);
  EXPECT_EQ(t.e->Scanner.LineNumber, INT64_MAX);
  const std::string console = t.Console();
  EXPECT_NE(console.find(" QUIT. Se cometieron 4294967296 errores\n"), std::string::npos) << console;
  t.e->Scanner.ErrorCount = INT64_MAX;
  EXPECT_EQ(engine::Expect(t.e->Scanner, engine::kDefEntorno), 1);
  EXPECT_EQ(t.e->Scanner.ErrorCount, INT64_MAX);
}

// Grav is a word the scanner knows but no key, so the block closes there without a brace or an
// error, whereas an unknown word such as Tiempos is an error. With NumBodys 0 the empty system is
// complete.
TEST(SourceParser, AnEntryThatIsNoKeyEndsTheBlockSilently) {
  EngineOnText t(
      "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 0; Grav "
      "DefSistema = { }");
  EXPECT_EQ(ReadAll(t), 0) << t.Console();
}

// From body 328 on, the index times 100 is past 32767, so a 16-bit product would turn negative and
// print a minus sign. The last body gives 399 * 100 / 400 = 99.
TEST(SourceParser, CountsTheBodiesProgressWithoutOverflow) {
  std::string source =
      "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 400; }\n"
      "DefSistema = {";
  for (int i = 0; i < 400; ++i) source += std::string(i ? "," : "") + "{{0},{0},{},{}}";
  source += "}";
  EngineOnText t(source);
  ASSERT_EQ(ReadAll(t), 0);
  const std::string console = t.Console();
  EXPECT_NE(console.find("Hecho 99 %\r Lectura de sistema OK."), std::string::npos);
  EXPECT_EQ(console.find("Hecho -"), std::string::npos);
}

struct RangeCase {
  const char* Entries;
  const char* Message;
};

TEST(SourceParser, RefusesEnvironmentValuesOutsideTheModel) {
  // 65537 cut to 16 bits before the test would be 1 and pass. 1e39 is beyond a float and becomes
  // infinite. The last two steps are valid alone but not with Tiempo 10: 10 / -1 = -10 and 10 /
  // 1e-9 = 1e+010.
  const RangeCase cases[] = {
      {"SpaceDimension = 4;", " ERROR - SpaceDimension = 4 fuera de rango (1 a 3)\n"},
      {"SpaceDimension = 65537;", " ERROR - SpaceDimension = 65537 fuera de rango (1 a 3)\n"},
      {"NumCampos = 6;", " ERROR - NumCampos = 6 fuera de rango (0 a 5)\n"},
      {"NumCampos = -1;", " ERROR - NumCampos = -1 fuera de rango (0 a 5)\n"},
      {"NumBodys = 32768;", " ERROR - NumBodys = 32768 fuera de rango (0 a 32767)\n"},
      {"NumBodys = -1;", " ERROR - NumBodys = -1 fuera de rango (0 a 32767)\n"},
      {"Tiempo = 40000;", " ERROR - Tiempo = 40000 fuera de rango (-32768 a 32767)\n"},
      {"IncTemporal = 0;", " ERROR - IncTemporal = 0 fuera de rango (distinto de 0 y finito)\n"},
      {"IncTemporal = 1e39;", " ERROR - IncTemporal = inf fuera de rango (distinto de 0 y finito)\n"},
      {"IncTemporal = -1;", " ERROR - Tiempo / IncTemporal = -10 fuera de rango (0 a 2147483646)\n"},
      {"IncTemporal = 1e-9;", " ERROR - Tiempo / IncTemporal = 1e+010 fuera de rango (0 a 2147483646)\n"},
  };
  for (const RangeCase& c : cases) {
    // The entry under test repeats a key already given, and the later value wins, so each row
    // changes one value of a good block.
    EngineOnText t(std::string("DefEntorno = { Tiempo = 10; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; "
                               "NumBodys = 2; ") +
                   c.Entries + " }");
    EXPECT_EQ(engine_test::ReadEnvironmentOf(*t.e), 1) << c.Entries;
    EXPECT_EQ(t.Console(), std::string(c.Message) + " Lectura de entorno con errores\n QUIT. Se cometieron 1 errores\n")
        << c.Entries;
  }
}

TEST(SourceParser, AcceptsTheEdgesOfTheModel) {
  // A negative step is accepted when Tiempo is negative too: -32768 / -0.5 = 65536. SpaceDimension
  // 3.9 loses its fraction and counts as 3. The source may end right after the brace when only the
  // environment is read.
  EngineOnText t(
      "DefEntorno = { Tiempo = -32768; IncTemporal = -0.5; SpaceDimension = 3.9; NumCampos = 5; NumBodys = 0; }");
  EXPECT_EQ(engine_test::ReadEnvironmentOf(*t.e), 0) << t.Console();
  EXPECT_EQ(t.e->Model.Environment.SpaceDimension, 3);
}

TEST(SourceParser, RefusesALawCodeOutsideTheTable) {
  // A law may be given as a number, so 7 parses; it is refused because no row of the law table has
  // that code.
  EngineOnText t(std::string(kGoodEnvironment) + "DefSistema = { {{0},{0},{7},{1}}, {{1},{0},{Null},{1}} }");
  EXPECT_EQ(ReadAll(t), 5);
  EXPECT_NE(t.Console().find(" ERROR - Ley = 7 fuera de rango (0 a 4 o 255); cuerpo 0, campo 0\n"), std::string::npos)
      << t.Console();
}

TEST(SourceParser, RefusesListsThatOverflowThePool) {
  // This makes kListPoolSlots + 1 numbers, too many for a pool whose slot 0 is not used. ListFill
  // must stop at kListPoolSlots, and the numbers that find no room count as one error together.
  std::string list = "{0";
  for (int i = 0; i < engine::kListPoolSlots; ++i) list += ",0";
  list += "}";
  EngineOnText t(
      "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }\n"
      "DefSistema = { {{0},{0},{Elast},{" +
      list + "}} }");
  EXPECT_EQ(ReadAll(t), 5);
  EXPECT_EQ(t.e->Model.Pool.ListFill, engine::kListPoolSlots);
  EXPECT_NE(t.Console().find(" ERROR - Las listas no caben en la reserva de 32766 entradas\n"), std::string::npos);
  EXPECT_NE(t.Console().find("QUIT. Se cometieron 1 errores"), std::string::npos);
}

// Sources that read, but very likely not as meant: a key of DefEntorno not
// given (it counts as 0; SinInteraccion's 0 is No, and is no warning), at
// the line where the block ends; a list in field 0, at the list's line,
// whose place in the pool becomes the mass.  A warning is no error.
TEST(SourceParser, WarnsOfWhatIsVeryLikelyNotMeant) {
  // Tiempo and NumCampos may be 0, so leaving them out only warns; a missing IncTemporal or
  // SpaceDimension also fails its range check. In the field 0 row, body 0's triple and terminator
  // take slots 1 to 4, so body 1's list starts at 5.
  const struct {
    const char* Name;
    std::string Source;
    int Step;  // what reading gives: a warning is no error
    std::string Warnings;
  } cases[] = {
      {"every key", std::string(kGoodEnvironment) + "DefSistema = { {{0},{0},{Null},{1}}, {{1},{0},{Null},{1}} }", 0,
       ""},
      {"two keys missing",
       "DefEntorno = { IncTemporal = 1;\n SpaceDimension = 1; NumBodys = 1;\n}\nDefSistema = { {{0},{0},{},{}} }", 0,
       " AVISO: t.src(3)  - DefEntorno no da Tiempo: vale 0\n"
       " AVISO: t.src(3)  - DefEntorno no da NumCampos: vale 0\n"},
      {"every key missing, and so errors too", "DefEntorno = { }", 3,
       " AVISO: t.src(1)  - DefEntorno no da Tiempo: vale 0\n AVISO: t.src(1)  - DefEntorno no da IncTemporal: vale 0\n"
       " AVISO: t.src(1)  - DefEntorno no da SpaceDimension: vale 0\n"
       " AVISO: t.src(1)  - DefEntorno no da NumCampos: vale 0\n AVISO: t.src(1)  - DefEntorno no da NumBodys: vale "
       "0\n"},
      {"a word that ends the block before the last key",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1;\n Grav DefSistema = { }", 0,
       " AVISO: t.src(2)  - DefEntorno no da NumBodys: vale 0\n"},
      {"a list in field 0",
       std::string(kGoodEnvironment) +
           "DefSistema = { {{0},{0},{Elast},{{1, 5, 1}}},\n {{1},{0},{Elast},\n {{0, 5, 1}}} }",
       0,
       " AVISO: t.src(2)  - Una lista en el campo 0 del cuerpo 0: su masa es su indice en la reserva, 1\n"
       " AVISO: t.src(4)  - Una lista en el campo 0 del cuerpo 1: su masa es su indice en la reserva, 5\n"},
      {"a list in another field",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 1; }\n"
       "DefSistema = { {{0},{0},{Null, Elast},{1, {0, 5, 1}}} }",
       0, ""},
  };
  for (const auto& c : cases) {
    EngineOnText t(c.Source);
    EXPECT_EQ(ReadAll(t), c.Step) << c.Name << "\n" << t.Console();
    EXPECT_EQ(t.Warnings(), c.Warnings) << c.Name;
  }
}

}  // namespace
