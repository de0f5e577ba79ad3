// The engine's command line, run on the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "tests/end_to_end/engine_run.h"

namespace {

using namespace engine_e2e;

// Builds the usage text the program is expected to print, with its own path in capitals. Only the
// ASCII letters a to z are changed, so digits, slashes, dots and bytes outside ASCII stay as they
// are: "/bin/x1" becomes "/BIN/X1".
std::string Usage() {
  std::string path = TALMOREX_PATH;
  std::transform(path.begin(), path.end(), path.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
  return " Modo de empleo: \n     " + path +
         " <fuente> <destino> <opciones> Opciones:\n      /h  - Muestra este mensaje\n      /t  - Mensajes tecnicos\n";
}

// A source with no bodies and no fields over zero time, so a run ends after one cycle and its
// console text is short enough to compare whole.
const char kTiny[] =
    "DefEntorno = { Tiempo = 0; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 0; }\n"
    "DefSistema = { }";

// What a run of the tiny source writes after the command-line lines.
std::string TinyRun(const std::string& destination) {
  // The run of blanks after "sistema OK." belongs to the expected text, and nothing follows the
  // destination, not even a newline. Callers compare the whole output, so trimming either would
  // fail them.
  return " Lectura de entorno OK.\n Lectura de sistema OK.                  \n"
         " Proceso terminado. Los datos han sido grabados en " +
         destination;
}

TEST(EngineCommandLine, WithoutArgumentsShowsTheUsage) {
  TempDir dir;
  RunResult r = Talmorex(dir, {});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, kBanner + " ERROR - No existe fichero de entrada\n" + Usage());
}

// Help ends with exit code 1, like a run without arguments, but without the error line. The source
// is there and valid, so a missing a.fms shows that help stopped the run, not that the source
// could not be read.
TEST(EngineCommandLine, HelpBeforeAnyNameShowsTheUsageAndOpensNothing) {
  for (const char* help : {"/h", "-H", "/help"}) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", kTiny);
    RunResult r = Talmorex(dir, {help, "a.src"});
    EXPECT_EQ(r.ExitCode, 1) << help;
    EXPECT_EQ(r.Out, kBanner + Usage()) << help;
    EXPECT_FALSE(testing_support::FileExists(dir / "a.fms")) << help;
  }
}

// One command line and all it must print. Movement is relative to the run's folder and may name
// another output: the case with --energy looks for e.txt instead of the movement file.
struct LineCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Console;   // after the banner
  const char* Movement;  // file that must exist afterwards
};

TEST(EngineCommandLine, TakesNamesAndOptionsInOrder) {
  // Messages come in argument order, and the adopted destination is announced after the last
  // argument, since a later name could still replace it. Unknown options are echoed with a dash
  // and in lower case, so /x and -X both give -x. The bare prefix echoes a NUL byte, so that
  // string is built with its length, 41 with the NUL and the newline; without the length it would
  // end at the dash. The technical case spells out its text because the TEC lines fall between
  // those of TinyRun.
  const LineCase cases[] = {
      {"derived name",
       {"a.src"},
       " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + TinyRun("a.fms"),
       "a.fms"},
      {"help after a name is ignored",
       {"a.src", "/h"},
       " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + TinyRun("a.fms"),
       "a.fms"},
      {"both names",
       {"a.src", "out.mov"},
       " Selecionado fichero fuente: a.src\n Selecionado fichero destino: out.mov\n" + TinyRun("out.mov"),
       "out.mov"},
      {"third name discarded",
       {"a.src", "b.fms", "c.fms"},
       " Selecionado fichero fuente: a.src\n Selecionado fichero destino: b.fms\n"
       " Los ficheros fuente y destino ya han sido tomados\n El fichero: c.fms sera desechado.\n" +
           TinyRun("b.fms"),
       "b.fms"},
      {"unknown option",
       {"/x", "a.src", "-X"},
       " Parametro -x desconocido. Sera saltado.\n Selecionado fichero fuente: a.src\n"
       " Parametro -x desconocido. Sera saltado.\n Adoptado fichero destino: a.fms\n" +
           TinyRun("a.fms"),
       "a.fms"},
      {"bare prefix",
       {"-", "a.src"},
       std::string(" Parametro -\0 desconocido. Sera saltado.\n", 41) +
           " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + TinyRun("a.fms"),
       "a.fms"},
      {"long options",
       {"--threads=3", "a.src", "--every=2"},
       " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + TinyRun("a.fms"),
       "a.fms"},
      {"values in the next argument",
       {"--threads", "3", "a.src", "--every", "2", "--energy", "e.txt"},
       " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + TinyRun("a.fms"),
       "e.txt"},
      {"technical messages",
       {"/t", "a.src", "/T"},
       " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n Lectura de entorno OK.\n"
       " TEC: Memoria requerida 0.0 Kb\n Lectura de sistema OK.                  \n"
       " TEC: Procesando movimientos en 1 dimensiones\n TEC: Numero de ciclos: 1\n"
       " Proceso terminado. Los datos han sido grabados en a.fms",
       "a.fms"},
  };
  // Each case gets its own folder, or an a.fms left by an earlier case would satisfy the check for
  // the file.
  for (const LineCase& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", kTiny);
    RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, 0) << c.Name;
    EXPECT_EQ(r.Out, kBanner + c.Console) << c.Name;
    EXPECT_TRUE(testing_support::FileExists(dir / c.Movement)) << c.Name;
  }
}

// A long option the engine does not know, or one without a proper value,
// ends the run where the arguments are read, wherever it stands.
TEST(EngineCommandLine, RefusesABadLongOptionByName) {
  // Err is the complete error output. A separate value is quoted after its option, as in
  // "--threads x", but an argument that is itself an option is not taken as the value: "--every
  // /t" reports --every alone. The numbers 2147483648 and 99999999999 lie just past and far past
  // the upper limit, and a sign, a fraction or trailing letters are refused too.
  const struct {
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {{"--thread=2", "a.src"}, "talmorex: unknown option --thread=2\n"},
      {{"a.src", "--fast"}, "talmorex: unknown option --fast\n"},
      {{"a.src", "--"}, "talmorex: unknown option --\n"},
      {{"--threads=0", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads=0\n"},
      {{"--threads=-2", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads=-2\n"},
      {{"--threads=x", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads=x\n"},
      {{"--threads=", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads=\n"},
      {{"--threads=4x", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads=4x\n"},
      {{"a.src", "--every"}, "talmorex: option needs a whole number from 1 to 2147483647: --every\n"},
      {{"a.src", "--every=+3"}, "talmorex: option needs a whole number from 1 to 2147483647: --every=+3\n"},
      {{"a.src", "--every=2.5"}, "talmorex: option needs a whole number from 1 to 2147483647: --every=2.5\n"},
      {{"a.src", "--every=99999999999"},
       "talmorex: option needs a whole number from 1 to 2147483647: --every=99999999999\n"},
      {{"a.src", "--every=2147483648"},
       "talmorex: option needs a whole number from 1 to 2147483647: --every=2147483648\n"},
      {{"--threads=2147483648", "a.src"},
       "talmorex: option needs a whole number from 1 to 2147483647: --threads=2147483648\n"},
      {{"a.src", "--every", "2147483648"},
       "talmorex: option needs a whole number from 1 to 2147483647: --every 2147483648\n"},
      {{"--threads", "x", "a.src"}, "talmorex: option needs a whole number from 1 to 2147483647: --threads x\n"},
      {{"a.src", "--every", "/t"}, "talmorex: option needs a whole number from 1 to 2147483647: --every\n"},
      {{"a.src", "--energy", "--every=2"}, "talmorex: option needs a file name: --energy\n"},
      {{"a.src", "--netcdf"}, "talmorex: option needs a file name: --netcdf\n"},
      {{"a.src", "--help=all"}, "talmorex: option takes no value: --help=all\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", kTiny);
    RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, 1) << c.Err;
    EXPECT_EQ(r.Err, c.Err);
    // "Parametro" would mean the option was skipped with a message, as /x is, and "Lectura" that
    // the source had already been read. The rest of the console text is left unchecked.
    EXPECT_EQ(r.Out.find("Parametro"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("Lectura"), std::string::npos) << r.Out;
    EXPECT_FALSE(testing_support::FileExists(dir / "a.fms")) << c.Err;
  }
}

struct NameCase {
  std::string Source;
  std::string Destination;
};

// The file name is cut at its first dot, not its last, so a.b.src gives a.fms and .hidden gives
// just .fms. Dots in the folder part do not count: dir.x/plain keeps its folder and gains the
// extension.
TEST(EngineCommandLine, DerivesTheDestinationInTheSourcesFolder) {
  const NameCase cases[] = {
      {"sub/a.b.src", "sub/a.fms"},
      {"dir.x/plain", "dir.x/plain.fms"},
      {"a_rather_long_source_name.src", "a_rather_long_source_name.fms"},
      {"sub/.hidden", "sub/.fms"},
  };
  for (const NameCase& c : cases) {
    TempDir dir;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the folder is empty. For
    // sub/a.b.src the slash is at 3 and the folder is "sub/".
    std::string folder = c.Source.substr(0, c.Source.rfind('/') + 1);
    // The folder must exist before the source is written into it. One mkdir makes one level, which
    // is all these cases use.
    if (!folder.empty()) mkdir((dir / folder).c_str(), 0755);
    WriteFileBytes(dir / c.Source, kTiny);
    RunResult r = Talmorex(dir, {c.Source});
    EXPECT_EQ(r.ExitCode, 0) << c.Source << r.Out;
    EXPECT_NE(r.Out.find(" Adoptado fichero destino: " + c.Destination + "\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(testing_support::FileExists(dir / c.Destination)) << c.Source;
  }
}

// An absolute path starts with the same slash as /h and /t, yet must be taken as a name. The
// destination is derived beside the source here too.
TEST(EngineCommandLine, TakesAbsolutePathsAsFileNames) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kTiny);
  RunResult r = Talmorex(dir, {dir / "a.src"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_TRUE(testing_support::FileExists(dir / "a.fms"));
}

}  // namespace
