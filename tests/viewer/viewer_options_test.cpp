/*
 * Runs viewer::ReadViewerOptions over two tables of command lines, then opens, reads and closes a
 * movement file. The first table covers file names and one-letter options, with the exact console
 * text; the second covers the long options, whose refusals go to standard error. Each row gets
 * fresh options and a fresh captured console, so rows can be added or reordered freely. In both
 * tables a result of 0 means the viewer may go on and 1 that it stops.
 */
#include "viewer/viewer_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/memory_streams.h"
#include "tests/viewer/loading_harness.h"
#include "viewer/loading/movement_file.h"
#include "viewer/program_texts.h"

namespace {

using loading_test::LoadingHarness;

// Compared byte for byte, spaces included. The program name is in capitals, as is the ProgramName
// expected from "./bin/rundavex".
const std::string kUsage =
    " Modo de empleo: \n"
    "    ./BIN/RUNDAVEX <fichero de movimientos> <opciones> Opciones:\n"
    "      /h  - Muestra este mensaje\n"
    "      /v  - Modo de video VGA\n"
    "      /e  - Modo de video EGA\n"
    "      /c  - Modo de video CGA\n"
    "      /t  - Pasa por pantalla mensajes tecnicos\n";
// Expected only after all arguments are read, and only when there is a file name but no mode
// option. Without a file name the adapter stays 0 and this text does not appear.
const std::string kVgaAdopted = " Modo de video no seleccionado. Se adopta: VGA\n\n";
const std::string kNoFile = " ERROR - Necesito fichero de programa\n";

// The message comes as soon as the name is met, so its place in the expected output follows the
// order of the arguments.
std::string Selected(const std::string& name) { return " Selecionado fichero de movimientos: " + name + "\n"; }

struct CommandLineCase {
  const char* Name;
  std::vector<const char*> Args;  // after the program name
  int Result;
  // 0 when none was chosen, 1 for CGA, 2 for EGA, 3 for VGA.
  int Adapter;
  int Tech;
  // The name taken so far, even when the result is 1: a bad long option after "a.fms" still leaves
  // it stored.
  std::string File;
  std::string Output;
};

// Arguments take effect from left to right. With "/c", "/v" both modes are announced and the last
// one stays, giving 3. "-H" before the name ends the reading, so neither "a.fms" nor "/v" leaves a
// trace. Letters count in either case, and "/ega" works as "/e", but "/tmp/a.fms" is a file name
// and must not switch on the technical messages as "/t" would.
const CommandLineCase kCommandLineCases[] = {
    {"no arguments", {}, 1, 0, 0, "", kNoFile + kUsage},
    {"/h alone", {"/h"}, 1, 0, 0, "", kUsage},
    {"/h before the name stops at once", {"-H", "a.fms", "/v"}, 1, 0, 0, "", kUsage},
    {"/h after the name is ignored", {"a.fms", "/h"}, 0, 3, 0, "a.fms", Selected("a.fms") + kVgaAdopted},
    {"-E", {"a.fms", "-E"}, 0, 2, 0, "a.fms", Selected("a.fms") + " Seleccionada EGA\n\n"},
    {"/e", {"/e", "a.fms"}, 0, 2, 0, "a.fms", " Seleccionada EGA\n\n" + Selected("a.fms")},
    {"/ega", {"/ega", "a.fms"}, 0, 2, 0, "a.fms", " Seleccionada EGA\n\n" + Selected("a.fms")},
    {"/c then /v",
     {"/c", "/v", "a.fms"},
     0,
     3,
     0,
     "a.fms",
     " Seleccionada CGA\n\n Seleccionada VGA\n\n" + Selected("a.fms")},
    {"/v then /c",
     {"a.fms", "/V", "-c"},
     0,
     1,
     0,
     "a.fms",
     Selected("a.fms") + " Seleccionada VGA\n\n Seleccionada CGA\n\n"},
    {"/t writes nothing", {"/T", "a.fms", "/v"}, 0, 3, 1, "a.fms", Selected("a.fms") + " Seleccionada VGA\n\n"},
    {"/t and /v without a file", {"/t", "/v"}, 1, 3, 1, "", " Seleccionada VGA\n\n" + kNoFile + kUsage},
    {"other letters and lone prefixes are ignored",
     {"/x", "-", "/", "-9", "a.fms"},
     0,
     3,
     0,
     "a.fms",
     Selected("a.fms") + kVgaAdopted},
    {"a second file name is set aside",
     {"a.fms", "b.fms", "c"},
     0,
     3,
     0,
     "a.fms",
     Selected("a.fms") +
         " El ficheros de movimientos ya ha sido tomado\n\n"
         " El fichero: b.fms sera desechado.\n El ficheros de movimientos ya ha sido tomado\n\n"
         " El fichero: c sera desechado.\n" +
         kVgaAdopted},
    {"a long name is taken whole",
     {"movimientos-de-prueba.fms"},
     0,
     3,
     0,
     "movimientos-de-prueba.fms",
     Selected("movimientos-de-prueba.fms") + kVgaAdopted},
    {"an absolute path is a file name, not an option",
     {"/tmp/a.fms", "/v"},
     0,
     3,
     0,
     "/tmp/a.fms",
     Selected("/tmp/a.fms") + " Seleccionada VGA\n\n"},
    {"long options are not file names",
     {"--headless", "a.fms", "--scale=2"},
     0,
     3,
     0,
     "a.fms",
     Selected("a.fms") + kVgaAdopted},
    {"a bad long option ends step 1", {"a.fms", "--scale=0", "/v"}, 1, 0, 0, "a.fms", Selected("a.fms")},
};

TEST(ViewerOptions, CommandLines) {
  for (const CommandLineCase& c : kCommandLineCases) {
    SCOPED_TRACE(c.Name);
    testing_support::CapturedOutput console;
    viewer::ViewerOptions o;
    o.TechMessages = 1;  // the step clears what it owns
    std::vector<const char*> argv = {"./bin/rundavex"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    testing::internal::CaptureStderr();  // long options are refused there
    EXPECT_EQ(viewer::ReadViewerOptions(o, console.Stream(), static_cast<int>(argv.size()), argv.data()), c.Result);
    // Ends the capture and drops the text; LongOptions checks what refusals say.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.AdapterChoice, c.Adapter);
    EXPECT_EQ(o.TechMessages, c.Tech);
    EXPECT_EQ(o.MovementFileName, c.File);
    // Holds for every row, also those that stop at the first argument.
    EXPECT_EQ(o.ProgramName, "./BIN/RUNDAVEX");
    EXPECT_EQ(console.Text(), c.Output);
  }
}

// Gif and Xyz come last with empty defaults, so rows that do not concern them can leave them out.
// Scale 0 stands for no scale accepted, whether none was given or it was refused.
struct LongOptionCase {
  const char* Arg;
  const char* Next;  // the argument after it, or nullptr
  int Result;
  int Headless;
  const char* Png;
  const char* Script;
  int Scale;
  const char* Gif = "";
  const char* Xyz = "";
};

// Only the first equals sign separates name and value, so "--script=demo=1.txt" gives
// "demo=1.txt". Scales run from 1 to 51: a window 640 wide becomes 32640 at 51 and 33280 at 52.
// 2147483648 is one more than a 32-bit int holds and must be refused, not wrapped. As a separate
// value "/tmp/screen.png" is a path, while "/v" is an option and leaves "--png" without its value.
const LongOptionCase kLongOptionCases[] = {
    {"--headless", nullptr, 0, 1, "", "", 0},
    {"--png=out/screen.png", nullptr, 0, 0, "out/screen.png", "", 0},
    {"--script=demo=1.txt", nullptr, 0, 0, "", "demo=1.txt", 0},
    {"--scale=3", nullptr, 0, 0, "", "", 3},
    {"--scale=51", nullptr, 0, 0, "", "", 51},
    {"--gif=out/run.gif", nullptr, 0, 0, "", "", 0, "out/run.gif"},
    {"--xyz=run.xyz", nullptr, 0, 0, "", "", 0, "", "run.xyz"},
    {"--foo", nullptr, 1, 0, "", "", 0},
    {"--", nullptr, 1, 0, "", "", 0},
    {"--HEADLESS", nullptr, 1, 0, "", "", 0},
    {"--headless=1", nullptr, 1, 0, "", "", 0},
    {"--png", nullptr, 1, 0, "", "", 0},
    {"--png=", nullptr, 1, 0, "", "", 0},
    {"--script=", nullptr, 1, 0, "", "", 0},
    {"--gif", nullptr, 1, 0, "", "", 0},
    {"--gif=", nullptr, 1, 0, "", "", 0},
    {"--xyz=", nullptr, 1, 0, "", "", 0},
    {"--GIF=a.gif", nullptr, 1, 0, "", "", 0},
    {"--scale", nullptr, 1, 0, "", "", 0},
    {"--scale=0", nullptr, 1, 0, "", "", 0},
    {"--scale=-2", nullptr, 1, 0, "", "", 0},
    {"--scale=+2", nullptr, 1, 0, "", "", 0},
    {"--scale=2x", nullptr, 1, 0, "", "", 0},
    {"--scale=52", nullptr, 1, 0, "", "", 0},  // no window can be that wide
    {"--scale=2147483647", nullptr, 1, 0, "", "", 0},
    {"--scale=2147483648", nullptr, 1, 0, "", "", 0},
    {"--help=all", nullptr, 1, 0, "", "", 0},
    {"--version=2", nullptr, 1, 0, "", "", 0},
    // The value as the next argument, unless that is an option.
    {"--script", "demo.session", 0, 0, "", "demo.session", 0},
    {"--png", "/tmp/screen.png", 0, 0, "/tmp/screen.png", "", 0},
    {"--scale", "4", 0, 0, "", "", 4},
    {"--gif", "run.gif", 0, 0, "", "", 0, "run.gif"},
    {"--xyz", "run.xyz", 0, 0, "", "", 0, "", "run.xyz"},
    {"--scale", "2147483648", 1, 0, "", "", 0},
    {"--script", "--headless", 1, 0, "", "", 0},
    {"--png", "/v", 1, 0, "", "", 0},
    {"--headless", "out.png", 0, 1, "", "", 0},  // takes no value: a second file name, set aside
};

TEST(ViewerOptions, LongOptions) {
  for (const LongOptionCase& c : kLongOptionCases) {
    SCOPED_TRACE(c.Arg);
    testing_support::CapturedOutput console;
    viewer::ViewerOptions o;
    // The file name comes before the tested option, so its message is already on the console when
    // a refusal stops the reading. Without a Next the count is 3 and the null pointer closes the
    // list, as it does for main.
    const char* argv[] = {"rundavex", "a.fms", c.Arg, c.Next};
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer::ReadViewerOptions(o, console.Stream(), c.Next ? 4 : 3, argv), c.Result);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.Headless, c.Headless);
    EXPECT_EQ(o.Exports[viewer::kPictureExport], c.Png);
    EXPECT_EQ(o.ScriptFile, c.Script);
    EXPECT_EQ(o.Scale, c.Scale);
    EXPECT_EQ(o.Exports[viewer::kAnimationExport], c.Gif);
    EXPECT_EQ(o.Exports[viewer::kTrajectoryExport], c.Xyz);
    if (c.Result) {
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(err.rfind("rundavex: ", 0), 0u) << err;
      // The message must name the refused argument itself.
      EXPECT_NE(err.find(c.Arg), std::string::npos) << err;
      EXPECT_EQ(console.Text(), Selected("a.fms")) << "nothing after a refused option";
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// One harness serves the whole test, since each step relies on the state of Input left by the one
// before.
TEST(MovementFile, OpenAndClose) {
  LoadingHarness h;
  const std::string missing = std::string(FIXTURES_DIR) + "/viewer/no-such-file.fms";
  // A failed opening reports twice: the system's reason on standard error and the viewer's own
  // message on the console.
  testing::internal::CaptureStderr();
  EXPECT_EQ(viewer::OpenMovementFile(h.Input, missing, viewer::kProgramName, h.Console()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rundavex: " + missing + ": No such file or directory\n");
  EXPECT_EQ(h.Output(), " ERROR - No puedo abrir el fichero movimientos: " + missing);
  EXPECT_EQ(h.Input.File, nullptr);

  const std::string present = std::string(FIXTURES_DIR) + "/viewer/three_records.fms";
  EXPECT_EQ(viewer::OpenMovementFile(h.Input, present, viewer::kProgramName, h.Console()), 0);
  EXPECT_NE(h.Input.File, nullptr);
  // Reading the first byte shows that the file is really open and stands at its start.
  EXPECT_EQ(viewer::ReadMovementByte(h.Input), 'D');
  EXPECT_EQ(viewer::CloseMovementFile(h.Input, h.Console()), 0);
  // Closing must reset the pointer, for that is how the second close finds nothing to do and
  // returns 1.
  EXPECT_EQ(h.Input.File, nullptr);
  EXPECT_EQ(viewer::CloseMovementFile(h.Input, h.Console()), 1) << "nothing left to close";
  // Searched for rather than compared whole, because the failed opening wrote to the same console.
  EXPECT_NE(h.Output().find(" ERROR - No he podido cerrar el fichero de movimientos\n"), std::string::npos);
}

}  // namespace
