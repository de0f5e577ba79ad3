// What `make install` puts under its prefix: both programs, their manual
// pages and the examples, and the installed programs run an installed
// example from anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

using testing_support::FileExists;
using testing_support::FolderEntries;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

TEST(Install, PutsTheProgramsManualPagesAndExamplesUnderThePrefix) {
  TempDir prefix;
  RunResult install = RunProgram(CMAKE_COMMAND_PATH, {"--install", BUILD_DIR, "--prefix", prefix.Path()}, "");
  ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
  for (const char* file : {"bin/talmorex", "bin/rundavex", "share/man/man1/talmorex.1", "share/man/man1/rundavex.1"})
    EXPECT_TRUE(FileExists(prefix / file)) << file;
  EXPECT_EQ(FolderEntries(prefix / "share/talmorex/examples"), FolderEntries(EXAMPLES_DIR));
#ifdef TALMOREX_MPI_PATH
  // Built where MPI is: installed beside talmorex, with its own page.
  for (const char* file : {"bin/talmorex-mpi", "share/man/man1/talmorex-mpi.1"})
    EXPECT_TRUE(FileExists(prefix / file)) << file;
#endif

  // The installed pages are the ones man reads, found by name.
  RunResult man = RunProgram("/usr/bin/man", {"-M", prefix / "share/man", "-P", "cat", "talmorex"}, "", "",
                             {"MANPAGER=cat", "MANWIDTH=80"});
  EXPECT_EQ(man.ExitCode, 0) << man.Err;
  EXPECT_NE(man.Out.find("--every=k"), std::string::npos) << man.Out;

  TempDir work;
  RunResult engine = RunProgram(prefix / "bin/talmorex",
                                {prefix / "share/talmorex/examples/two_body_orbit.src", "orbit.fms"}, work.Path());
  EXPECT_EQ(engine.ExitCode, 0) << engine.Out;
  RunResult viewer =
      RunProgram(prefix / "bin/rundavex", {"orbit.fms", "--headless", "--png=orbit.png"}, work.Path(), "MovSis\n");
  EXPECT_EQ(viewer.ExitCode, 0) << viewer.Out << viewer.Err;
  EXPECT_TRUE(FileExists(work / "orbit.png"));
}

}  // namespace
