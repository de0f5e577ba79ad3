// What `make install` puts under its prefix: both programs, their manual
// pages and the examples' sources and session, and the installed programs
// run an installed example from anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::FolderEntries;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// The names in folder that are examples' sources, viewer sessions or
// scripts.
std::vector<std::string> SourcesAndSessions(const std::string& folder) {
  std::vector<std::string> kept;
  for (const std::string& name : FolderEntries(folder))
    if (name.ends_with(".src") || name.ends_with(".session") || name.ends_with(".py")) kept.push_back(name);
  return kept;
}

TEST(Install, PutsTheProgramsManualPagesAndExamplesUnderThePrefix) {
  TempDir prefix;
  RunResult install = RunProgram(CMAKE_COMMAND_PATH, {"--install", BUILD_DIR, "--prefix", prefix.Path()}, "");
  ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
  for (const char* file : {"bin/talmorex", "bin/rundavex", "share/man/man1/talmorex.1", "share/man/man1/rundavex.1"})
    EXPECT_TRUE(FileExists(prefix / file)) << file;
  EXPECT_EQ(FolderEntries(prefix / "share/talmorex/examples"), SourcesAndSessions(EXAMPLES_DIR));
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

// What a run of the README's commands leaves in examples/ (a movement
// file, a picture, an animation, a trajectory) is not installed: a copy of
// the tree whose examples/ holds them, configured on its own and installed
// with its examples alone, puts only the sources and the session there.
TEST(Install, LeavesOutWhatRunsLeftBesideTheExamples) {
  TempDir tree;
  const fs::path source = fs::path(tree.Path()) / "source";
  fs::create_directory(source);
  for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "examples" || name == "build") continue;
    fs::create_symlink(entry.path(), source / name);
  }
  fs::copy(EXAMPLES_DIR, source / "examples");
  const std::vector<std::string> left = {"two_body_orbit.fms", "cluster_3d.fms", "cluster_3d.png", "cluster_3d.gif",
                                         "cluster_3d.xyz"};
  for (const std::string& name : left) WriteFileBytes((source / "examples" / name).string(), "left by a run\n");

  RunResult configure = RunProgram(CMAKE_COMMAND_PATH,
                                   {"-S", source.string(), "-B", tree / "build", "-DBUILD_TESTING=OFF",
                                    "-DBUILD_VIEWER=OFF", "-DBUILD_BENCHMARKS=OFF", "-DFUZZ=OFF"},
                                   "");
  ASSERT_EQ(configure.ExitCode, 0) << configure.Out << configure.Err;
  RunResult install = RunProgram(
      CMAKE_COMMAND_PATH, {"--install", tree / "build", "--component", "examples", "--prefix", tree / "prefix"}, "");
  ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
  const std::vector<std::string> installed = FolderEntries(tree / "prefix/share/talmorex/examples");
  EXPECT_EQ(installed, SourcesAndSessions(EXAMPLES_DIR));
  for (const std::string& name : left)
    EXPECT_FALSE(FileExists(tree / ("prefix/share/talmorex/examples/" + name))) << name << " was installed";
  EXPECT_NE(std::find(installed.begin(), installed.end(), "cluster_3d.session"), installed.end());
}

}  // namespace
