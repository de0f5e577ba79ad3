// The built rundavex, loading movement files: its command line, the
// messages of every loading step and its exit codes.  The display runs
// headless with an empty standard input, so it ends at once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"
#include "tests/viewer/movement_text.h"

namespace {

using loading_test::EnvironmentText;
using loading_test::MovementBlockText;
using loading_test::NumberedRecords;
using testing_support::RunProgram;
using testing_support::TempDir;

// Expected to open the output of each run in the table, failing ones included; under --quiet it is
// expected only when the run fails.
const std::string kBanner = "\n RUNDAVEX - Visualizador de movimientos de sistemas fisicos\n Julio-1994, v1.1\n\n";
// Expected after the file name messages when a file was named and no mode option was given.
// Without a file name the run ends before this line.
const std::string kVgaAdopted = " Modo de video no seleccionado. Se adopta: VGA\n\n";
// There is no newline before the \r, so the second text overwrites the first on a terminal. Its
// trailing blanks bring it to the same 28 characters, or the tail of the first would stay visible.
const std::string kEnvironmentOk = " Leyendo entorno del sistema\r Lectura del entorno OK.    \n";
// Opens with \r because the progress text before it has no newline; the blanks wipe out that
// longer text.
const std::string kMovementsOk = "\r Lectura de movimientos OK.                            \n";

// The program shows its own path in capitals, so the expected text is built from the path the test
// runs. Only a to z are changed: /bin/x1 becomes /BIN/X1.
std::string Usage() {
  std::string name = RUNDAVEX_PATH;
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return " Modo de empleo: \n    " + name +
         " <fichero de movimientos> <opciones> Opciones:\n"
         "      /h  - Muestra este mensaje\n"
         "      /v  - Modo de video VGA\n"
         "      /e  - Modo de video EGA\n"
         "      /c  - Modo de video CGA\n"
         "      /t  - Pasa por pantalla mensajes tecnicos\n";
}

std::string Selected(const std::string& name) { return " Selecionado fichero de movimientos: " + name + "\n"; }

// One piece per record, written before that record counts as done, so 100 % is not reached:
// Progress(3) gives 0, 33 and 66. The division drops the fraction. For 0 records the loop does not
// run, so nothing is divided by zero. records * 100 must fit in an int.
std::string Progress(int records) {
  std::string out;
  for (int r = 0; r < records; ++r)
    out += "\r Leyendo movimientos del sistema. Hecho: " + std::to_string(r * 100 / records) + " %";
  return out;
}

// What a clean load of a file of n records writes after the command line.
std::string Loaded(int records) { return kEnvironmentOk + Progress(records) + kMovementsOk; }

const std::string kThreeRecords =
    testing_support::ReadFileBytes(std::string(FIXTURES_DIR) + "/viewer/three_records.fms");

// One run of the program and all that it must write. Out and Err are compared whole, so a case
// left without Err requires an empty standard error.
struct RunCase {
  const char* Name;
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Files;  // written into the folder first
  // In the table 1 stands for the command line, 2 for a file that cannot be opened, 3 for the
  // environment block, 4 for memory and 5 for the movement block.
  int ExitCode;
  std::string Out;  // after the banner
  std::string Err = "";
};

// Built on the first call and shared by both tests that run the table, so a new case is also
// checked with --quiet. The order of the messages in Out follows the order of the arguments.
const std::vector<RunCase>& RunCases() {
  // The memory estimates fit four bytes per coordinate: 100 records of 2 bodies in 2 dimensions
  // are 1600 bytes, 1.6 Kb after dividing by 1024, and 3000 * 3 * 3 * 4 = 108000 bytes are 105.5
  // Kb. In the long name case the second file has the first 12 characters of the name, so opening
  // a shortened name would load the wrong bytes.
  static const std::vector<RunCase> cases = {
      {"no arguments", {}, {}, 1, " ERROR - Necesito fichero de programa\n" + Usage()},
      {"/h alone", {"/h"}, {}, 1, Usage()},
      {"/h after the name",
       {"a.fms", "/h"},
       {{"a.fms", kThreeRecords}},
       0,
       Selected("a.fms") + kVgaAdopted + Loaded(3)},
      {"-E", {"-E", "a.fms"}, {{"a.fms", kThreeRecords}}, 0, " Seleccionada EGA\n\n" + Selected("a.fms") + Loaded(3)},
      {"/ega",
       {"a.fms", "/ega"},
       {{"a.fms", kThreeRecords}},
       0,
       Selected("a.fms") + " Seleccionada EGA\n\n" + Loaded(3)},
      {"/c then /v",
       {"/c", "/v", "a.fms"},
       {{"a.fms", kThreeRecords}},
       0,
       " Seleccionada CGA\n\n Seleccionada VGA\n\n" + Selected("a.fms") + Loaded(3)},
      {"a second file name",
       {"a.fms", "b.fms"},
       {{"a.fms", kThreeRecords}},
       0,
       Selected("a.fms") +
           " El ficheros de movimientos ya ha sido tomado\n\n"
           " El fichero: b.fms sera desechado.\n" +
           kVgaAdopted + Loaded(3)},
      {"/t and /v without a file",
       {"/t", "/v"},
       {},
       1,
       " Seleccionada VGA\n\n ERROR - Necesito fichero de programa\n" + Usage()},
      {"a long name is opened whole",
       {"movimientos_del_sistema.fms"},
       {{"movimientos_del_sistema.fms", kThreeRecords}, {"movimientos_", "not a movement file"}},
       0,
       Selected("movimientos_del_sistema.fms") + kVgaAdopted + Loaded(3)},
      {"the file cannot be opened",
       {"missing.fms"},
       {},
       2,
       Selected("missing.fms") + kVgaAdopted + " ERROR - No puedo abrir el fichero movimientos: missing.fms",
       "rundavex: missing.fms: No such file or directory\n"},
      {"no environment block",
       {"a.fms"},
       {{"a.fms", "MovSistema = {}"}},
       3,
       Selected("a.fms") + kVgaAdopted + " Leyendo entorno del sistema ERROR - Se esperaba '\xff'"},
      {"the environment block is not closed",
       {"a.fms"},
       {{"a.fms", "DefEntorno = { Ciclos = 1;"}},
       3,
       Selected("a.fms") + kVgaAdopted + " Leyendo entorno del sistema ERROR - Se esperaba '}'"},
      {"Steep 0",
       {"a.fms"},
       {{"a.fms", "DefEntorno = { Ciclos = 1; Steep = 0; }"}},
       3,
       Selected("a.fms") + kVgaAdopted +
           " Leyendo entorno del sistema ERROR - Steep = 0 fuera de rango (debe ser 1 o mas)\n"},
      {"NumBodys 0",
       {"a.fms", "/t"},
       {{"a.fms", EnvironmentText(3, 0, 2) + MovementBlockText({})}},
       4,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk +
           "\n TEC: Memoria requerida: 0.0 Kb ERROR - No puedo conseguir la memoria requerida.\n"},
      {"no movement block",
       {"a.fms"},
       {{"a.fms", EnvironmentText(1, 1, 1) + "Movimientos"}},
       5,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk + " ERROR - Se esperaba '\xfe'"},
      {"one record too many",
       {"a.fms"},
       {{"a.fms", EnvironmentText(2, 1, 1) + MovementBlockText(NumberedRecords(3, 1, 1))}},
       5,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk + Progress(2) + kMovementsOk + " ERROR - Se esperaba '}'"},
      {"a file claiming far more records than it holds",
       {"a.fms"},
       {{"a.fms",
         EnvironmentText(2000000000, 1, 1, " Steep = 1000;\r\n") + MovementBlockText(NumberedRecords(3, 1, 1))}},
       5,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk +
           "\r Leyendo movimientos del sistema. Hecho: 0 %"
           "\r Leyendo movimientos del sistema. Hecho: 0 %"
           "\r Leyendo movimientos del sistema. Hecho: 0 % ERROR - Se esperaba ','"
           "\r Leyendo movimientos del sistema. Hecho: 0 % ERROR - Se esperaba '}'"},
      {"estimate of 1.6 Kb",
       {"/t", "a.fms"},
       {{"a.fms", EnvironmentText(100, 2, 2) + MovementBlockText(NumberedRecords(100, 2, 2))}},
       0,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk +
           "\n TEC: Memoria requerida: 1.6 Kb\n TEC: Leyendo 100 ciclos\n" + Progress(100) + kMovementsOk},
      {"estimate of 105.5 Kb",
       {"/t", "a.fms"},
       {{"a.fms", EnvironmentText(3000, 3, 3) + MovementBlockText(NumberedRecords(3000, 3, 3))}},
       0,
       Selected("a.fms") + kVgaAdopted + kEnvironmentOk +
           "\n TEC: Memoria requerida: 105.5 Kb\n TEC: Leyendo 3000 ciclos\n" + Progress(3000) + kMovementsOk},
  };
  return cases;
}

TEST(ViewerLoading, RunsAndExitCodes) {
  for (const RunCase& c : RunCases()) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case, so that a file written for one cannot be found by another that
    // needs it missing.
    TempDir dir;
    for (const auto& [name, bytes] : c.Files) testing_support::WriteFileBytes(dir / name, bytes);
    // A copy, because the table is shared and must not keep the added option.
    std::vector<std::string> args = c.Args;
    args.push_back("--headless");
    testing_support::RunResult r = RunProgram(RUNDAVEX_PATH, args, dir.Path());
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_EQ(r.Out, kBanner + c.Out);
    EXPECT_EQ(r.Err, c.Err);
  }
}

// --quiet: a load that succeeds shows nothing; one that fails shows what
// it would without --quiet but for the progress lines, and the same reason
// on standard error.
TEST(ViewerLoading, QuietShowsNothingUnlessTheRunFails) {
  const std::string progress = "\r Leyendo movimientos del sistema. Hecho: ";
  for (const RunCase& c : RunCases()) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    for (const auto& [name, bytes] : c.Files) testing_support::WriteFileBytes(dir / name, bytes);
    std::vector<std::string> args = c.Args;
    args.push_back("--headless");
    args.push_back("--quiet");
    testing_support::RunResult r = RunProgram(RUNDAVEX_PATH, args, dir.Path());
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    // Decided by the exit code alone: /h by itself ends with 1, so its usage text is still
    // expected here.
    std::string expected = c.ExitCode == 0 ? "" : kBanner + c.Out;
    // Cuts each piece from its \r up to and including the % sign, whatever the digits between. The
    // text behind it moves to at, so the search goes on from there. An error message between two
    // pieces stays: the file that claims too many records keeps both of its errors, now side by
    // side.
    for (std::size_t at = expected.find(progress); at != std::string::npos; at = expected.find(progress, at))
      expected.erase(at, expected.find('%', at) + 1 - at);
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Err, c.Err);
  }
}

// The file exists and is valid, so the refusal can only come from the option. The output stops
// after the selected name, without the adopted mode: the run ends before any loading.
TEST(ViewerLoading, RefusesAnUnknownLongOption) {
  TempDir dir;
  testing_support::WriteFileBytes(dir / "a.fms", kThreeRecords);
  testing_support::RunResult r = RunProgram(RUNDAVEX_PATH, {"a.fms", "--frobnicate"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, kBanner + Selected("a.fms"));
  EXPECT_EQ(r.Err, "rundavex: unknown option --frobnicate\n");
}

// Files as the engine writes them load without a single message.
TEST(ViewerLoading, ReadsWhatTheEngineWrites) {
  struct Source {
    std::string Path;
    std::string Movement;
    // Also the number of progress pieces expected; a value of 0 or less means that the count is
    // not checked.
    int Records;
  };
  const Source sources[] = {
      {std::string(FIXTURES_DIR) + "/viewer/quarter_steps_2d.src", "quarter_steps_2d.fms", 5},
      {std::string(EXAMPLES_DIR) + "/two_body_orbit.src", "two_body_orbit.fms", 1001},
      {std::string(EXAMPLES_DIR) + "/cluster_3d.src", "cluster_3d.fms", -1},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.Path);
    TempDir dir;
    // The bare file name. The engine runs inside the temporary folder on a copy, so the movement
    // file is looked for there and not beside the example.
    std::string source = s.Path.substr(s.Path.rfind('/') + 1);
    testing_support::WriteFileBytes(dir / source, testing_support::ReadFileBytes(s.Path));
    testing_support::RunResult engine = RunProgram(TALMOREX_PATH, {source}, dir.Path());
    // Ends the whole test, not just this source, since there would be no movement file to load.
    ASSERT_EQ(engine.ExitCode, 0) << engine.Out;
    // /t is needed for the line with the number of records, which is searched for below.
    testing_support::RunResult r = RunProgram(RUNDAVEX_PATH, {s.Movement, "/t", "--headless"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out.find("ERROR"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(kEnvironmentOk), std::string::npos) << r.Out;
    if (s.Records > 0) {
      // Searched as one string, so that no other message can stand between the count, the progress
      // pieces and the closing line.
      EXPECT_NE(
          r.Out.find(" TEC: Leyendo " + std::to_string(s.Records) + " ciclos\n" + Progress(s.Records) + kMovementsOk),
          std::string::npos)
          << r.Out;
    } else {
      EXPECT_NE(r.Out.find(kMovementsOk), std::string::npos) << r.Out;
    }
  }
}

}  // namespace
