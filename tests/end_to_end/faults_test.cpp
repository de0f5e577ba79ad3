// Hostile input and faults, end to end: a killed engine, movement files cut
// short or claiming what they do not hold, sizes at and beyond the limits,
// binary garbage given to both programs, and console lines that are too
// long or not UTF-8.  Whatever comes in, each program answers with a
// message and an exit code, within a bounded amount of output, and no
// failing or killed run costs the user a movement file.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"
#include "tests/run_program.h"
#include "tests/viewer/movement_text.h"

namespace {

using engine_e2e::Talmorex;
using loading_test::EnvironmentText;
using loading_test::MovementBlockText;
using loading_test::NumberedRecords;
using testing_support::FileExists;
using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// No answer to bad input needs more than this much text.
constexpr std::size_t kMessagesBound = 64 * 1024;

const char* const kTwoBodies =
    "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
    "DefSistema = { { {0, 0}, {0, 0}, {Grav}, {100} }, { {10, 0}, {0, 1}, {Grav}, {1} } }";

std::string Fixture(const std::string& name) { return ReadFileBytes(std::string(FIXTURES_DIR) + "/faults/" + name); }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string EndOf(const std::string& text, std::size_t length) {
  return text.substr(text.size() - std::min(text.size(), length));
}

// The same bytes on every run: a fixed generator, every byte value.
std::string Garbage(std::size_t length, unsigned seed) {
  std::minstd_rand next(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(next() & 0xFF);
  return bytes;
}

RunResult RundavexHeadless(const TempDir& dir, std::vector<std::string> args, const std::string& typed = "") {
  args.push_back("--headless");
  return RunProgram(RUNDAVEX_PATH, args, dir.Path(), typed);
}

// Runs the engine in dir until its output holds `sign`, and kills it there
// with SIGKILL.  Returns 1 when the sign was seen and the kill was what
// ended it.
int KillWhenShown(const TempDir& dir, const std::vector<std::string>& args, const std::string& sign) {
  testing_support::SignalledRun run = testing_support::SignalWhenShown(TALMOREX_PATH, args, dir.Path(), sign, SIGKILL);
  return run.Shown && run.Result.ExitCode == 128 + SIGKILL;
}

TEST(Faults, AKilledRunLeavesThePreviousMovementFile) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kTwoBodies);
  ASSERT_EQ(Talmorex(dir, {"a.src"}).ExitCode, 0);
  const std::string previous = ReadFileBytes(dir / "a.fms");

  // Millions of cycles: killed once it has written a share of them.
  WriteFileBytes(dir / "long.src", Fixture("long_run.src"));
  ASSERT_TRUE(KillWhenShown(dir, {"long.src", "a.fms"}, "Hecho: 1 %"));
  EXPECT_EQ(ReadFileBytes(dir / "a.fms"), previous);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.fms", "a.src", "long.src"}));

  std::string longer = kTwoBodies;
  longer.replace(longer.find("Tiempo = 1;"), 11, "Tiempo = 2;");
  WriteFileBytes(dir / "b.src", longer);
  ASSERT_EQ(Talmorex(dir, {"b.src", "a.fms"}).ExitCode, 0);
  EXPECT_NE(ReadFileBytes(dir / "a.fms").find(" Ciclos         = 5;"), std::string::npos);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.fms", "a.src", "b.src", "long.src"}))
      << "no temporary file is left behind";
}

// Every cut from the opening of the last record up to the closing brace of
// the block: the reading stops at the end of the input with one message
// and step 5 fails.  With Steep 2 the last record is one that is skipped.
TEST(Faults, AMovementFileCutShortEndsWithOneMessage) {
  for (int steep : {1, 2}) {
    const std::string extra = steep == 1 ? "" : " Steep = 2;\r\n";
    const std::string whole = EnvironmentText(4, 2, 3, extra) + MovementBlockText(NumberedRecords(4, 2, 3));
    const std::size_t lastRecord = whole.rfind(",\r\n{") + 3;
    const std::size_t blockEnd = whole.rfind('}');
    for (std::size_t cut = lastRecord; cut < blockEnd; ++cut) {
      SCOPED_TRACE("Steep " + std::to_string(steep) + ", cut after " + whole.substr(lastRecord, cut - lastRecord));
      TempDir dir;
      WriteFileBytes(dir / "a.fms", whole.substr(0, cut));
      RunResult r = RundavexHeadless(dir, {"a.fms"});
      EXPECT_EQ(r.ExitCode, 5);
      EXPECT_EQ(Count(r.Out, " ERROR - "), 1u) << r.Out;
      EXPECT_EQ(Count(r.Out, "Hecho: 75 %"), 1u) << "the last record was reached";
    }
  }
}

// A word among the records stays where it is, since nothing in a record
// takes it: the reading stops there with one message instead of writing
// the same ones again for every record or number the file still promises.
TEST(Faults, AStrayWordAmongTheRecordsEndsTheReadingAtOnce) {
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  const Case cases[] = {
      {"a file claiming 50 million records", Fixture("stray_word_among_records.fms")},
      {"a record of 32767 bodies of 300 coordinates",
       EnvironmentText(1, 32767, 300) + "\r\nMovSistema = {\r\n{{1, x}}\r\n             }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(dir / "a.fms", c.Bytes);
    RunResult r = RundavexHeadless(dir, {"a.fms"});
    EXPECT_EQ(r.ExitCode, 5);
    EXPECT_LT(r.Out.size(), kMessagesBound);
    EXPECT_EQ(Count(r.Out, " ERROR - "), 1u) << EndOf(r.Out, 300);
  }
}

// What every memory case below is held to: many times what these small
// files need, far below what a path sized by a header would take.
constexpr std::size_t kMemoryBound = std::size_t{128} << 20;

// The store grows with the records a file really holds, so a header that
// claims far more (more than the machine has, even) costs nothing until
// records come, and stray words never fill frames the file does not hold.
// Each file here is read as far as it goes and ends with exit 5; where
// records are missing, the expectations that meet the end of the block
// are reported there.
TEST(Faults, MemoryFollowsWhatAMovementFileHolds) {
  std::string strays, positions;
  for (int r = 0; r < 20000; ++r) strays += r ? ",{x}" : "{x}";
  for (int b = 0; b < 2000; ++b) positions += b ? ",{1}" : "{1}";
  struct Case {
    const char* Name;
    std::string Bytes;
    int Messages;
  };
  const Case cases[] = {
      {"80 KB of stray words, 32767 bodies, Steep 2",
       EnvironmentText(20000, 32767, 3, " Steep = 2;\r\n") + "\r\nMovSistema = {\r\n" + strays + "}", 1},
      {"claiming 2000000000 records of 32767 bodies, holding one",
       EnvironmentText(2000000000, 32767, 3) + MovementBlockText(NumberedRecords(1, 32767, 3)), 9},
      {"claiming three records, holding two", EnvironmentText(3, 2, 2) + MovementBlockText(NumberedRecords(2, 2, 2)),
       7},
      // Every position misses 32766 numbers: a thousand messages are
      // written, one more says the rest are not.
      {"2000 positions of one number each, in 32767 dimensions",
       EnvironmentText(2000000000, 32767, 32767) + "\r\nMovSistema = {\r\n{" + positions + "}", 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(dir / "a.fms", c.Bytes);
    RunResult r = testing_support::RunProgramWithin(kMemoryBound, RUNDAVEX_PATH, {"a.fms", "--headless"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 5) << r.Err;
    EXPECT_LT(r.Out.size(), kMessagesBound);
    EXPECT_EQ(Count(r.Out, " ERROR - "), static_cast<std::size_t>(c.Messages)) << EndOf(r.Out, 300);
  }
}

// A file that really holds more frames than the memory the viewer may have
// (here 400 records of 32767 bodies streamed through a pipe, over 150 MB
// of frames) ends with the memory message and exit 4 once the store can
// grow no more, having taken no more than it could have.
TEST(Faults, AFileHoldingMoreThanTheMemoryEndsWithTheMemoryMessage) {
  std::string record = "{";
  for (int b = 0; b < 32767; ++b) record += b ? ",{0,0,0}" : "{0,0,0}";
  record += "}";
  std::string stream = EnvironmentText(400, 32767, 3) + "\r\nMovSistema = {\r\n";
  for (int r = 0; r < 400; ++r) stream += (r ? ",\r\n" : "") + record;
  stream += "\r\n             }";
  TempDir dir;
  RunResult r =
      testing_support::RunProgramWithin(kMemoryBound, RUNDAVEX_PATH, {"/dev/stdin", "--headless"}, dir.Path(), stream);
  EXPECT_EQ(r.ExitCode, 4) << EndOf(r.Out, 300) << r.Err;
  EXPECT_EQ(EndOf(r.Out, 50), " ERROR - No puedo conseguir la memoria requerida.\n");
  EXPECT_NE(r.Out.find("Hecho: 10 %"), std::string::npos) << "records were read before the memory ran out";
}

// A number of fifty million digits costs no more memory than a short one,
// in the engine's source and in the movement file, and gives the same
// value; a script line of as many characters costs no more than the line
// the console keeps.  (Held as text, each would need more than the bound.)
TEST(Faults, NumbersAndLinesOfFiftyMillionCharacters) {
  const std::size_t bound = kMemoryBound / 2;
  const std::string digits(50000000, '0');
  TempDir dir;
  RunResult engine = testing_support::RunProgramWithin(
      bound, TALMOREX_PATH, {"/dev/stdin", "a.fms"}, dir.Path(),
      "DefEntorno = { Tiempo = 1; IncTemporal = 0.5" + digits +
          "1; SpaceDimension = 1; NumCampos = 0; NumBodys = 1; }\nDefSistema = { {{" + digits + "7}, {0}, {}, {}} }");
  EXPECT_EQ(engine.ExitCode, 0) << EndOf(engine.Out, 300) << engine.Err;
  const std::string movement = ReadFileBytes(dir / "a.fms");
  EXPECT_NE(movement.find(" IncTemporal    = 0.5;"), std::string::npos) << movement.substr(0, 200);
  EXPECT_NE(movement.find("{{7}}"), std::string::npos);

  RunResult viewer = testing_support::RunProgramWithin(
      bound, RUNDAVEX_PATH, {"/dev/stdin", "--headless"}, dir.Path(),
      "DefEntorno = { Ciclos = " + digits + "2; NumBodys = 1; SpaceDimension = 1; }\r\nMovSistema = {{{1}},{{2." +
          digits + "5}}}");
  EXPECT_EQ(viewer.ExitCode, 0) << EndOf(viewer.Out, 300) << viewer.Err;
  EXPECT_NE(viewer.Out.find(" Lectura de movimientos OK."), std::string::npos);

  WriteFileBytes(dir / "b.fms", EnvironmentText(1, 1, 1) + MovementBlockText(NumberedRecords(1, 1, 1)));
  RunResult script = testing_support::RunProgramWithin(
      bound, RUNDAVEX_PATH, {"b.fms", "--headless", "--script=/dev/stdin"}, dir.Path(), "Print " + digits + "\nQuit\n");
  EXPECT_EQ(script.ExitCode, 0) << EndOf(script.Out, 300) << script.Err;
}

// Running out of memory anywhere ends the step that ran out with the
// program's memory message and that step's exit code, never an abort:
// here the engine's output block cannot grow while the motion is
// written, and the viewer cannot have its read buffer.
TEST(Faults, RunningOutOfMemoryEndsTheStepWithItsMessage) {
#ifndef ALLOCATION_SHIM
  GTEST_SKIP() << "AddressSanitizer's allocator cannot be made to fail by size";
#else
  struct Case {
    const char* Name;
    std::string Program;
    std::vector<std::string> Args;
    int FailFrom;  // bytes
    int Exit;
    std::string Message;
  };
  const Case cases[] = {
      {"the engine writing its movement file",
       TALMOREX_PATH,
       {"a.src"},
       600000,
       6,
       " ERROR - No puedo conseguir memoria\n"},
      {"the viewer reading its movement file",
       RUNDAVEX_PATH,
       {"b.fms", "--headless"},
       524288,
       3,
       " ERROR - No puedo conseguir la memoria requerida.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(
        dir / "a.src",
        "DefEntorno = { Tiempo = 100; IncTemporal = 0.001; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
        "DefSistema = { { {0, 0}, {0, 0}, {Grav}, {100} }, { {10, 0}, {0, 1}, {Grav}, {1} } }");
    WriteFileBytes(dir / "b.fms", EnvironmentText(3, 2, 2) + MovementBlockText(NumberedRecords(3, 2, 2)));
    RunResult r = RunProgram(
        c.Program, c.Args, dir.Path(), "",
        {std::string("LD_PRELOAD=") + ALLOCATION_SHIM, "FAIL_ALLOCATIONS_FROM=" + std::to_string(c.FailFrom)});
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
    EXPECT_EQ(EndOf(r.Out, c.Message.size()), c.Message);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "b.fms"})) << "nothing is left behind";
  }
#endif
}

// A million commas in a list are a million errors (and one more when the
// list overflows the pool): a thousand are written, the rest counted, and
// the count is true.
TEST(Faults, AMillionErrorsWriteAThousandLines) {
  TempDir dir;
  WriteFileBytes(dir / "a.src",
                 "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }\n"
                 "DefSistema = { { {0}, {0}, {Elast}, {{1" +
                     std::string(1000000, ',') + "}} } }");
  RunResult r = Talmorex(dir, {"a.src"});
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_LT(r.Out.size(), kMessagesBound);
  EXPECT_EQ(Count(r.Out, " ERROR: a.src(2)  - Se esperaba"), 1000u);
  EXPECT_EQ(Count(r.Out, " ERROR - Demasiados errores; no se muestran mas\n"), 1u);
  EXPECT_EQ(EndOf(r.Out, 37), " QUIT. Se cometieron 1000001 errores\n");
  EXPECT_FALSE(FileExists(dir / "a.fms"));
}

// 32767 bodies, the most a source may hold: the engine writes them and the
// viewer loads them; given an exclusion list each, they overflow the list
// pool, which is reported instead of written past.
TEST(Faults, TheLargestBodyCount) {
  constexpr int kBodies = 32767;
  std::string plain =
      "DefEntorno = { Tiempo = 0; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0;"
      " NumBodys = 32767; }\nDefSistema = {";
  std::string listed =
      "DefEntorno = { Tiempo = 0; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0;"
      " NumBodys = 32767; SinInteraccion = Si; }\nDefSistema = {";
  for (int b = 0; b < kBodies; ++b) {
    const std::string at = std::to_string(b);
    plain += (b ? ",\n{{" : "\n{{") + at + "}, {0}, {}, {}}";
    listed += (b ? ",\n{{" : "\n{{") + at + "}, {0}, {" + at + "}, {}, {}}";
  }
  plain += "\n}";
  listed += "\n}";

  TempDir dir;
  WriteFileBytes(dir / "plain.src", plain);
  RunResult r = Talmorex(dir, {"plain.src"});
  ASSERT_EQ(r.ExitCode, 0) << EndOf(r.Out, 300);
  const std::string movement = ReadFileBytes(dir / "plain.fms");
  EXPECT_NE(movement.find(" NumBodys       = 32767;"), std::string::npos);
  EXPECT_NE(movement.find("{{0},{1},{2},"), std::string::npos);
  EXPECT_NE(movement.find(",{32765},{32766}}\r\n             }"), std::string::npos);
  RunResult view = RundavexHeadless(dir, {"plain.fms"});
  EXPECT_EQ(view.ExitCode, 0) << EndOf(view.Out, 300);

  WriteFileBytes(dir / "listed.src", listed);
  r = Talmorex(dir, {"listed.src"});
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_NE(r.Out.find(" ERROR - Las listas no caben en la reserva de 32766 entradas\n"), std::string::npos);
  EXPECT_NE(r.Out.find(" Lectura de sistema con errores"), std::string::npos);
  EXPECT_FALSE(FileExists(dir / "listed.fms"));
}

// Binary garbage, as the whole file and after a sound beginning: each
// program refuses it with its own message, writes a bounded amount of
// text, and the engine leaves no movement file.
TEST(Faults, BinaryGarbageIsRefused) {
  const std::string engineHead =
      "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 3; NumCampos = 2; NumBodys = 3; }\n"
      "DefSistema = { ";
  const std::string viewerHead = EnvironmentText(3, 2, 3) + "\r\nMovSistema = {\r\n";
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::string garbage = Garbage(20000, seed);
    struct Case {
      const char* Name;
      std::string Source, Movement;
      int EngineExit, ViewerExit;
    };
    const Case cases[] = {
        {"garbage alone", garbage, garbage, 3, 3},
        {"garbage after a sound beginning", engineHead + garbage, viewerHead + garbage, 5, 5},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", seed " + std::to_string(seed));
      TempDir dir;
      WriteFileBytes(dir / "a.src", c.Source);
      WriteFileBytes(dir / "a.fms", c.Movement);
      RunResult engine = Talmorex(dir, {"a.src", "b.fms"});
      EXPECT_EQ(engine.ExitCode, c.EngineExit) << EndOf(engine.Out, 300);
      EXPECT_LT(engine.Out.size(), kMessagesBound);
      EXPECT_FALSE(FileExists(dir / "b.fms"));
      RunResult viewer = RundavexHeadless(dir, {"a.fms"});
      EXPECT_EQ(viewer.ExitCode, c.ViewerExit) << EndOf(viewer.Out, 300);
      EXPECT_LT(viewer.Out.size(), kMessagesBound);
    }
  }
}

// A typed line is cut to the 59 bytes the console line holds, never inside
// a character, and each byte that is not UTF-8 shows as one replacement
// character: the screen is the same as after the line it comes down to.
TEST(Faults, ConsoleLinesTooLongOrNotUtf8) {
  struct Case {
    const char* Name;
    std::string Typed, Same;
  };
  std::string accents;
  for (int i = 0; i < 5000; ++i) accents += "\xc3\xa9";
  const Case cases[] = {
      {"10,000 characters", "Print " + std::string(9994, 'x'), "Print " + std::string(53, 'x')},
      {"10,000 two-byte characters", "Print " + accents, "Print " + accents.substr(0, 52)},
      {"bytes that are not UTF-8",
       "Print A\xff"
       "B\xc3(\xe2\x82",
       "Print A\xef\xbf\xbd"
       "B\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(dir / "a.fms", EnvironmentText(3, 2, 2) + MovementBlockText(NumberedRecords(3, 2, 2)));
    RunResult typed = RundavexHeadless(dir, {"a.fms", "--png=typed.png"}, c.Typed + "\nLocate 5,5\nPrint fin\n");
    RunResult same = RundavexHeadless(dir, {"a.fms", "--png=same.png"}, c.Same + "\nLocate 5,5\nPrint fin\n");
    EXPECT_EQ(typed.ExitCode, 0) << typed.Err;
    EXPECT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(typed.Out, same.Out);
    const std::string picture = ReadFileBytes(dir / "typed.png");
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == ReadFileBytes(dir / "same.png")) << "the two screens differ";
  }
}

// A picture asked for under a name that stands for a device is written
// through it: a full device fails the display step and stays a device.
TEST(Faults, APictureOnAFullDeviceFailsAndLeavesTheDevice) {
  TempDir dir;
  WriteFileBytes(dir / "a.fms", EnvironmentText(1, 1, 1) + MovementBlockText(NumberedRecords(1, 1, 1)));
  ASSERT_EQ(symlink("/dev/full", (dir / "shot.png").c_str()), 0);
  RunResult r = RundavexHeadless(dir, {"a.fms", "--png=shot.png"});
  EXPECT_EQ(r.ExitCode, 6);
  EXPECT_NE(r.Out.find(" ERROR - No puedo guardar la imagen shot.png\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Err, "rundavex: shot.png: No space left on device\n");
  struct stat st;
  ASSERT_EQ(stat((dir / "shot.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.fms", "shot.png"}));
}

// A folder given as the movement file cannot be opened, as a folder given
// as the engine's source cannot.
TEST(Faults, AFolderIsNoMovementFile) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "a.fms").c_str(), 0755), 0);
  RunResult r = RundavexHeadless(dir, {"a.fms"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(EndOf(r.Out, 53), " ERROR - No puedo abrir el fichero movimientos: a.fms");
  EXPECT_EQ(r.Err, "rundavex: a.fms: Is a directory\n");
}

}  // namespace
