// Whole runs of the engine: the movement file byte for byte, the failing
// steps and their exit codes, and what a failing run leaves behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"

namespace {

using namespace engine_e2e;
using testing_support::FileExists;
using testing_support::FolderEntries;

std::string Environment(const std::string& entries) { return "DefEntorno = { " + entries + " }\n"; }

// With k.src as the sole argument the engine derives k.fms as the destination. Two cycles make one
// step, hence one progress line, and the console text ends after the file name with no line end.
// In the second frame each body has moved 0.3335 toward the other in one time unit, half of an
// acceleration of 0.667: the first kick counts half.
TEST(EngineRun, WritesTheHalfFirstKickExactly) {
  TempDir dir;
  WriteFileBytes(dir / "k.src", Fixture("half_first_kick.src"));
  RunResult r = Talmorex(dir, {"k.src"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, kBanner + " Selecionado fichero fuente: k.src\n Adoptado fichero destino: k.fms\n" +
                       ReadingLines(2) +
                       "  Generando movimientos. Hecho: 0 % \r"
                       " Proceso terminado. Los datos han sido grabados en k.fms");
  EXPECT_EQ(ReadFileBytes(dir / "k.fms"),
            Header("1", 2, 2, 2) + "{{0,0},{1,0}},\r\n{{0.3335,0},{0.6665,0}}\r\n             }");
}

// Three cycles are frame 0 plus two steps, so the progress reads 0 % and 50 % and no 100 % is
// printed. The body advances 1 in y per increment of 0.5, a speed of 2.
TEST(EngineRun, ShowsTheProgressOfEveryCycle) {
  TempDir dir;
  RunResult r = RunSource(dir, Fixture("free_body.src"));
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("  Generando movimientos. Hecho: 0 % \r  Generando movimientos. Hecho: 50 % \r"
                       " Proceso terminado."),
            std::string::npos)
      << r.Out;
  // A body that feels nothing moves in a straight line.
  EXPECT_EQ(ReadFileBytes(dir / "a.fms"), Header("0.5", 3, 1, 2) + "{{1,0}},\r\n{{1,1}},\r\n{{1,2}}\r\n             }");
}

TEST(EngineRun, ReadsTheTwoLineExampleSource) {
  TempDir dir;
  RunResult r = RunSource(dir, Fixture("plane_pair.src"));
  EXPECT_EQ(r.ExitCode, 0);
  // Cuts the console text where the simulation's progress begins, so this compares the opening and
  // reading messages whole and leaves the long progress of 1001 cycles out.
  EXPECT_EQ(r.Out.substr(0, r.Out.find("  Generando")),
            kBanner + " Selecionado fichero fuente: a.src\n Adoptado fichero destino: a.fms\n" + ReadingLines(2));
  const std::string file = ReadFileBytes(dir / "a.fms");
  // The comparison stops at the length of the expected header. The frames after it are counted on
  // the next line, not compared.
  EXPECT_EQ(file.substr(0, Header("0.01", 1001, 2, 2).size()), Header("0.01", 1001, 2, 2));
  EXPECT_EQ(Frames(file).size(), 1001u);
}

// Inc is the increment as the movement file's header prints it, and Ciclos the count expected both
// in that header and in the number of frames written.
struct CycleCase {
  const char* Entries;
  const char* Inc;
  int Ciclos;
};

// The counts are the whole part of Tiempo / IncTemporal plus one for frame 0, taken on the single
// precision values. 2.9 / 1 gives 2 + 1 = 3, and 10 / 0.1 falls just below 100 and gives 99 + 1 =
// 100. Two negative values give a positive quotient: -4 / -2 = 2, so 3 cycles. An increment longer
// than Tiempo still leaves frame 0.
TEST(EngineRun, DerivesTheCycleCountFromTiempoAndIncTemporal) {
  const CycleCase cases[] = {
      {"Tiempo = 10; IncTemporal = 0.1;", "0.1", 100},
      // 0.1 is a little more than a tenth in single precision, 0.01 a little less.
      {"Tiempo = 1; IncTemporal = 0.1;", "0.1", 10},
      {"Tiempo = 1; IncTemporal = 0.01;", "0.01", 101},
      {"Tiempo = 1; IncTemporal = 0.5;", "0.5", 3},
      {"Tiempo = 2.9; IncTemporal = 1;", "1", 3},
      {"Tiempo = 1; IncTemporal = 2;", "2", 1},
      {"Tiempo = -4; IncTemporal = -2;", "-2", 3},
      {"Tiempo = 32767; IncTemporal = 0.5;", "0.5", 65535},
  };
  for (const CycleCase& c : cases) {
    TempDir dir;
    // One body at rest with no fields keeps the frames trivial, so even the case of 65535 cycles
    // is about the count alone.
    RunResult r = RunSource(dir, Environment(std::string(c.Entries) + " SpaceDimension = 1; NumCampos = 0; "
                                                                      "NumBodys = 1;") +
                                     "DefSistema = { { {0}, {0}, {}, {} } }");
    EXPECT_EQ(r.ExitCode, 0) << c.Entries;
    std::string file = ReadFileBytes(dir / "a.fms");
    EXPECT_EQ(file.substr(0, Header(c.Inc, c.Ciclos, 1, 1).size()), Header(c.Inc, c.Ciclos, 1, 1)) << c.Entries;
    EXPECT_EQ(Frames(file).size(), static_cast<std::size_t>(c.Ciclos)) << c.Entries;
    // With a single cycle there is no step after frame 0, so the progress line must not appear at
    // all.
    if (c.Ciclos == 1) {
      EXPECT_EQ(r.Out.find("Generando"), std::string::npos) << c.Entries;
    }
  }
}

// Having no body does not shorten the run: 2 / 1 + 1 = 3 frames are written, each as an empty pair
// of braces with the usual separators.
TEST(EngineRun, WritesEmptyFramesForNoBodies) {
  TempDir dir;
  RunResult r = RunSource(
      dir, Environment("Tiempo = 2; IncTemporal = 1; SpaceDimension = 3; NumBodys = 0;") + "DefSistema = { }");
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_EQ(ReadFileBytes(dir / "a.fms"), Header("1", 3, 0, 3) + "{},\r\n{},\r\n{}\r\n             }");
}

// The braces of a body hold as many numbers as SpaceDimension. Numbers are written with six
// significant digits and an exponent of at least three digits, so 1234567 becomes 1.23457e+006 and
// 0.00001 becomes 1e-005. The three-dimensional body also moves: {1,2,3} plus a velocity of
// {0.5,0,-1} for one time unit is {1.5,2,2}.
TEST(EngineRun, WritesOneTwoAndThreeDimensions) {
  const char* vectors[] = {"{1234567}, {0}", "{0.00001, -2}, {0, 0}", "{1, 2, 3}, {0.5, 0, -1}"};
  const char* frames[] = {"{{1.23457e+006}},\r\n{{1.23457e+006}}", "{{1e-005,-2}},\r\n{{1e-005,-2}}",
                          "{{1,2,3}},\r\n{{1.5,2,2}}"};
  // d is the dimension itself, so the arrays are read at d - 1.
  for (int d = 1; d <= 3; ++d) {
    TempDir dir;
    RunResult r = RunSource(dir, Environment("Tiempo = 1; IncTemporal = 1; SpaceDimension = " + std::to_string(d) +
                                             "; NumCampos = 1; NumBodys = 1;") +
                                     "DefSistema = { { " + vectors[d - 1] + ", {Null}, {1} } }");
    EXPECT_EQ(r.ExitCode, 0) << d;
    EXPECT_EQ(ReadFileBytes(dir / "a.fms"), Header("1", 2, 1, d) + frames[d - 1] + "\r\n             }") << d;
  }
}

// Kinds lists the fields of both bodies and Params0 and Params1 their parameters, one entry per
// field in the same order. Frame1 is the whole text of the second frame.
struct LawCase {
  const char* Name;
  const char* Kinds;
  const char* Params0;
  const char* Params1;
  const char* Frame1;
};

// Two bodies one unit apart, one cycle of length 1: half the acceleration
// shows as the first displacement of each.
TEST(EngineRun, MovesThePairByEachLaw) {
  // Where Null comes first, its parameter serves as the mass. Body 0 starts at 0 and body 1 at 1,
  // so attraction moves body 0 to the positive side and repulsion to the negative. UnitR with 1
  // and 0.5 pushes with 0.5, and half of that gives -0.25 and 1.25. Elast agrees with half of 10 *
  // (1 - 0.5) / 2 = 1.25, which carries the bodies past each other.
  const LawCase cases[] = {
      {"Grav", "{Grav}", "{1e10}", "{1e10}", "{{0.3335},{0.6665}}"},
      {"Coulomb", "{Null, Coulomb}", "{1, 1e-5}", "{1, 1e-5}", "{{-0.4495},{1.4495}}"},
      {"Coulomb opposite", "{Null, Coulomb}", "{1, 1e-5}", "{1, -1e-5}", "{{0.4495},{0.5505}}"},
      {"UnitA", "{Null, UnitA}", "{1, 1}", "{1, 0.5}", "{{0.25},{0.75}}"},
      {"UnitR", "{Null, UnitR}", "{1, 1}", "{1, 0.5}", "{{-0.25},{1.25}}"},
      {"Elast", "{Null, Elast}", "{2, {1, 10, 0.5}}", "{2, {0, 10, 0.5}}", "{{1.25},{-0.25}}"},
      {"Null", "{Null, Null}", "{1, 1}", "{1, 1}", "{{0},{1}}"},
  };
  for (const LawCase& c : cases) {
    TempDir dir;
    // NumCampos has to agree with the length of Kinds. A comma in it means two fields and none
    // means one, so a case with three fields would need a real count here.
    const std::string fields = std::string(c.Kinds).find(',') == std::string::npos ? "1" : "2";
    RunResult r = RunSource(
        dir, Environment("Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = " + fields + "; NumBodys = 2;") +
                 "DefSistema = { { {0}, {0}, " + c.Kinds + ", " + c.Params0 + " }, { {1}, {0}, " + c.Kinds + ", " +
                 c.Params1 + " } }");
    EXPECT_EQ(r.ExitCode, 0) << c.Name << r.Out;
    EXPECT_EQ(Frames(ReadFileBytes(dir / "a.fms")), (std::vector<std::string>{"{{0},{1}}", c.Frame1})) << c.Name;
  }
}

// Runs the three-body fixture with list put in place of its marker and returns the movement file's
// bytes, so that callers can compare whole runs. The folder goes away with dir, which is why the
// content is returned and not a path.
std::string ExclusionRun(const std::string& list) {
  TempDir dir;
  std::string source = Fixture("three_bodies_exclusions.src");
  // The search includes the comma but the replacement covers just the 8 letters of EXCLUDED, so
  // the comma stays as the separator after the list. If the fixture lost its marker, find would
  // return npos and replace would throw std::out_of_range.
  source.replace(source.find("EXCLUDED,"), 8, list);
  RunResult r = RunSource(dir, source);
  EXPECT_EQ(r.ExitCode, 0) << list << r.Out;
  return ReadFileBytes(dir / "a.fms");
}

TEST(EngineRun, ExclusionListsStopTheListedBodiesActingOnTheirOwner) {
  const std::string none = ExclusionRun("0");
  const std::string both = ExclusionRun("{1, 2}");
  // Shows that excluding both bodies changes the motion. Without this the checks below could hold
  // in a fixture where the forces are too weak to appear in the output.
  EXPECT_NE(none, both);
  // Body 0 feels nothing and stays where it is; the others still feel it.
  for (const std::string& frame : Frames(both)) EXPECT_EQ(frame.substr(0, 4), "{{0}") << frame;
  // Only the ascending part of a list counts: (2, 1) excludes body 2 alone.
  const std::string two = ExclusionRun("{2}");
  // This and the check that {1} differs from {2} give the equality between them its meaning: {2,
  // 1} has to match the run that excludes body 2, and that run can be told from the others.
  EXPECT_NE(two, none);
  EXPECT_EQ(ExclusionRun("{2, 1}"), two);
  EXPECT_NE(ExclusionRun("{1}"), two);
  // A body that lists itself loses nothing by it.
  EXPECT_EQ(ExclusionRun("{0}"), none);
}

// At distance zero the direction and the inverse square of Grav have no finite value. The pair
// must be passed over, so the run ends with exit code 0 and the same positions in all three
// frames, not with the non-finite exit code 6.
TEST(EngineRun, BodiesAtTheSamePlaceFeelNothingFromEachOther) {
  TempDir dir;
  RunResult r =
      RunSource(dir, Environment("Tiempo = 2; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; "
                                 "NumBodys = 2;") +
                         "DefSistema = { { {1, 1}, {0, 0}, {Grav}, {1e10} }, { {1, 1}, {0, 0}, {Grav}, {1e10} } }");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(Frames(ReadFileBytes(dir / "a.fms")),
            (std::vector<std::string>{"{{1,1},{1,1}}", "{{1,1},{1,1}}", "{{1,1},{1,1}}"}));
}

// The smallest source that runs: one body at 0 with velocity 1, giving the frames {{0}} and {{1}}.
// Tests make a broken copy with sizeof kGood - 2, which drops the terminating null and the last
// brace. So it must stay an array, not a pointer, and end in '}' with nothing after it.
const char kGood[] =
    "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }\n"
    "DefSistema = { { {0}, {1}, {Null}, {1} } }";

// ConsoleEnd is matched against the tail of standard output, so a case gives just the last
// messages and not the banner or the lines before them.
struct FailureCase {
  const char* Name;
  std::string Source;
  int Exit;
  std::string ConsoleEnd;
};

// A failing run after the files were opened leaves an old movement file as
// it was, and none where there was none.
TEST(EngineRun, AFailingRunLeavesTheDestinationAsItWas) {
  // The cases stop at successive stages: exit code 3 in the environment, 5 in the system, and 6
  // when a value is not finite, either at the start (1e39 is above the single precision limit of
  // about 3.4e38) or after a step (body 0 has mass 0 and is pushed).
  const FailureCase cases[] = {
      {"environment", "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 9; NumBodys = 1; }", 3,
       " ERROR - SpaceDimension = 9 fuera de rango (1 a 3)\n Lectura de entorno con errores\n"
       " QUIT. Se cometieron 1 errores\n"},
      {"system", std::string(kGood, sizeof kGood - 2), 5,
       "sistema fisico. Hecho 0 %\r ERROR: a.src(2)  - Se esperaba '}'\n"},
      {"start not finite",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 1; }\n"
       "DefSistema = { { {1e39}, {0}, {Null}, {1} } }",
       6, " Lectura de sistema OK.                  \n ERROR - Valores no finitos en el ciclo 0\n"},
      {"step not finite",
       "DefEntorno = { Tiempo = 5; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2; }\n"
       "DefSistema = { { {0}, {0}, {Null, UnitR}, {0, 1} }, { {1}, {0}, {Null, UnitR}, {1, 1} } }",
       6, "  Generando movimientos. Hecho: 0 % \r ERROR - Valores no finitos en el ciclo 1\n"},
  };
  for (const FailureCase& c : cases) {
    // Each failure runs once without a movement file and once over an old one, since the two leave
    // different things to check.
    for (int existed = 0; existed < 2; ++existed) {
      TempDir dir;
      const std::string old = "an old movement file\r\n";
      if (existed) WriteFileBytes(dir / "a.fms", old);
      RunResult r = RunSource(dir, c.Source);
      EXPECT_EQ(r.ExitCode, c.Exit) << c.Name;
      EXPECT_GE(r.Out.size(), c.ConsoleEnd.size());
      // The check before this one does not stop the test, so std::min keeps the start at 0 when
      // the output is shorter than expected. A plain subtraction would wrap around and make substr
      // throw.
      EXPECT_EQ(r.Out.substr(r.Out.size() - std::min(r.Out.size(), c.ConsoleEnd.size())), c.ConsoleEnd) << c.Name;
      if (existed) {
        EXPECT_EQ(ReadFileBytes(dir / "a.fms"), old) << c.Name;
      } else {
        EXPECT_FALSE(FileExists(dir / "a.fms")) << c.Name;
      }
      // a.src is always there and a.fms is the second entry when it existed before. Any temporary
      // left behind would raise the count.
      EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u + existed) << c.Name << ": nothing else is left";
    }
  }
}

// A run whose state stops being finite names, on standard error, the first
// body and component that did, at the cycle the console names; a number
// of the source that single precision cannot hold is named at its line.
// Standard output and the exit code are those of every such run.
TEST(EngineRun, NamesTheValueThatMadeTheStateNotFinite) {
  // Err is the whole of standard error, warnings included. A mass read as inf at x = 0 pulls body
  // 1 from x = 10 to -inf. A force on a mass of 0 gives an infinity, while no force on it is 0 / 0
  // and gives nan. At 1e38 per cycle the position is 3e38 at cycle 3, still within range, and
  // overflows at cycle 4.
  const struct {
    const char* Name;
    std::string Source;
    int Cycle;
    std::string Err;
  } cases[] = {
      {"a mass beyond single precision",
       "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
       "DefSistema = {\n { {0, 0}, {0, 0}, {Grav}, {1e39} },\n { {10, 0}, {0, 1}, {Grav}, {1} } }",
       1,
       " AVISO: a.src(3)  - 1e39 no cabe en un real de precision simple: se lee como inf\n"
       " ERROR - Valor no finito en el ciclo 1: cuerpo 1, posicion x = -inf\n"},
      {"a position beyond it, at the start",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 3; NumCampos = 0; NumBodys = 2; }\n"
       "DefSistema = { { {0, 0, 0}, {0, 0, 0}, {}, {} },\n { {0, 0, -5e38}, {0, 0, 0}, {}, {} } }",
       0,
       " AVISO: a.src(3)  - -5e38 no cabe en un real de precision simple: se lee como -inf\n"
       " ERROR - Valor no finito en el ciclo 0: cuerpo 1, posicion z = -inf\n"},
      {"a velocity beyond it, at the start: the velocity is named",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 2; NumCampos = 0; NumBodys = 1; }\n"
       "DefSistema = { { {0, 0}, {0, 1e50}, {}, {} } }",
       0,
       " AVISO: a.src(2)  - 1e50 no cabe en un real de precision simple: se lee como inf\n"
       " ERROR - Valor no finito en el ciclo 0: cuerpo 0, velocidad y = inf\n"},
      {"a zero mass that is pushed",
       "DefEntorno = { Tiempo = 5; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2; }\n"
       "DefSistema = { { {0}, {0}, {Null, UnitR}, {0, 1} }, { {1}, {0}, {Null, UnitR}, {1, 1} } }",
       1, " ERROR - Valor no finito en el ciclo 1: cuerpo 0, posicion x = -inf\n"},
      {"a zero mass without a charge: not a number",
       "DefEntorno = { Tiempo = 5; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2; }\n"
       "DefSistema = { { {0}, {0}, {Null, UnitR}, {0, 0} }, { {1}, {0}, {Null, UnitR}, {1, 1} } }",
       1, " ERROR - Valor no finito en el ciclo 1: cuerpo 0, posicion x = nan\n"},
      {"a speed that leaves the range after some cycles",
       "DefEntorno = { Tiempo = 9; IncTemporal = 1; SpaceDimension = 2; NumCampos = 0; NumBodys = 2; }\n"
       "DefSistema = { { {0, 0}, {0, 0}, {}, {} }, { {0, 9}, {1e38, 0}, {}, {} } }",
       4, " ERROR - Valor no finito en el ciclo 4: cuerpo 1, posicion x = inf\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunResult r = RunSource(dir, c.Source);
    EXPECT_EQ(r.ExitCode, 6) << c.Name;
    // Standard output has the plural message with the cycle alone. The body and the component are
    // named on standard error, so the two texts must agree on the cycle.
    const std::string line = " ERROR - Valores no finitos en el ciclo " + std::to_string(c.Cycle) + "\n";
    EXPECT_EQ(r.Out.substr(r.Out.size() - std::min(r.Out.size(), line.size())), line) << c.Name;
    EXPECT_EQ(r.Err, c.Err) << c.Name;
  }
}

// Standard output without the progress lines, which end with a carriage
// return and no line end.
std::string WithoutProgress(const std::string& out) {
  // Builds the text a reader would keep: a carriage return discards what was gathered since the
  // last line end, and what follows it starts afresh. " Hecho 0 %\r Lectura OK.\n" becomes "
  // Lectura OK.\n". Lines ending in a carriage return and a line feed would lose their text too,
  // so this does not suit output that carries a movement file.
  std::string kept;
  std::size_t line = 0;  // where the text since the last line end starts
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (out[at] == '\r') {
      kept.resize(line);
      continue;
    }
    kept += out[at];
    // Moves the mark past a finished line, so that a later carriage return cannot remove it.
    if (out[at] == '\n') line = kept.size();
  }
  return kept;
}

// Standard error without the warnings.
std::string WithoutWarnings(const std::string& err) {
  // Goes through the text line by line and drops those that begin with either form of AVISO or
  // with ENERGIA, the energy drift line. Errors and the lines with the program's name stay.
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    // The end is one past the line feed, so a kept line keeps it. For a last line without one,
    // find gives npos, std::min turns that into size() - 1, and the end becomes size(). The loop
    // runs while text remains, so size() is at least 1 here.
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    if (err.compare(at, 7, " AVISO:") != 0 && err.compare(at, 7, " AVISO ") != 0 &&
        err.compare(at, 9, " ENERGIA ") != 0)
      kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

// --quiet: a run that succeeds says nothing at all and writes the same
// files; one that fails shows the messages and the reasons of a run
// without it, but for the progress lines and the warnings.
TEST(EngineRun, QuietSaysNothingUnlessTheRunFails) {
  // Leaves out NumCampos, a key the run can do without: it still ends with exit code 0.
  const std::string missingKey =
      "DefEntorno = { Tiempo = 4; IncTemporal = 1; SpaceDimension = 1; NumBodys = 1; }\n"
      "DefSistema = { { {0}, {1}, {}, {} } }";
  // One body repels under UnitR and the other attracts under UnitA, so the pair is not reciprocal
  // and the energy table brings its warning, which --quiet has to suppress.
  const std::string pair =
      "DefEntorno = { Tiempo = 4; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2; }\n"
      "DefSistema = { { {0}, {0}, {Null, UnitR}, {1, 1} }, { {3}, {0}, {Null, UnitA}, {1, 1} } }";
  // The x position overflows at cycle 4. With --every=3 that cycle lies between the written frames
  // 3 and 6.
  const std::string nonFinite =
      "DefEntorno = { Tiempo = 9; IncTemporal = 1; SpaceDimension = 2; NumCampos = 0; NumBodys = 2; }\n"
      "DefSistema = { { {0, 0}, {0, 0}, {}, {} }, { {0, 9}, {1e38, 0}, {}, {} } }";
  const struct {
    const char* Name;
    std::string Source;
    std::vector<std::string> Args;  // a.src holds Source
    int Exit;
  } cases[] = {
      {"a plain run", kGood, {"a.src"}, 0},
      {"technical lines, every other frame, the energy and its warning",
       pair,
       {"a.src", "a.fms", "/t", "--every", "2", "--energy=a.energy"},
       0},
      {"a key not given", missingKey, {"a.src"}, 0},
      {"an error in DefEntorno", "DefEntorno = { Tiempo = 1; IncTemporal = 0; }", {"a.src"}, 3},
      {"an error in DefSistema", std::string(kGood, sizeof kGood - 2), {"a.src"}, 5},
      {"a number too large, and the state not finite",
       "DefEntorno = { Tiempo = 2; IncTemporal = 1; SpaceDimension = 1; "
       "NumCampos = 0; NumBodys = 1; }\nDefSistema = { { {0}, {1e39}, {}, {} } }",
       {"a.src"},
       6},
      {"the state not finite after some cycles", nonFinite, {"a.src", "a.fms", "--every=3"}, 6},
      {"no such source", kGood, {"missing.src"}, 2},
      {"no source named", kGood, {}, 1},
      {"a full device", kGood, {"a.src", "/dev/full"}, 8},
      {"a value for --quiet", kGood, {"a.src", "--quiet=yes"}, 1},
  };
  // The expected output is not spelled out but taken from a run without --quiet. The two runs have
  // the same source and arguments but separate folders, so neither sees the other's files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir loud, quiet;
    WriteFileBytes(loud / "a.src", c.Source);
    WriteFileBytes(quiet / "a.src", c.Source);
    std::vector<std::string> args = c.Args;
    const RunResult expected = Talmorex(loud, args);
    // Stops the case if the plain run does not end as planned, because its output is the reference
    // for everything below.
    ASSERT_EQ(expected.ExitCode, c.Exit) << expected.Out << expected.Err;
    args.push_back("--quiet");
    const RunResult r = Talmorex(quiet, args);
    EXPECT_EQ(r.ExitCode, c.Exit);
    if (c.Exit == 0) {
      EXPECT_EQ(r.Out, "");
      EXPECT_EQ(r.Err, "");
    } else {
      // On failure the quiet output must equal the plain one after filtering, so a message that
      // --quiet swallows or adds shows up here.
      EXPECT_EQ(r.Out, WithoutProgress(expected.Out));
      EXPECT_EQ(r.Err, WithoutWarnings(expected.Err));
    }
    const std::vector<std::string> files = FolderEntries(loud.Path());
    EXPECT_EQ(FolderEntries(quiet.Path()), files);
    // Comparing inside EXPECT_TRUE reports just the file's name on a mismatch, where EXPECT_EQ
    // would print both contents.
    for (const std::string& f : files) EXPECT_TRUE(ReadFileBytes(quiet / f) == ReadFileBytes(loud / f)) << f;
  }
}

// --check reads the environment and the system as a run does: the same
// messages and the same exit code as the run up to the end of the system,
// and then nothing: no cycle, and no file of any kind, not even where a
// run would have been refused its outputs.
TEST(EngineRun, CheckReadsAsARunReadsAndWritesNothing) {
  // At 1e38 per cycle this body overflows at cycle 4, long after the system has been read. The
  // check therefore passes and the run fails with exit code 6.
  const std::string notFinite =
      "DefEntorno = { Tiempo = 9; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 1; }\n"
      "DefSistema = { { {0}, {1e38}, {}, {} } }";
  // Exit and RunExit differ in the last two cases, whose trouble lies past the reading: in the
  // motion, or in a destination that --check does not open.
  const struct {
    const char* Name;
    std::string Source;
    std::vector<std::string> Args;  // after --check; a.src holds Source
    int Exit;                       // of the check
    int RunExit;                    // of a run of the same arguments
  } cases[] = {
      {"a good source", kGood, {"a.src"}, 0, 0},
      {"technical lines and every output named",
       kGood,
       {"/t", "a.src", "b.fms", "--energy=e", "--netcdf", "n.nc"},
       0,
       0},
      {"an error in DefEntorno", "DefEntorno = { Tiempo = 1; IncTemporal = 0; }", {"a.src"}, 3, 3},
      {"an error in DefSistema", std::string(kGood, sizeof kGood - 2), {"a.src"}, 5, 5},
      {"no such source", kGood, {"missing.src"}, 2, 2},
      {"no source named", kGood, {}, 1, 1},
      {"a bad option", kGood, {"a.src", "--check=yes"}, 1, 1},
      {"a motion that a run finds not finite", notFinite, {"a.src"}, 0, 6},
      {"a destination a run cannot create", kGood, {"a.src", "nowhere/a.fms"}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir checked, run;
    // Both folders begin with the same two files. The run may replace b.fms, as in the case that
    // names it, but the check must leave it alone.
    for (const TempDir* dir : {&checked, &run}) {
      WriteFileBytes(*dir / "a.src", c.Source);
      WriteFileBytes(*dir / "b.fms", "an old movement file");
    }
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult r = Talmorex(checked, args);
    const RunResult expected = Talmorex(run, c.Args);
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Out << r.Err;
    EXPECT_EQ(expected.ExitCode, c.RunExit);
    EXPECT_EQ(FolderEntries(checked.Path()), (std::vector<std::string>{"a.src", "b.fms"})) << "nothing is written";
    EXPECT_EQ(ReadFileBytes(checked / "b.fms"), "an old movement file");
    // A check that fails must match the failing run in full. There is no last message of the
    // system to look for, so the case ends here.
    if (c.Exit != 0) {
      EXPECT_EQ(r.Out, expected.Out);
      EXPECT_EQ(r.Err, expected.Err);
      continue;
    }
    const std::string read = " Lectura de sistema OK.                  \n";
    ASSERT_GE(r.Out.size(), read.size());
    EXPECT_EQ(r.Out.substr(r.Out.size() - read.size()), read) << "the last message is the system's";
    // Runs that end with 0 or 6 got through the reading, so the check's output must be a prefix of
    // theirs. With exit code 2 the run stopped at opening its files and printed no reading
    // messages to compare.
    if (c.RunExit == 0 || c.RunExit == 6) {
      EXPECT_EQ(expected.Out.substr(0, r.Out.size()), r.Out) << "the run's messages up to there";
    }
  }
}

// A run killed halfway leaves no partial movement file and no temporary.
TEST(EngineRun, AKilledRunLeavesTheDestinationAsItWas) {
  TempDir dir;
  std::string source =
      "DefEntorno = { Tiempo = 30000; IncTemporal = 1; SpaceDimension = 3; NumCampos = 1; NumBodys = 300; }\n"
      "DefSistema = {";
  // Puts body i at x = i so that no two share a place, with a comma before each body but the
  // first.
  for (int i = 0; i < 300; ++i)
    source += std::string(i ? "," : "") + "{{" + std::to_string(i) + ",0,0},{0,0,0},{Grav},{1}}";
  WriteFileBytes(dir / "a.src", source + "}");
  WriteFileBytes(dir / "a.fms", "old");
  // Starts timeout with the engine as its argument, on one thread to make the work last. 300
  // bodies over 30001 cycles must take longer than the half second allowed, or the run would
  // finish and replace a.fms.
  RunResult r = testing_support::RunProgram("/usr/bin/timeout",
                                            {"-s", "KILL", "0.5", TALMOREX_PATH, "--threads=1", "a.src"}, dir.Path());
  // 137 is 128 + 9, the status for a process ended by SIGKILL. That signal cannot be caught, so no
  // cleanup code ran, and the folder shows what the engine had there while working.
  EXPECT_EQ(r.ExitCode, 137);
  EXPECT_EQ(ReadFileBytes(dir / "a.fms"), "old");
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
}

TEST(EngineRun, ASuccessfulRunReplacesTheOldFileKeepingItsPermissions) {
  TempDir dir;
  WriteFileBytes(dir / "a.fms", "old");
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
  // replacement made with default permissions would be noticed.
  chmod((dir / "a.fms").c_str(), 0640);
  RunResult r = RunSource(dir, kGood);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(Frames(ReadFileBytes(dir / "a.fms")), (std::vector<std::string>{"{{0}}", "{{1}}"}));
  struct stat st;
  ASSERT_EQ(stat((dir / "a.fms").c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also holds and keeps the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
}

TEST(EngineRun, WritesThroughALinkInsteadOfReplacingIt) {
  TempDir dir;
  mkdir((dir / "store").c_str(), 0755);
  WriteFileBytes(dir / "store/kept.fms", "old");
  // The link's target is relative and resolves from the folder that holds the link, so it points
  // at store/kept.fms inside dir.
  ASSERT_EQ(symlink("store/kept.fms", (dir / "a.fms").c_str()), 0);
  RunResult r = RunSource(dir, kGood);
  EXPECT_EQ(r.ExitCode, 0);
  struct stat st;
  // lstat looks at the link itself. stat would follow it and report the regular file behind it.
  ASSERT_EQ(lstat((dir / "a.fms").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Frames(ReadFileBytes(dir / "store/kept.fms")), (std::vector<std::string>{"{{0}}", "{{1}}"}));
  // The target's folder must hold nothing but the target: no temporary may stay beside it either.
  EXPECT_EQ(FolderEntries(dir / "store").size(), 1u);
}

TEST(EngineRun, CannotOpenAMissingOrFolderSource) {
  struct Case {
    const char* Name;
    const char* Reason;
  };
  for (const Case& c : {Case{"missing.src", "No such file or directory"}, Case{"folder.src", "Is a directory"}}) {
    TempDir dir;
    mkdir((dir / "folder.src").c_str(), 0755);
    RunResult r = Talmorex(dir, {c.Name, "out.fms"});
    EXPECT_EQ(r.ExitCode, 2) << c.Name;
    // The message ends the output without a line end, so the text from " ERROR" onward is compared
    // whole. The system's reason goes to standard error.
    EXPECT_EQ(r.Out.substr(r.Out.find(" ERROR")), std::string(" ERROR - No puedo abrir el fichero fuente: ") + c.Name);
    EXPECT_EQ(r.Err, std::string("talmorex: ") + c.Name + ": " + c.Reason + "\n");
    EXPECT_FALSE(FileExists(dir / "out.fms"));
  }
}

TEST(EngineRun, CannotOpenADestinationThatCannotBeWritten) {
  // /proc takes no new files, not even from the superuser.
  struct Case {
    const char* Name;
    const char* Reason;
  };
  const Case cases[] = {{"no/such/folder.fms", "No such file or directory"},
                        {"folder", "Is a directory"},
                        {"/proc/a.fms", "No such file or directory"},
                        {"", "No such file or directory"}};
  for (const Case& c : cases) {
    TempDir dir;
    mkdir((dir / "folder").c_str(), 0755);
    WriteFileBytes(dir / "a.src", kGood);
    RunResult r = Talmorex(dir, {"a.src", c.Name});
    EXPECT_EQ(r.ExitCode, 2) << c.Name;
    EXPECT_EQ(r.Out.substr(r.Out.find(" ERROR")), std::string(" ERROR - No puedo abrir el fichero destino: ") + c.Name);
    EXPECT_EQ(r.Err, std::string("talmorex: ") + c.Name + ": " + c.Reason + "\n");
    // A refused destination must leave nothing new in the folder, neither the file nor a part of
    // its path.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "folder"})) << c.Name;
  }
}

// Runs the engine under another account, because the superuser may write into a folder whatever
// its permission bits say. Where no such account is found the test is skipped.
TEST(EngineRun, CannotWriteIntoAReadOnlyFolder) {
  const testing_support::Unprivileged who = testing_support::UnprivilegedAccount();
  if (!who.Found) GTEST_SKIP() << "no unprivileged account to run as (no user \"nobody\")";
  TempDir dir;
  // The other account must be able to enter the folder and read a.src. Otherwise the run would
  // fail at the source and not at the destination.
  chmod(dir.Path().c_str(), 0755);
  WriteFileBytes(dir / "a.src", kGood);
  mkdir((dir / "locked").c_str(), 0555);
  RunResult r = testing_support::RunProgramUnprivileged(who, TALMOREX_PATH, {"a.src", "locked/a.fms"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "talmorex: locked/a.fms: Permission denied\n");
  EXPECT_TRUE(FolderEntries(dir / "locked").empty());
}

TEST(EngineRun, AFullDeviceFailsTheClosingStep) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kGood);
  RunResult r = Talmorex(dir, {"a.src", "/dev/full"});
  EXPECT_EQ(r.ExitCode, 8);
  // 48 is the length of the expected message with its line end. Change both together.
  EXPECT_EQ(r.Out.substr(r.Out.size() - 48), " ERROR - No he podido cerrar todos los ficheros\n");
}

// The movement file's text arrives on standard output, possibly among other messages, so the test
// searches for the frames with their opening and closing lines instead of comparing everything.
TEST(EngineRun, WritesStraightIntoAPipeOrDevice) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kGood);
  RunResult r = Talmorex(dir, {"a.src", "/dev/stdout"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("MovSistema = {\r\n{{0}},\r\n{{1}}\r\n             }"), std::string::npos) << r.Out;
}

}  // namespace
