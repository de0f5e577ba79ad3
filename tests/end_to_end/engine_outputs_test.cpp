// The energy table and the exact trajectory as the built engine writes
// them: their rows and comments, their lines on standard error, the same
// bytes for every thread count, and the refusals that keep every file a
// run could lose.  The numbers themselves are held to their definition by
// energy_from_trajectory.py and to LAMMPS by energy_against_lammps.py.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end/engine_run.h"
#include "tests/end_to_end/generated_cloud.h"

namespace engine_e2e {
namespace {

using testing_support::FolderEntries;

// Three bodies on a line under UnitR; body 2 names UnitA, so its pairs
// with the others act but are not reciprocal.
const char kLine[] =
    "DefEntorno = { Tiempo = 2; IncTemporal = 0.25; SpaceDimension = 1; NumCampos = 1; NumBodys = 3; }\n"
    "DefSistema = { { {0}, {0}, {UnitR}, {1} }, { {2}, {0}, {UnitR}, {1} }, { {5}, {0}, {UnitA}, {1} } }";

std::vector<std::vector<std::string>> Rows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    rows.emplace_back();
    for (std::string word; words >> word;) rows.back().push_back(word);
  }
  return rows;
}

TEST(EngineOutputs, TheEnergyTableHasARowForEveryWrittenFrame) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kLine);
  const RunResult r = Talmorex(dir, {"a.src", "a.fms", "--every=3", "--energy=a.energy"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string table = ReadFileBytes(dir / "a.energy");
  EXPECT_EQ(table.substr(0, table.find('\n', table.find('\n') + 1) + 1),
            "# cycle time kinetic potential total px py pz Lx Ly Lz\n# non-reciprocal pairs: 2\n");
  const auto rows = Rows(table);
  // Frames 0, 3 and 6 of a run of 8 cycles, as the movement file has them.
  ASSERT_EQ(rows.size(), 3u);
  const char* cycles[] = {"0", "3", "6"};
  const char* times[] = {"0", "0.75", "1.5"};
  for (std::size_t f = 0; f < rows.size(); ++f) {
    ASSERT_EQ(rows[f].size(), 11u);
    EXPECT_EQ(rows[f][0], cycles[f]);
    EXPECT_EQ(rows[f][1], times[f]);
    // One dimension: no y or z momentum, no angular momentum.
    for (int c = 6; c <= 10; ++c) EXPECT_EQ(rows[f][c], "0") << "frame " << f << ", column " << c;
  }
  // Frame 0 at rest: no kinetic energy; the potential of the one
  // reciprocal pair, q q / r = 1/2.
  EXPECT_EQ(rows[0][2], "0");
  EXPECT_EQ(rows[0][3], "0.5");
  EXPECT_EQ(rows[0][4], "0.5");
  EXPECT_EQ(Frames(ReadFileBytes(dir / "a.fms")).size(), 3u);
  EXPECT_NE(r.Err.find(" AVISO - 2 pares no reciprocos: su trabajo no tiene potencial, la energia total no se "
                       "conserva\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find(" ENERGIA - Deriva maxima en los cuadros escritos: energia total "), std::string::npos) << r.Err;
}

// A system whose every pair is reciprocal says nothing about pairs.
TEST(EngineOutputs, ReciprocalPairsWriteNoWarning) {
  TempDir dir;
  WriteFileBytes(dir / "a.src",
                 "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 2; NumCampos = 1; NumBodys = 3; }\n"
                 "DefSistema = { { {0,0}, {0,0}, {Grav}, {1e10} }, { {1,0}, {0,1}, {Grav}, {1e10} },"
                 " { {0,3}, {1,0}, {Grav}, {1e10} } }");
  const RunResult r = Talmorex(dir, {"a.src", "a.fms", "--energy=a.energy"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err.find("AVISO"), std::string::npos) << r.Err;
  EXPECT_NE(ReadFileBytes(dir / "a.energy").find("# non-reciprocal pairs: 0\n"), std::string::npos);
}

TEST(EngineOutputs, EveryThreadCountWritesTheSameBytes) {
  TempDir dir;
  WriteFileBytes(dir / "cloud.src", GeneratedCloud(300));
  std::string energy, trajectory;
  for (const char* threads : {"--threads=1", "--threads=3", "--threads=7"}) {
    const RunResult r = Talmorex(dir, {"cloud.src", "cloud.fms", threads, "--every=2", "--energy=e", "--netcdf=n"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    if (energy.empty()) {
      energy = ReadFileBytes(dir / "e");
      trajectory = ReadFileBytes(dir / "n");
      ASSERT_FALSE(energy.empty());
      ASSERT_FALSE(trajectory.empty());
    }
    EXPECT_TRUE(ReadFileBytes(dir / "e") == energy) << threads;
    EXPECT_TRUE(ReadFileBytes(dir / "n") == trajectory) << threads;
  }
}

// Every refusal happens before anything is read: the exit code, the
// message and the reason, and the folder as it was.
TEST(EngineOutputs, RefusesAnOutputThatWouldLoseAFile) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Exit;
    const char* Message;  // the console's error line, or the whole standard error for exit 1
    const char* Reason;   // the line on standard error
  };
  const Case cases[] = {
      {"the energy table over the source",
       {"a.src", "a.fms", "--energy=a.src"},
       2,
       " ERROR - No puedo abrir el fichero de energia: a.src",
       "talmorex: a.src: the output is the source file\n"},
      {"the trajectory over the source",
       {"a.src", "a.fms", "--netcdf=a.src"},
       2,
       " ERROR - No puedo abrir el fichero de trayectoria: a.src",
       "talmorex: a.src: the output is the source file\n"},
      {"two outputs under one name",
       {"a.src", "a.fms", "--energy=same", "--netcdf=same"},
       2,
       " ERROR - No puedo abrir el fichero de trayectoria: same",
       "talmorex: same: another output has that name\n"},
      {"an output under the movement file's name",
       {"a.src", "old.fms", "--energy=old.fms"},
       2,
       " ERROR - No puedo abrir el fichero de energia: old.fms",
       "talmorex: old.fms: another output has that name\n"},
      {"an output under another name of the movement file",
       {"a.src", "old.fms", "--energy=./old.fms"},
       2,
       " ERROR - No puedo abrir el fichero de energia: ./old.fms",
       "talmorex: ./old.fms: another output has that name\n"},
      {"the trajectory into a pipe or a device",
       {"a.src", "a.fms", "--netcdf=/dev/null"},
       2,
       " ERROR - No puedo abrir el fichero de trayectoria: /dev/null",
       "talmorex: /dev/null: not a regular file: this output can only be written to one\n"},
      {"an output into a folder",
       {"a.src", "a.fms", "--energy=folder"},
       2,
       " ERROR - No puedo abrir el fichero de energia: folder",
       "talmorex: folder: Is a directory\n"},
      {"no file name", {"a.src", "a.fms", "--netcdf="}, 1, "talmorex: option needs a file name: --netcdf=\n", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", kLine);
    WriteFileBytes(dir / "old.fms", "old");
    mkdir((dir / "folder").c_str(), 0755);
    const RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Name;
    if (c.Exit == 1) {
      EXPECT_EQ(r.Err, c.Message) << c.Name;
    } else {
      EXPECT_EQ(r.Out.substr(r.Out.find(" ERROR")), c.Message) << c.Name;
      EXPECT_EQ(r.Err, c.Reason) << c.Name;
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.src", "folder", "old.fms"})) << c.Name;
    EXPECT_EQ(ReadFileBytes(dir / "old.fms"), "old") << c.Name;
  }
}

// Outputs written where they stand (devices, the process's streams) are
// one output only when they are one file.
TEST(EngineOutputs, OutputsOnTwoDevicesAreTwoOutputs) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kLine);
  const RunResult r = Talmorex(dir, {"a.src", "/dev/null", "--energy=/dev/zero"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.src"});
}

// An output that cannot be written whole ends the run with exit code 8,
// and every old file keeps its bytes.
TEST(EngineOutputs, AnOutputThatFailsLeavesEveryOldFileAsItWas) {
  struct Case {
    const char* Name;
    std::string Source;
    std::vector<std::string> Args;
    const char* Reason;
  };
  const Case cases[] = {
      {"the energy table on a full disk",
       kLine,
       {"a.src", "a.fms", "--energy=/dev/full", "--netcdf=a.nc"},
       "talmorex: /dev/full: No space left on device\n"},
      {"a trajectory of no body",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 0; }\n"
       "DefSistema = { }",
       {"a.src", "a.fms", "--energy=a.energy", "--netcdf=a.nc"},
       "talmorex: a.nc: a NetCDF trajectory needs at least one body\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "a.src", c.Source);
    for (const char* name : {"a.fms", "a.energy", "a.nc"}) WriteFileBytes(dir / name, std::string("old ") + name);
    const RunResult r = Talmorex(dir, c.Args);
    EXPECT_EQ(r.ExitCode, 8) << c.Name;
    EXPECT_NE(r.Out.find(" ERROR - No he podido cerrar todos los ficheros\n"), std::string::npos) << c.Name;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.energy", "a.fms", "a.nc", "a.src"})) << c.Name;
    for (const char* name : {"a.fms", "a.energy", "a.nc"})
      EXPECT_EQ(ReadFileBytes(dir / name), std::string("old ") + name) << c.Name;
  }
}

// On standard output the table stands alone; the messages go to standard
// error.
TEST(EngineOutputs, TheEnergyTableOnStandardOutputKeepsItClean) {
  TempDir dir;
  WriteFileBytes(dir / "a.src", kLine);
  const RunResult r = Talmorex(dir, {"a.src", "a.fms", "--energy=/dev/stdout"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("# cycle time kinetic potential total px py pz Lx Ly Lz\n", 0), 0u) << r.Out;
  EXPECT_EQ(Rows(r.Out).size(), 9u);
  EXPECT_NE(r.Err.find(" Proceso terminado."), std::string::npos);
}

}  // namespace
}  // namespace engine_e2e
