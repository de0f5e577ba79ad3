// The README, followed literally: every shell block it shows is run (or is
// named here with the reason it is not), and its claims are run as tables
// of commands, each from the top of a fresh copy of the tree with the built
// programs where the README says they are.  A claim's quote must stand in
// the README, so a claim that is reworded or dropped fails here until its
// check follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/png_picture.h"
#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileExists;
using testing_support::Picture;
using testing_support::ReadFileBytes;
using testing_support::ReadPicture;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Read once, while the program's constants are initialised, so every quote and every fenced block
// in these tests comes from this one copy in the source tree and not from the copies that CopyTree
// makes. SOURCE_DIR has to be a string the build defines.
const std::string kReadme = ReadFileBytes(std::string(SOURCE_DIR) + "/README.md");

// talmorex-mpi is built only where MPI is installed.
#ifdef TALMOREX_MPI_PATH
constexpr const char* kTalmorexMpi = TALMOREX_MPI_PATH;
#else
// A null pointer stands for a build without MPI. CopyTree then makes no link for the program, and
// the shell blocks with NeedsMpi set are passed over instead of failing.
constexpr const char* kTalmorexMpi = nullptr;
#endif

// The parts of the tree a user of the README touches, and the programs at
// the paths a build leaves them.
void CopyTree(const TempDir& tree) {
  // The sources of the programs and the build files are not among these parts, so a command that
  // compiles something cannot work in such a tree; that is why blocks either mark such a command
  // kBuilt or give a reason for not running. The recursive option matters for the folders, and
  // README.md goes through the same call as a plain file.
  for (const char* part : {"examples", "scripts", "man", "docs", "README.md"})
    fs::copy(fs::path(SOURCE_DIR) / part, fs::path(tree.Path()) / part, fs::copy_options::recursive);
  // Both folders must exist before the links, because create_symlink makes no parent folders. They
  // are real folders inside the temporary tree, so what a command writes under build/ (make demo's
  // files, for example) stays there and does not reach the real build.
  fs::create_directories(tree / "build/release/engine");
  fs::create_directories(tree / "build/release/viewer");
  // A link instead of a copy: the commands can use the path the README gives, while the program
  // that runs is the one just built.
  fs::create_symlink(TALMOREX_PATH, tree / "build/release/engine/talmorex");
  fs::create_symlink(RUNDAVEX_PATH, tree / "build/release/viewer/rundavex");
  if (kTalmorexMpi != nullptr) fs::create_symlink(kTalmorexMpi, tree / "build/release/engine/talmorex-mpi");
}

// One command line as a shell runs it, at the top of the tree, without a
// graphical display.
RunResult Shell(const TempDir& tree, const std::string& command, const std::string& input = "",
                std::vector<std::string> environment = {}) {
  // The list is taken by value, so this addition does not reach the caller's table row. The empty
  // DISPLAY is what lets the tests expect the viewer's exit code 6 and its hint about --headless,
  // even on a machine where a display is open.
  environment.push_back("DISPLAY=");
  // Going through sh -c makes redirections, pipes, && and $? work as typed. The exit code is
  // therefore the shell's, which for a line of several commands is that of the last one run. Each
  // call is a shell of its own: files carry over to the next command, but variables and the
  // current folder do not.
  return RunProgram("/bin/sh", {"-c", command}, tree.Path(), input, environment);
}

// Blanks and line ends as one blank, so a quote may wrap as the README does.
std::string Squeezed(const std::string& text) {
  // Leading blanks vanish, since nothing has been kept yet when they come, and a run of blanks
  // inside becomes one: "a \n b" gives "a b". Blanks at the end are not dropped but leave a single
  // one, so a quote ending in a line break asks for a blank or line end at that place in the
  // README too.
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// Both sides are squeezed, so only line breaks and spacing may differ. Case, punctuation and
// markup count: a quote has to carry the README's own backticks and table bars. An empty quote
// would be found everywhere and prove nothing.
bool InReadme(const std::string& quote) { return Squeezed(kReadme).find(Squeezed(quote)) != std::string::npos; }

// The fenced blocks of the README: the language after the fence, and the text.
std::vector<std::pair<std::string, std::string>> FencedBlocks() {
  // Blocks come in the order of the README, which the Python test relies on when it takes the
  // block after a snippet as that snippet's output.
  std::vector<std::pair<std::string, std::string>> blocks;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = kReadme.find("```", at);
    if (open == std::string::npos) break;
    const std::size_t lineEnd = kReadme.find('\n', open);
    // The search starts on the line end of the opening fence itself, so a block without any lines
    // is closed by that same line end and gets an empty text instead of swallowing what follows.
    const std::size_t close = kReadme.find("\n```", lineEnd);
    // An opening fence without a line end or without a closing fence ends the scan, and the blocks
    // found so far are still returned. Both positions have to be checked before they are used in
    // the subtraction below.
    if (lineEnd == std::string::npos || close == std::string::npos) break;
    // The language is what stands between the three backticks and the line end. The text is close
    // - lineEnd characters long, which takes in the line end before the closing fence; a block
    // therefore ends with a newline, just as a program's output does, and the two can be compared
    // byte for byte.
    blocks.push_back({kReadme.substr(open + 3, lineEnd - open - 3), kReadme.substr(lineEnd + 1, close - lineEnd)});
    // Moves past the line of the closing fence. Without this step the next search would find that
    // closing fence again and take it as the opening of a new block, and prose and code would
    // change places from there on.
    at = kReadme.find('\n', close + 1);
    if (at == std::string::npos) break;
  }
  return blocks;
}

// The block that begins with first, or "" when there is none.
std::string BlockBeginningWith(const std::string& first) {
  // rfind with position 0 looks only at the start of the text, so this is a test for a prefix. The
  // first match in README order wins; when two blocks could begin alike, the caller has to pass
  // enough of the text to tell them apart.
  for (const auto& [language, text] : FencedBlocks())
    if (text.rfind(first, 0) == 0) return text;
  // Callers assert that the result is not empty before they use it, so a block that is gone from
  // the README shows up as such and not as a confusing difference further on.
  return "";
}

// A shell block's commands, without comments and blank lines.
std::vector<std::string> Commands(const std::string& block) {
  // Each line of the block is one command. Lines are not joined at a backslash, so a long command
  // has to stand on one line in the README to match its row in the table.
  std::vector<std::string> commands;
  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find('\n', at);
    // A last line without a newline ends where the block ends; the position set below is then past
    // the end, and the loop stops.
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    // The cut is at the first blank followed by a hash, so a hash inside a word, as in $#, stays.
    // With no such pair, find gives npos and the whole line is kept. The blanks that aligned the
    // comment are still there after the cut and are removed next.
    line = line.substr(0, line.find(" #"));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // A line that held only blanks or an indented comment adds no entry, so the position of a
    // command in the result matches its position in ShellBlock::Exits.
    if (!line.empty()) commands.push_back(line);
    at = end + 1;
  }
  return commands;
}

// ---- The shell blocks -------------------------------------------------------

struct ShellBlock {
  // Compared as a whole list with what Commands() extracts, so text, number and order must agree
  // exactly. The first entry also names the block in failure messages, so the list may not be
  // empty.
  std::vector<std::string> Commands;          // as the README shows them
  // With a reason set, the block must still be shown in the README, but none of the fields below
  // is looked at.
  const char* NotRunBecause;                  // set: not run here, and why
  // Read by the index of the command without a check of the length, so a block that is run needs
  // exactly as many entries here as it has commands. Left out, the list is empty, which suits only
  // blocks that are not run.
  std::vector<int> Exits = {};                // of each command, in order; kBuilt: the build under test stands for it
  std::vector<std::string> Made = {};         // files there afterwards
  // A part of the text is enough. The empty default is found in any text, so it checks nothing; it
  // does not ask for a silent standard error.
  std::string LastErr = "";                   // on the last command's standard error
  // Looked for in the outputs of all the block's commands joined together, each text after the end
  // of the one before it.
  std::vector<std::string> Out = {};          // on the commands' standard output, in order
  // These run in the same temporary tree before the block itself, must all end with exit code 0,
  // and do not get the Environment below.
  std::vector<std::string> Before = {};       // what the README has the user run first
  std::vector<std::string> Environment = {};  // "NAME=VALUE" for these commands
  // Rows of the table are filled by position, so a row that sets this or a later field has to
  // spell out the ones before it. A new field belongs at the end, or every such row must change
  // with it.
  int NeedsMpi = 0;                           // 1: runs talmorex-mpi
  // The first name is looked up in the temporary tree, the second in the source tree, and the two
  // files must be equal byte for byte.
  std::vector<std::pair<std::string, std::string>> SameAs = {};  // a file made, and the tree's file it equals
  int NeedsHosts = 0;  // 1: makes simulated hosts (scripts/simulated-hosts): root, iproute2, nftables
};

// Exit codes that a shell reports go from 0 to 255, so -1 cannot be mistaken for an expected code.
constexpr int kBuilt = -1;

// Has to stand before the tables that copy it: constants of one source file are initialised from
// top to bottom, and a table placed above it would read a string that does not exist yet.
const std::string kDemo = "scripts/demo build/release";  // what make demo runs once it has built

// Rows may stand in any order, as they are matched by their commands. The expected values are
// exact and hang together: the 3 frames of the orbit's energy plot are cycles 0, 500 and 1000 of
// the 1000 cycles, kept by --every=500. A change to an example source, to the layout of an output
// or to the viewer's timing therefore shows up here as a changed byte count, drift figure or
// duration, and the README has to change with the row.
const ShellBlock kShellBlocks[] = {
    {{"make demo", "make test"},
     "they build the whole tree; CI runs make test, and what make demo runs once built "
     "(scripts/demo) is a claim below"},
    {{"mkdir -p out", "build/release/engine/talmorex examples/cluster_3d.src out/cluster_3d.fms",
      "build/release/viewer/rundavex out/cluster_3d.fms /v --headless --script=examples/cluster_3d.session "
      "--png=out/cluster_3d.png < /dev/null"},
     nullptr,
     {0, 0, 0},
     {"out/cluster_3d.fms", "out/cluster_3d.png"},
     "",
     {},
     {},
     {},
     0,
     // "this is how the picture above was made"
     {{"out/cluster_3d.png", "docs/viewer-cluster.png"}}},
    // In a window, which needs a display: here it says how to go on without.
    {{"mkdir -p out", "build/release/engine/talmorex examples/coulomb_pair.src out/coulomb_pair.fms",
      "build/release/viewer/rundavex out/coulomb_pair.fms /v"},
     nullptr,
     {0, 0, 6},
     {"out/coulomb_pair.fms"},
     "--headless"},
    {{"mkdir -p out", "build/release/engine/talmorex examples/cluster_3d.src out/cluster_3d.fms",
      "build/release/viewer/rundavex out/cluster_3d.fms /v --headless --script=examples/cluster_3d.session "
      "--gif=out/cluster_3d.gif < /dev/null",
      "build/release/viewer/rundavex out/cluster_3d.fms --headless --xyz=out/cluster_3d.xyz < /dev/null"},
     nullptr,
     {0, 0, 0, 0},
     {"out/cluster_3d.gif", "out/cluster_3d.xyz"}},
    // The animation that make demo wrote, as the README describes it.
    {{"stat -c %s build/release/demo/cluster_3d.gif",
      "/usr/bin/python3 -c \"from PIL import Image, ImageSequence as S; a = "
      "Image.open('build/release/demo/cluster_3d.gif'); "
      "print(a.n_frames, sum(f.info['duration'] for f in S.Iterator(a)) / 1000)\""},
     nullptr,
     {0, 0},
     {},
     "",
     {"376119\n", "2000 43.18\n"},
     {kDemo}},
    {{"/usr/bin/python3 -c \"import ase.io; frames = ase.io.read('out/cluster_3d.xyz', index=':'); print(len(frames), "
      "frames[-1].positions[1])\""},
     nullptr,
     {0},
     {},
     "",
     {"2001 ["},
     {"mkdir -p out", "build/release/engine/talmorex examples/cluster_3d.src out/cluster_3d.fms",
      "build/release/viewer/rundavex out/cluster_3d.fms --headless --xyz=out/cluster_3d.xyz < /dev/null"}},
    // The energy table and the trajectory of the orbit, and the picture of
    // its energy.
    {{"mkdir -p out",
      "build/release/engine/talmorex examples/two_body_orbit.src out/orbit.fms --every=500 "
      "--energy=out/orbit.energy --netcdf=out/orbit.nc"},
     nullptr,
     {0, 0},
     {"out/orbit.fms", "out/orbit.energy", "out/orbit.nc"},
     " ENERGIA - Deriva maxima en los cuadros escritos: energia total 1.8561303414976915e-06 (relativa), |p| "
     "1.745543138659892e-06 (relativa)\n"},
    {{"/usr/bin/python3 examples/plot_energy.py out/orbit.energy out/orbit-energy.png"},
     nullptr,
     {0},
     {"out/orbit-energy.png"},
     "",
     {"out/orbit-energy.png: 3 frames, largest change 1.86e-06\n"},
     {"mkdir -p out",
      "build/release/engine/talmorex examples/two_body_orbit.src out/orbit.fms --every=500 "
      "--energy=out/orbit.energy --netcdf=out/orbit.nc"}},
    // As root (as CI runs), mpirun wants to be told; hwloc is kept off the
    // X displays that window tests open and close meanwhile; and the leak
    // checker is told what Open MPI keeps for the process.
    {{"make",
      "HWLOC_COMPONENTS=-gl mpirun -n 3 --bind-to none build/release/engine/talmorex-mpi examples/cluster_3d.src "
      "cluster_3d.fms --threads=2"},
     nullptr,
     {kBuilt, 0},
     {"cluster_3d.fms"},
     "",
     {" Proceso terminado. Los datos han sido grabados en cluster_3d.fms"},
     {},
     {"OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", "HWLOC_COMPONENTS=-gl",
      "ASAN_OPTIONS=fast_unwind_on_malloc=0",
      std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + OPEN_MPI_SUPPRESSIONS},
     1},
    {{"nohup talmorex big.src big.fms --netcdf=big.nc --checkpoint=big.ckpt --checkpoint-every=300 &", "kill -TERM %1",
      "talmorex --resume=big.ckpt"},
     "a long run stopped by hand: tests/end_to_end/checkpoint_test.cpp stops, kills and resumes one many times over"},
    {{"HWLOC_COMPONENTS=-gl mpirun --hostfile hosts -n 8 --map-by ppr:1:node --bind-to none --mca "
      "oob_tcp_keepalive_time 4 --mca oob_tcp_keepalive_intvl 2 --mca oob_tcp_keepalive_probes 3 talmorex-mpi big.src "
      "big.fms --threads=15"},
     "it needs a cluster: a file of machines, each with the program installed"},
    // Three hosts simulated on this machine, as root.
    {{"scripts/simulated-hosts up sim 3", "scripts/simulated-hosts hostfile sim 3 > hosts",
      "SIMULATED_HOSTS=sim HWLOC_COMPONENTS=-gl scripts/simulated-hosts run sim 0 mpirun --allow-run-as-root "
      "--hostfile "
      "hosts -n 3 --map-by node --bind-to none --mca plm_rsh_agent \"$PWD/scripts/simulated-hosts agent\" --mca btl "
      "self,tcp --mca btl_tcp_if_include 10.231.9.0/24 --mca oob_tcp_if_include 10.231.9.0/24 "
      "build/release/engine/talmorex-mpi examples/cluster_3d.src cluster_3d.fms",
      "scripts/simulated-hosts down sim"},
     nullptr,
     {0, 0, 0, 0},
     {"cluster_3d.fms", "hosts"},
     "",
     {" Proceso terminado. Los datos han sido grabados en cluster_3d.fms"},
     {},
     {"ASAN_OPTIONS=fast_unwind_on_malloc=0",
      std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + OPEN_MPI_SUPPRESSIONS},
     1,
     {},
     1},
    {{"make bench", "SKIP_PEER=1 bench/run build/bench", "bench/peers/lammps/run build/bench --sizes 1024,4096,16384"},
     "benchmarks: minutes of a quiet machine, run by hand for the figures of the performance table"},
    {{"make test", "make fuzz", "make bench"},
     "the test suite itself, the fuzzers and the benchmarks: run by CI and by hand"},
    {{"cmake -S . -B build/release -G Ninja && cmake --build build/release",
      "cmake -S . -B build/sanitize -G Ninja -DSANITIZE=ON", "cmake --install build/release --prefix /usr/local"},
     "the build itself; what the install puts under its prefix is checked by the Install test"},
};

// Compares the two lists in both directions: first each block of the README against the table,
// then each row of the table against the README. One direction alone would let either a new block
// or an outdated row go unnoticed.
TEST(Readme, EveryShellBlockIsRunOrAccountedFor) {
  std::vector<std::vector<std::string>> inReadme;
  // Only fences marked exactly sh count. A block with another language or with none is not treated
  // as something a user types into a shell.
  for (const auto& [language, text] : FencedBlocks())
    if (language == "sh") inReadme.push_back(Commands(text));
  // Expectations and not assertions, so one run lists all the blocks that lack a row, each with
  // its commands as they were extracted, ready to compare with the table.
  for (const std::vector<std::string>& commands : inReadme) {
    bool known = false;
    for (const ShellBlock& b : kShellBlocks) known = known || b.Commands == commands;
    std::string shown;
    for (const std::string& c : commands) shown += "\n  " + c;
    EXPECT_TRUE(known) << "a shell block of the README that this test neither runs nor accounts for:" << shown;
  }
  // The reverse direction. Rows that are not run are checked as well, so a reason cannot outlive
  // the block it was given for.
  for (const ShellBlock& b : kShellBlocks) {
    bool shown = false;
    for (const std::vector<std::string>& commands : inReadme) shown = shown || b.Commands == commands;
    EXPECT_TRUE(shown) << "no longer in the README: " << b.Commands[0];
  }
}

// Takes the rows of the table, not the blocks of the README; it is the test above that ties the
// two together. Each row gets its own tree, so no block can succeed thanks to files an earlier one
// left.
TEST(Readme, ItsShellBlocksWorkFromTheTopOfAFreshTree) {
  for (const ShellBlock& b : kShellBlocks) {
    // Rows that need MPI are passed over without a message when the program was not built.
    if (b.NotRunBecause != nullptr || (b.NeedsMpi && kTalmorexMpi == nullptr)) continue;
    TempDir tree;
    CopyTree(tree);
    if (b.NeedsHosts) {
      // The script is asked first what this machine lacks for simulated hosts. A lone newline is
      // the answer for "nothing"; any other output, an empty one included, skips the row with a
      // printed note, so a machine without root or the needed tools does not fail the test.
      const RunResult lack = Shell(tree, "scripts/simulated-hosts missing");
      if (lack.Out != "\n") {
        std::cout << "not run, simulated hosts need " << lack.Out << "  " << b.Commands[0] << "\n";
        continue;
      }
    }
    for (const std::string& command : b.Before) {
      RunResult before = Shell(tree, command);
      // An assertion, because without the files these commands make, the failures of the block
      // itself would say nothing useful. It leaves the whole test, so the rows after this one are
      // not run either.
      ASSERT_EQ(before.ExitCode, 0) << command << "\n" << before.Out << before.Err;
    }
    // Holds the result of the latest command that really ran. When the last entry is marked
    // kBuilt, the check of LastErr applies to the command before it.
    RunResult last;
    std::string out;
    for (std::size_t i = 0; i < b.Commands.size(); ++i) {
      // The command is skipped altogether; the links that CopyTree made already supply what it
      // would have built.
      if (b.Exits[i] == kBuilt) continue;
      last = Shell(tree, b.Commands[i], "", b.Environment);
      out += last.Out;
      // An expectation, so the remaining commands still run after a failure. This matters for the
      // simulated hosts, where the last command takes down again what the first one set up.
      EXPECT_EQ(last.ExitCode, b.Exits[i]) << b.Commands[i] << "\n" << last.Out << last.Err;
    }
    for (const std::string& file : b.Made) EXPECT_TRUE(FileExists(tree / file)) << file << " after " << b.Commands[0];
    // The comparison is wrapped in EXPECT_TRUE so that a mismatch prints the two names; EXPECT_EQ
    // would pour the bytes of two pictures into the log.
    for (const auto& [made, shown] : b.SameAs)
      EXPECT_TRUE(ReadFileBytes(tree / made) == ReadFileBytes(std::string(SOURCE_DIR) + "/" + shown))
          << made << " is not " << shown;
    EXPECT_NE(last.Err.find(b.LastErr), std::string::npos) << last.Err;
    // Marks where the last text found ended. Moving it on makes the order count and makes a text
    // listed twice appear twice. When a text is missing the mark stays put, so the later ones are
    // still judged on their own.
    std::size_t at = 0;
    for (const std::string& text : b.Out) {
      const std::size_t found = out.find(text, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << text << "\n" << out;
      if (found != std::string::npos) at = found + text.size();
    }
  }
}

// The README's Python snippets, each run with Debian's Python after the
// commands that make the files it reads; what it prints is the block that
// follows it.
struct PythonBlock {
  // A prefix of the snippet, not necessarily its whole first line. It has to fit one Python block
  // only, since the test also compares the number of snippets run with the number of rows.
  std::string FirstLine;
  // Each is run on its own and has to end with exit code 0 before the snippet starts.
  std::vector<std::string> Before;
};

const PythonBlock kPythonBlocks[] = {
    {"import netCDF4",
     {"mkdir -p out",
      "build/release/engine/talmorex examples/two_body_orbit.src out/orbit.fms --every=500 "
      "--energy=out/orbit.energy --netcdf=out/orbit.nc"}},
};

// Starts from the README, so a new Python block fails until it gets a row; the count at the end
// covers the other direction, a row whose block is gone.
TEST(Readme, ItsPythonBlocksRunAndPrintWhatFollowsThem) {
  const auto blocks = FencedBlocks();
  int run = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].first != "python") continue;
    // Stays null when no row fits, and the assertion below then prints the snippet. When several
    // rows fit, the last one is taken.
    const PythonBlock* known = nullptr;
    for (const PythonBlock& p : kPythonBlocks)
      if (blocks[b].second.rfind(p.FirstLine, 0) == 0) known = &p;
    ASSERT_NE(known, nullptr) << "a Python block of the README that this test does not run:\n" << blocks[b].second;
    // The expected output is read from the next block, so a snippet may not be the last block of
    // the README. The check has to come before the index b + 1 is used.
    ASSERT_LT(b + 1, blocks.size());
    TempDir tree;
    CopyTree(tree);
    for (const std::string& command : known->Before) ASSERT_EQ(Shell(tree, command).ExitCode, 0) << command;
    // The snippet is saved at the top of the tree and run from there, so relative names such as
    // out/orbit.nc reach the files that the preparing commands made.
    WriteFileBytes(tree / "snippet.py", blocks[b].second);
    const RunResult r = Shell(tree, "/usr/bin/python3 snippet.py");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The whole output must be equal, final newline included. FencedBlocks keeps that newline, so
    // a block holds exactly what print writes.
    EXPECT_EQ(r.Out, blocks[b + 1].second) << blocks[b].second;
    ++run;
  }
  // With one row and one snippet both sides are 1. A row without a block leaves the left side
  // lower, and a second block that fits the same row makes it higher.
  EXPECT_EQ(run, static_cast<int>(std::size(kPythonBlocks)));
}

// ---- The blocks that show what the programs write ----------------------------

// Standard output as the terminal leaves it: the banner left out, and each
// line that a carriage return let the next overwrite dropped.
std::string AsLeftOnTheTerminal(const std::string& out) {
  // Works on output that begins with the engine's banner, so it does not suit a run with --quiet,
  // which prints none.
  std::string kept;
  // The search begins at 1, so two line ends at the very start are not taken for the end of the
  // banner. Adding 2 steps over both line ends to the first character after the empty line.
  std::size_t at = out.find("\n\n", 1) + 2;  // the banner ends with an empty line
  while (at < out.size()) {
    // Cuts the text at whichever comes first, a carriage return or a newline. A piece that ends in
    // a carriage return is passed over: "Hecho: 10 %\rHecho: 20 %\r Listo\n" leaves only " Listo".
    const std::size_t end = out.find_first_of("\r\n", at);
    // A last line without an end is given a newline, because the block it is compared with ends in
    // one.
    if (end == std::string::npos) {
      kept += out.substr(at) + "\n";
      break;
    }
    if (out[end] == '\n') {
      // The engine pads some lines with blanks, as the check of " Lectura de sistema OK." with its
      // trailing blanks among the claims shows. The README shows such a line without them, so they
      // have to go before the comparison.
      std::string line = out.substr(at, end - at);
      while (!line.empty() && line.back() == ' ') line.pop_back();  // blanks show as nothing
      kept += line + "\n";
    }
    // Steps over the single character that ended the piece. For a carriage return, what follows is
    // the text that overwrites the dropped piece.
    at = end + 1;
  }
  return kept;
}

// Runs the very command the README names, then reduces its raw output to what stays on the screen.
// Progress lines differ from the final picture only through carriage returns, so a direct
// comparison with the block could not succeed.
TEST(Readme, TheConsoleItShowsIsWhatTheEngineWrites) {
  const std::string shown = BlockBeginningWith(" Selecionado fichero fuente: examples/two_body_orbit.src");
  ASSERT_FALSE(shown.empty());
  // Ties the block to its command. Without this, the README could name another command above the
  // block while the test went on running the old one.
  ASSERT_TRUE(InReadme("`build/release/engine/talmorex examples/two_body_orbit.src` leaves, after its banner:"));
  TempDir tree;
  CopyTree(tree);
  RunResult r = Shell(tree, "build/release/engine/talmorex examples/two_body_orbit.src");
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(AsLeftOnTheTerminal(r.Out), shown);
}

// The source is written here, and its numbers have to lead to the file the README shows. The
// comparison is byte for byte, so spacing in the header, number format and line ends are all
// covered.
TEST(Readme, TheMovementFileItShowsIsWhatTheEngineWrites) {
  const std::string shown = BlockBeginningWith("DefEntorno =\n{\n IncTemporal    = 0.5;");
  ASSERT_FALSE(shown.empty());
  // Two bodies that feel nothing: one moving up at 1, one at rest.
  TempDir tree;
  // No destination is given to the engine, so a.src leads to a.fms, the file read below. Changing
  // a position, a speed or the step here changes the frames and breaks the match with the block.
  WriteFileBytes(tree / "a.src",
                 "DefEntorno = { Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 2; NumCampos = 1; NumBodys = 2; }\n"
                 "DefSistema = { { {0, 0}, {0, 1}, {Null}, {1} }, { {1, 0}, {0, 0}, {Null}, {1} } }");
  ASSERT_EQ(RunProgram(TALMOREX_PATH, {"a.src"}, tree.Path()).ExitCode, 0);
  std::string expected;  // CR LF line ends, and none after the final brace
  // The block's last newline is cut off first, then each remaining newline turns into a carriage
  // return and a newline. Doing it without the cut would ask for a line end after the final brace,
  // which the movement file does not have.
  for (char c : shown.substr(0, shown.size() - 1)) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadFileBytes(tree / "a.fms"), expected);
}

// The example of the source language is what it says: the light body
// circles the heavy one at the distance it starts from, turn after turn.
TEST(Readme, TheExampleSourceIsAnOrbit) {
  // The source is taken from the README itself and run as it stands, so an edit of the example
  // that spoils the orbit fails here even if the text still reads well.
  const std::string shown = BlockBeginningWith("/* Two bodies in the plane");
  ASSERT_FALSE(shown.empty());
  ASSERT_TRUE(
      InReadme("to circle it at speed 1 (speed² = G · mass / distance, about 10 / 10), once every 63 time "
               "units; with a mass of 100 the light body would go straight on."));
  TempDir tree;
  WriteFileBytes(tree / "a.src", shown);
  RunResult r = RunProgram(TALMOREX_PATH, {"a.src"}, tree.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out;
  EXPECT_NE(r.Out.find(" Lectura de sistema OK."), std::string::npos) << r.Out;
  // Every frame is a line {{x0,y0},{x1,y1}}: the light body's distance
  // from the heavy one, and the angle it has swept around it.
  const std::string movement = ReadFileBytes(tree / "a.fms");
  // The starting values lose against the first frame: any real distance is below 1e30 and not
  // below 0. The angle adds up frame by frame, since a single atan2 cannot tell one turn from
  // three.
  double nearest = 1e30, farthest = 0, swept = 0, previous = 0;
  int frames = 0;
  // A frame is recognised by a line end followed directly by two opening braces, which the
  // header's lines do not have. The next search starts at + 2, on the braces of the current frame,
  // and so cannot find the same frame again.
  for (std::size_t at = movement.find("\r\n{{"); at != std::string::npos; at = movement.find("\r\n{{", at + 2)) {
    double x0, y0, x1, y1;
    // The + 2 skips the carriage return and the newline. All four numbers must be read; going on
    // with fewer would use variables that were not set.
    ASSERT_EQ(std::sscanf(movement.c_str() + at + 2, "{{%lf,%lf},{%lf,%lf}}", &x0, &y0, &x1, &y1), 4);
    const double distance = std::hypot(x1 - x0, y1 - y0), angle = std::atan2(y1 - y0, x1 - x0);
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
    // remainder brings the difference into the range from -pi to pi, which removes the jump of
    // atan2: from 3.1 to -3.1 the plain difference is -6.2, but the body moved on by about 0.083.
    // This holds as long as it covers less than half a turn between two frames. The first frame
    // has no predecessor and adds nothing.
    if (frames++ > 0) swept += std::remainder(angle - previous, 2 * M_PI);
    previous = angle;
  }
  // An exact count, so a change of the example's time or step shows even when the orbit stays
  // good. The limits below allow 1 % around the distance 10, and the turns must come to 200 /
  // 62.8, about 3.18, with a positive sign: an orbit the other way round would fail.
  EXPECT_EQ(frames, 4000);
  EXPECT_GT(nearest, 9.9);
  EXPECT_LT(farthest, 10.1);
  // 200 time units, one turn every 63 (62.8 for speed 1 at distance 10).
  EXPECT_NEAR(swept / (2 * M_PI), 200 / 62.8, 0.05);
}

// The frames of a movement file of two bodies: each as the two bodies'
// coordinates, x0 y0 x1 y1 (y 0 in one dimension).
std::vector<std::vector<double>> PairFrames(const std::string& movement, int dims) {
  // Shared by the examples of the units, which come in one and two dimensions; both are brought to
  // the same four places so the caller can use the same formulas for either.
  std::vector<std::vector<double>> frames;
  for (std::size_t at = movement.find("\r\n{{"); at != std::string::npos; at = movement.find("\r\n{{", at + 2)) {
    // Set to 0 afresh for each frame, because in one dimension the two y values are not read at
    // all and must not keep anything.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The second body's x goes into x1 in both forms, so it ends up at index 2 whatever dims is.
    // The formats exist for 1 and 2 dimensions; any other value would be read as 2 and fail the
    // count below.
    const int read = dims == 1 ? std::sscanf(movement.c_str() + at + 2, "{{%lf},{%lf}}", &x0, &x1)
                               : std::sscanf(movement.c_str() + at + 2, "{{%lf,%lf},{%lf,%lf}}", &x0, &y0, &x1, &y1);
    // An expectation, because an assertion in GoogleTest returns without a value and cannot stand
    // in a function that returns one. A line that cannot be read is reported and still added, so
    // the number of frames does not shift.
    EXPECT_EQ(read, 2 * dims);
    frames.push_back({x0, y0, x1, y1});
  }
  return frames;
}

// The worked examples of the units do what the README says of them: the
// distance between the two bodies, the turns one makes around the other,
// where it ends.
TEST(Readme, TheUnitsExamplesDoWhatTheySay) {
  // Each row pairs a source shown in the README with the sentence about its result, and the
  // numeric limits are that sentence in a form that can be checked. When the wording gets new
  // figures, both the quote and the limits have to follow.
  const struct {
    const char* FirstLine;
    std::string Claim;  // what the README says of it
    int Dims;
    // Frame 0 counts as well: the satellite's 5547 s in steps of 1 s give 5548 frames. For this
    // row the number also selects an extra check further down, so it must be changed in both
    // places.
    std::size_t Frames;
    // The bounds themselves are allowed. Some are a little wider than the sentence because the
    // README rounds: 0.0998 m is checked as 0.09975, and 0.1 m as 0.1000001.
    double Nearest, Farthest;  // of the distance
    // Signed, positive against the clock. The two bodies on a line keep their angle at 0 and so
    // have 0 turns. The charged balls are checked against 15.1, where the README speaks of 15 full
    // turns.
    double Turns;              // around the first body, to 0.05
  } cases[] = {
      {"/* A satellite 400 km above the Earth, in SI units. */",
       "Its distance from the Earth stays within 80 m of 6.771e6 m, and after 5547 s it is back within 2.5 km of "
       "where it started (a step is 7.67 km).",
       2, 5548, 6.771e6 - 80, 6.771e6 + 80, 1.0},
      {"/* Two charged balls, in SI units. */",
       "In the second it turns 15 times, their distance staying between 0.0998 m and 0.1 m.", 2, 100001, 0.09975,
       0.1000001, 15.1},
      {"/* A planet around a star, in scaled units: G = 1. */",
       "It turns 10 times, its distance staying 1 within 3e-5.", 2, 63000, 1 - 3e-5, 1 + 3e-5, 10.0},
      {"/* Two bodies that push each other apart, in scaled units: k = 1. */",
       "after 1000 time units they are 1997 apart", 1, 100001, 1, 1997.5, 0},
  };
  // An assertion that fails ends the test for the remaining rows too; the trace names the row in
  // every message printed inside this loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FirstLine);
    const std::string shown = BlockBeginningWith(c.FirstLine);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(InReadme(c.Claim)) << c.Claim;
    TempDir tree;
    WriteFileBytes(tree / "a.src", shown);
    const RunResult r = RunProgram(TALMOREX_PATH, {"a.src"}, tree.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    // Silence on standard error means the numbers of the example raised no warning, for instance
    // about a value too large or too small for single precision.
    EXPECT_EQ(r.Err, "");
    const auto frames = PairFrames(ReadFileBytes(tree / "a.fms"), c.Dims);
    // Has to be an assertion: further down frames.back() is used, which needs at least one frame.
    ASSERT_EQ(frames.size(), c.Frames);
    double nearest = 1e300, farthest = 0, swept = 0, previous = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const auto& p = frames[f];
      // p holds x0, y0, x1, y1, so the differences give the second body as seen from the first.
      // Measuring from the first body matters because it may move as well.
      const double distance = std::hypot(p[2] - p[0], p[3] - p[1]), angle = std::atan2(p[3] - p[1], p[2] - p[0]);
      nearest = std::min(nearest, distance);
      farthest = std::max(farthest, distance);
      // The same unwinding as for the orbit above: every step counts as the shorter way round, so
      // a full turn adds 2 pi instead of falling back to where it began.
      if (f > 0) swept += std::remainder(angle - previous, 2 * M_PI);
      previous = angle;
    }
    EXPECT_GE(nearest, c.Nearest);
    EXPECT_LE(farthest, c.Farthest);
    EXPECT_NEAR(swept / (2 * M_PI), c.Turns, 0.05);
    const auto& last = frames.back();
    // The example in one dimension ends with a distance, not with a place on an orbit: 1997, to
    // within half a unit, as the quoted sentence rounds it.
    if (c.Dims == 1) {
      EXPECT_NEAR(last[2] - last[0], 1997, 0.5);
    } else if (c.Frames == 5548) {
      // The satellite starts at (6.771e6, 0), so this is its distance from the start in the last
      // frame, limited to the 2.5 km of the sentence. It is measured in the coordinates of the
      // file, not relative to the Earth.
      EXPECT_LT(std::hypot(last[2] - 6.771e6, last[3]), 2500);
    }
  }
}

// The session typed in the README is the one the headless command runs
// (which ends with its input instead of a typed Quit).
TEST(Readme, TheWorkedSessionIsTheDemosSession) {
  // The block is found by its first command, so a session that begins with something else needs a
  // new prefix here.
  const std::string shown = BlockBeginningWith(">Escala 15");
  ASSERT_FALSE(shown.empty());
  std::string typed;
  // Commands() serves here as a splitter into lines, although these are the viewer's commands: it
  // drops empty lines, trailing blanks and anything after a blank and a hash.
  for (const std::string& line : Commands(shown)) {
    // Drops the prompt sign at position 0 and stops before the first pair of blanks, after which a
    // remark may stand. For ">Marca 4  remark" the pair is found at 8, so 7 characters from
    // position 1 are taken: "Marca 4". A single blank between a command and its number does not
    // end it.
    std::string command =
        line.substr(1, line.find("  ") == std::string::npos ? std::string::npos : line.find("  ") - 1);
    if (command != "Quit") typed += command + "\n";
  }
  // Each command was given one newline, so the file must hold these lines and nothing else, with
  // no comments, no empty lines and a newline at the end.
  EXPECT_EQ(typed, ReadFileBytes(std::string(SOURCE_DIR) + "/examples/cluster_3d.session"));
}

// The table of the tree names, for each folder, the files of its concepts:
// each name is a file there, or a file with ".cpp" or ".h" after it.
TEST(Readme, TheTreeTableNamesFilesThatExist) {
  // These stand in backticks in the table as well but are names of built programs, so no file of
  // that name is looked for in the folder.
  const std::string programs[] = {"talmorex", "talmorex-mpi", "rundavex"};
  int named = 0;
  // Every folder of the programs has its row, and so has scripts/.
  std::vector<std::string> folders = {"scripts/"};
  for (const char* top : {"engine", "viewer", "common"}) {
    folders.push_back(std::string(top) + "/");
    // Only folders are collected here. The path relative to the source tree has no slash at its
    // end, so one is added to match how the table writes its folders.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / top))
      if (entry.is_directory()) folders.push_back(fs::relative(entry.path(), SOURCE_DIR).string() + "/");
  }
  for (const std::string& folder : folders) {
    // The newline in front makes sure the name opens a row and is not merely mentioned in the text
    // of another one.
    const std::string start = "\n| `" + folder + "` | ";
    const std::size_t row = kReadme.find(start);
    ASSERT_NE(row, std::string::npos) << "the README's tree table has no row for " << folder;
    // row is the position of the newline before the table row, so the end of the row is searched
    // from row + 1. What is left is the part of the row after the folder's cell.
    const std::string text = kReadme.substr(row + start.size(), kReadme.find('\n', row + 1) - row - start.size());
    for (std::size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
      const std::size_t close = text.find('`', open + 1);
      const std::string name = text.substr(open + 1, close - open - 1);
      // Set before the names to be skipped are sorted out, so the loop goes on from the closing
      // backtick in either case. Otherwise that backtick would be read as an opening one and the
      // text between two names would be taken for a name.
      open = close;
      // Options, name endings (`_avx2`) and the programs are no files.
      if (name[0] == '-' || name[0] == '_' ||
          std::find(std::begin(programs), std::end(programs), name) != std::end(programs))
        continue;
      // Names in a row are relative to the folder of that row, so the folder, which already ends
      // in a slash, is put in front.
      const std::string base = std::string(SOURCE_DIR) + "/" + folder + name;
      EXPECT_TRUE(FileExists(base) || FileExists(base + ".cpp") || FileExists(base + ".h")) << folder << name;
      ++named;
    }
  }
  // Guards against a check that passes because it looked at nothing, for instance after a change
  // in how the table marks its names.
  EXPECT_GT(named, 40);
}

// "Suite.Name", as the architecture notes cite a test.
bool IsTestName(const std::string& text) {
  const std::size_t dot = text.find('.');
  // A dot must exist with something after it. That also guarantees that text[0] and text[dot + 1],
  // read next, are there.
  if (dot == std::string::npos || dot + 1 >= text.size()) return false;
  // The capital after the dot is what keeps file names out: "Readme.ItsClaimsHold" passes,
  // "README.md" does not. The casts are needed because isupper is not defined for negative values,
  // which a plain char can take for a byte of UTF-8.
  if (!std::isupper(static_cast<unsigned char>(text[0])) || !std::isupper(static_cast<unsigned char>(text[dot + 1])))
    return false;
  // Only the first dot is exempt, so a second dot, a slash, a blank or an underscore makes the
  // text something other than a test name.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != dot && !std::isalnum(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// docs/architecture.md gives every file of the engine, the viewer and the
// common helpers, down to their innermost folders, a line: a path it names
// is there (a name without ".h" or ".cpp" stands for both), every file of
// those folders is named, and every test it cites holds a rule under that
// name.  A file added, renamed or removed without its line fails here.
TEST(Architecture, TheNotesNameEveryFileOfTheTreeAndOnlyWhatExists) {
  const std::string notes = ReadFileBytes(std::string(SOURCE_DIR) + "/docs/architecture.md");
  ASSERT_FALSE(notes.empty());
  // A text in backticks counts as a path only when it begins with one of these. Everything else,
  // such as an option or a type name, is passed over without a check, so a new top folder has to
  // be added here for its paths to be looked at.
  const std::string folders[] = {"engine/", "viewer/",  "common/", "tests/", "fuzz/",
                                 "bench/",  "scripts/", "docs/",   "man/",   "examples/"};
  std::set<std::string> named;
  std::vector<std::string> tests;
  for (std::size_t open = notes.find('`'); open != std::string::npos; open = notes.find('`', open + 1)) {
    // Backticks are taken in pairs from the top of the notes. One that is not closed would turn
    // the pairs around for the rest of the text, so the test stops there.
    const std::size_t close = notes.find('`', open + 1);
    ASSERT_NE(close, std::string::npos) << "an unclosed ` in docs/architecture.md";
    const std::string name = notes.substr(open + 1, close - open - 1);
    open = close;
    // A test name begins with a capital and none of the folders does, so a text collected here is
    // not also treated as a path.
    if (IsTestName(name)) tests.push_back(name);
    bool inTree = false;
    for (const std::string& folder : folders) inTree = inTree || name.rfind(folder, 0) == 0;
    if (!inTree) continue;
    const std::string base = std::string(SOURCE_DIR) + "/" + name;
    EXPECT_TRUE(FileExists(base) || FileExists(base + ".cpp") || FileExists(base + ".h"))
        << "docs/architecture.md names " << name << ", which is not in the tree";
    // Kept exactly as written, with or without its ending; the loop over the files below tries
    // both forms.
    named.insert(name);
  }
  // The opposite direction to the one above: from the files on disk to the notes. It covers three
  // of the folders, while paths named in the notes are checked for all ten.
  int files = 0;
  for (const char* folder : {"engine", "viewer", "common"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / folder)) {
      if (!entry.is_regular_file()) continue;
      // Relative to the source tree and with the folder in front, the form in which the notes name
      // a file.
      const std::string file = fs::relative(entry.path(), SOURCE_DIR).string();
      // The name without .cpp or .h. A line that names the stem accounts for both the header and
      // the source file; a file with another ending has to be named in full, because its stem
      // stays the same as its name.
      std::string stem = file;
      for (const char* ending : {".cpp", ".h"})
        if (stem.size() > std::strlen(ending) && stem.ends_with(ending)) stem.resize(stem.size() - std::strlen(ending));
      EXPECT_TRUE(named.count(file) || named.count(stem)) << file << " has no line in docs/architecture.md";
      ++files;
    }
  }
  // The same kind of guard as in the test of the tree table: a loop that met hardly any files must
  // not count as success.
  EXPECT_GT(files, 80);
  // All test sources in one string, this file among them, so each cited name needs just one
  // search.
  std::string testSources;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / "tests"))
    if (entry.is_regular_file() && entry.path().extension() == ".cpp")
      testSources += ReadFileBytes(entry.path().string());
  for (const std::string& test : tests) {
    const std::size_t dot = test.find('.');
    // Turns "Readme.ItsClaimsHold" into "Readme, ItsClaimsHold)", the way the name stands in the
    // TEST macro. The closing parenthesis stops a name from matching a longer one that begins the
    // same way, and the test must be written with one blank after the comma on a single line.
    EXPECT_NE(testSources.find(test.substr(0, dot) + ", " + test.substr(dot + 1) + ")"), std::string::npos)
        << "docs/architecture.md cites " << test << ", which is no test";
  }
  EXPECT_GT(tests.size(), 20u);
}

// ---- The claims ---------------------------------------------------------------

struct Pixel {
  // Column and row in shot.png, counted from 0.
  int X, Y;
};

// One row is one command line in a fresh tree, with all that is expected of it. Fields are filled
// by position, and those with a default may be left off only from the end.
struct Claim {
  // The first one also labels the failures of the row, so there must be at least one. Several
  // quotes in a row mean that the one command shows all of them.
  std::vector<std::string> Quotes;                         // what the README says, as it says it
  // Name and content. They are written after the tree is copied, and a name may contain folders,
  // which are made as needed.
  std::vector<std::pair<std::string, std::string>> Files;  // written into the tree first
  std::string Command;                                     // at the top of the tree
  std::string Input;                                       // standard input
  // The exit code of the shell. When a command line has several steps, the code of an earlier one
  // can be checked only by printing it with echo $? and listing it in Out.
  int Exit;
  std::vector<std::string> Out = {};  // on standard output, in this order
  // Must not appear anywhere on standard output. A single character can thus ask for silence: "\n"
  // means not even one line, and "." means that find, whose paths begin with "./", listed nothing.
  std::vector<std::string> NotOut = {};
  // A part of the text is enough. Left empty, it asks for a silent standard error when Exit is 0,
  // and checks nothing when Exit is another number.
  std::string Err = "";                    // on standard error
  std::vector<std::string> Made = {};      // files there afterwards
  // Pixels that must show something and pixels that must be black. As soon as one of the lists has
  // an entry, the command has to leave a picture named shot.png at the top of the tree.
  std::vector<Pixel> Lit = {}, Dark = {};  // of shot.png
};

// The blank at the end lets arguments be appended directly. The path is relative, so it works only
// from the top of a tree made by CopyTree.
const std::string kEngine = "build/release/engine/talmorex ";
const std::string kViewer = "build/release/viewer/rundavex ";

// A source of the given environment and bodies.
std::string Source(const std::string& environment, const std::string& system) {
  return "DefEntorno = { " + environment + " }\nDefSistema = { " + system + " }";
}
// Two bodies, two dimensions and one field each, so a body that goes with it needs two numbers for
// its position, two for its speed, one law and one parameter. The claims about errors take this
// environment and spoil one of these things.
const std::string kPairEnvironment = "Tiempo = 1; IncTemporal = 0.5; SpaceDimension = 2; NumCampos = 1; NumBodys = 2;";
const std::string kBody0 = "{ {0, 0}, {0, 0}, {Grav}, {100} }";
const std::string kBody1 = "{ {10, 0}, {0, 1}, {Grav}, {1} }";
// A source without errors for claims that are about the command line, where the motion itself does
// not matter.
const std::string kTiny = Source(kPairEnvironment, kBody0 + ", " + kBody1);

// One body that feels nothing, with a list of zeros of each given length
// as the parameters of its fields after the first.
std::string WithLists(const std::vector<int>& lengths) {
  // The first field gets a plain number on purpose: a list there would serve as the mass and bring
  // a warning, and the claims whose run succeeds require an empty standard error.
  std::string kinds = "Null", params = "1";
  // The first zero is written with the opening brace and the loop adds length - 1 more, so a
  // length has to be at least 1. For {2} the parameters become "1, {0,0}", the laws "Null, Null",
  // and NumCampos is 2.
  for (int length : lengths) {
    kinds += ", Null";
    params += ", {0";
    for (int i = 1; i < length; ++i) params += ",0";
    params += "}";
  }
  return Source("Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = " + std::to_string(lengths.size() + 1) +
                    "; NumBodys = 1;",
                "{ {0}, {0}, {" + kinds + "}, {" + params + "} }");
}
// Each list needs one entry more than it has numbers. 32765 numbers take 32766 entries and just
// fit, 32766 do not; two lists of 32000 and 764 take 32766 together, and one number more makes
// 32767 and brings this line.
const std::string kListsDoNotFit = " ERROR - Las listas no caben en la reserva de 32766 entradas\n";

// One body resting at (10, 0) in the plane, and one moving along the x axis
// from -4 to 4, one unit a frame.
const std::string kAlongTheAxis =
    Source("Tiempo = 8; IncTemporal = 1; SpaceDimension = 2; NumCampos = 1; NumBodys = 2;",
           "{ {10, 0}, {0, 0}, {Null}, {1} }, { {-4, 0}, {1, 0}, {Null}, {1} }");
// Pixel of the point (x, 0) on the VGA screen at the starting Escala 10 and
// centre (300, 250) of the drawing area, which begins at (3, 3).
Pixel OnTheXAxis(int x, int escala = 10) { return {303 + escala * x, 253}; }

// A claim that uses this has to supply both axis.src and session among its Files. The engine names
// its output axis.fms after the source, its own messages are thrown away, and the picture gets the
// name that the pixel checks read.
const std::string kPlay =
    kEngine + "axis.src >/dev/null && " + kViewer + "axis.fms /v --headless --script=session --png=shot.png";

// For the starting scale only: -3 gives the pixel (273, 253) and 3 gives (333, 253). A claim that
// changes Escala has to pass its scale to OnTheXAxis itself.
std::vector<Pixel> XAxisPixels(std::vector<int> xs) {
  std::vector<Pixel> pixels;
  for (int x : xs) pixels.push_back(OnTheXAxis(x));
  return pixels;
}

// Limits are tested from both sides, so a quote may appear in two rows. Many numbers follow from
// single precision. Around 1.496e11 neighbouring values lie 16384 apart: adding 5000 is less than
// half of that and rounds back to the same place, while adding 10000 rounds up to the next value,
// so ten steps give 163840. Likewise 8.99e9 / (1e-15)² = 8.99e39 exceeds the largest float, about
// 3.4e38, but 8.99e27 fits.
const std::vector<Claim> kClaims = {
    // Quick start and the examples.
    // Nothing but build/ changes: find names every path newer than a mark
    // made just before, build/ left out.
    {{"`make demo` simulates `examples/cluster_3d.src` into `build/release/demo/cluster_3d.fms`",
      "the animation `build/release/demo/cluster_3d.gif` (the one above)",
      "headless into the picture `build/release/demo/cluster_3d.png` and the animation "
      "`build/release/demo/cluster_3d.gif`",
      "It writes nothing outside `build/`: the tree's own files stay as they were.",
      "`make demo` runs it, with the session `examples/cluster_3d.session`"},
     {},
     "touch build/mark && " + kDemo +
         " >/dev/null && cmp build/release/demo/cluster_3d.gif docs/viewer-cluster.gif && echo same && "
         "find . -path ./build -prune -o -newer build/mark -print",
     "",
     0,
     {"same\n"},
     {"."},
     "",
     {"build/release/demo/cluster_3d.fms", "build/release/demo/cluster_3d.png", "build/release/demo/cluster_3d.gif"}},
    // The engine's command line.
    {{"`orbits/two.body.src` gives `orbits/two.fms`"},
     {{"orbits/two.body.src", kTiny}},
     kEngine + "orbits/two.body.src",
     "",
     0,
     {" Adoptado fichero destino: orbits/two.fms\n"},
     {},
     "",
     {"orbits/two.fms"}},
    {{"a name without a `.` gets `.fms` appended"},
     {{"plain", kTiny}},
     kEngine + "plain",
     "",
     0,
     {},
     {},
     "",
     {"plain.fms"}},
    {{"`/h` or `-h` (also `/help`, `/H`)"}, {}, kEngine + "/H", "", 1, {" Modo de empleo: \n"}},
    {{"Any other option letter is reported (\" Parametro -x desconocido. Sera saltado.\") and skipped"},
     {{"a.src", kTiny}},
     kEngine + "/x a.src",
     "",
     0,
     {" Parametro -x desconocido. Sera saltado.\n", "Proceso terminado"}},
    {{"`talmorex: unknown option --thread=2`", "ends the run at once, before any file is opened, with exit code 1"},
     {{"a.src", kTiny}},
     kEngine + "a.src --thread=2",
     "",
     1,
     {" Selecionado fichero fuente: a.src\n"},
     {"Adoptado", "Lectura"},
     "talmorex: unknown option --thread=2\n"},
    {{"`talmorex: option needs a whole number from 1 to 2147483647: --every=0`"},
     {{"a.src", kTiny}},
     kEngine + "a.src --every=0",
     "",
     1,
     {},
     {"Lectura"},
     "talmorex: option needs a whole number from 1 to 2147483647: --every=0\n"},
    // A long option's value as the next argument.
    {{"A long option's value may also be the next argument, as GNU programs take it: `--every 10`, `--energy "
      "out.energy`."},
     {},
     kEngine + "examples/two_body_orbit.src a.fms --every 10 --energy out.energy >/dev/null && head -c 80 a.fms",
     "",
     0,
     {" IncTemporal    = 0.4;\r\n Ciclos         = 101;"},
     {},
     " ENERGIA - Deriva maxima",
     {"out.energy"}},
    {{"`talmorex: option needs a whole number from 1 to 2147483647: --every 2147483648`"},
     {{"a.src", kTiny}},
     kEngine + "a.src --every 2147483648",
     "",
     1,
     {},
     {"Lectura"},
     "talmorex: option needs a whole number from 1 to 2147483647: --every 2147483648\n"},
    {{"so `--every` at the end of the line and `--energy --every=2` both lack their value"},
     {{"a.src", kTiny}},
     kEngine + "a.src --energy --every=2; echo $?; " + kEngine + "a.src --every",
     "",
     1,
     {"1\n"},
     {"Lectura"},
     "talmorex: option needs a file name: --energy\ntalmorex: option needs a whole number from 1 to 2147483647: "
     "--every\n"},
    // --quiet and --check.
    {{"a run that succeeds writes nothing at all on standard output or standard error (no banner, no progress line, no "
      "warning, no line on the energy), and the same files as without it."},
     {},
     kEngine + "examples/two_body_orbit.src a.fms --energy=a.energy >/dev/null 2>&1 && " + kEngine +
         "examples/two_body_orbit.src b.fms --energy=b.energy --quiet && cmp a.fms b.fms && cmp a.energy b.energy",
     "",
     0,
     {},
     {"\n"},
     "",
     {"b.fms", "b.energy"}},
    {{"so its error lines are never lost: `talmorex a.src --quiet || echo failed`."},
     {{"a.src", Source("Tiempo = 1; IncTemporal = 0; SpaceDimension = 1; NumCampos = 0; NumBodys = 0;", "")}},
     kEngine + "a.src --quiet || echo failed",
     "",
     0,
     {" Selecionado fichero fuente: a.src\n", " ERROR - IncTemporal = 0 fuera de rango (distinto de 0 y finito)\n",
      " Lectura de entorno con errores\n", "failed\n"}},
    {{"with the same messages and the same exit code for those steps (0 for a good source, 3 for errors in "
      "`DefEntorno`, 5 for errors in `DefSistema`), and then stops: it computes no cycle and writes no file",
      "so a destination a run could not create does not fail a check"},
     {{"bad.src", Source(kPairEnvironment, kBody0)}},
     kEngine + "--check examples/two_body_orbit.src nowhere/a.fms; echo $?; " + kEngine +
         "--check bad.src; echo $?; echo made $(find . -newer bad.src | wc -l)",
     "",
     0,
     {" Lectura de sistema OK.                  \n0\n", " ERROR: bad.src(2)  - Se esperaba ','\n5\n", "made 0\n"},
     {"Generando", "Proceso"}},
    {{"the source may be a pipe (`talmorex --check /dev/stdin < a.src`)"},
     {{"a.src", kTiny}},
     kEngine + "--check /dev/stdin < a.src",
     "",
     0,
     {" Selecionado fichero fuente: /dev/stdin\n", " Lectura de sistema OK."}},
    {{"| `--quiet` | nothing on the terminal when the run succeeds (the window, the pictures and the files are the "
      "same)"},
     {{"a.src", kTiny}},
     kEngine + "a.src --quiet && echo MovSis | " + kViewer + "a.fms --headless --quiet --png shot.png",
     "",
     0,
     {},
     {"\n"},
     "",
     {"shot.png"}},
    {{"| `--version` | the name and version (`talmorex 1.2`); exit code 0, or 1 as for `--help` |"},
     {},
     kEngine + "--version",
     "",
     0,
     {"talmorex 1.2\n"},
     {"TALMOREX"}},
    {{"| `--help` | the whole command line, the options, the exit codes and an example, on standard output; exit "
      "code 0 (1 when"},
     {},
     kEngine + "--help",
     "",
     0,
     {"Usage: talmorex SOURCE", "Options:", "Exit codes:", "Example:"}},
    {{"(1 when standard output cannot take it, with the reason on standard error: `talmorex: standard output: No "
      "space left on device`)",
      "or the answer to `--help` or `--version` could not be written"},
     {},
     kEngine + "--help >/dev/full; echo $?; " + kEngine + "--version >/dev/full",
     "",
     1,
     {"1\n"},
     {},
     "talmorex: standard output: No space left on device\ntalmorex: standard output: No space left on device\n"},
    {{"`rundavex: standard output: No space left on device`"},
     {},
     kViewer + "--help >/dev/full",
     "",
     1,
     {},
     {},
     "rundavex: standard output: No space left on device\n"},
    // --every.
    {{"`--every=1` writes exactly the file of a run without it"},
     {},
     kEngine + "examples/two_body_orbit.src a.fms >/dev/null && " + kEngine +
         "examples/two_body_orbit.src b.fms --every=1 >/dev/null && cmp a.fms b.fms && echo same",
     "",
     0,
     {"same\n"}},
    {{"its `Ciclos` is the number of frames written and its `IncTemporal` the time between two of them, K × "
      "`IncTemporal`, so `rundavex` plays it as any movement file"},
     {},
     kEngine + "examples/two_body_orbit.src o.fms --every=7 >/dev/null && head -c 80 o.fms && " + kViewer +
         "o.fms /t --headless",
     "MovSis\n",
     0,
     // 1000 cycles of 0.04: frames 0, 7, ... 994.
     {" IncTemporal    = 0.28;\r\n Ciclos         = 143;", " TEC: Leyendo 143 ciclos\n",
      " Lectura de movimientos OK."}},
    // Frames and steps.
    {{"`Tiempo = 1; IncTemporal = 0.1;` gives 9 steps and 10 frames"},
     {{"a.src", Source("Tiempo = 1; IncTemporal = 0.1; SpaceDimension = 1; NumCampos = 0; NumBodys = 1;",
                       "{ {0}, {0}, {}, {} }")}},
     kEngine + "a.src /t && echo && echo frames=$(grep -c '^{{' a.fms)",
     "",
     0,
     {" TEC: Numero de ciclos: 10\n", "Hecho: 88 % \r", "frames=10\n"},
     {"Hecho: 100"}},
    {{"`IncTemporal = 0.01` (a little less than a hundredth) gives 100 steps and 101 frames"},
     {{"a.src", Source("Tiempo = 1; IncTemporal = 0.01; SpaceDimension = 1; NumCampos = 0; NumBodys = 1;",
                       "{ {0}, {0}, {}, {} }")}},
     kEngine + "a.src /t && echo && echo frames=$(grep -c '^{{' a.fms)",
     "",
     0,
     {" TEC: Numero de ciclos: 101\n", "Hecho: 99 % \r", "frames=101\n"}},
    // Errors in the source: those that stop a block at once ...
    {{"a missing body (\" Se esperaba ','\")",
      "| DefSistema misses a body, has a comma after its last body or no final brace, or a body holds a word that is "
      "not a keyword |"},
     {{"a.src", Source(kPairEnvironment, kBody0)}},
     kEngine + "a.src",
     "",
     5,
     {" ERROR: a.src(2)  - Se esperaba ','\n"},
     {"con errores", "QUIT"}},
    {{"a comma after the last body and a missing final brace (\" Se esperaba '}'\") stop at once"},
     {{"a.src", Source(kPairEnvironment, kBody0 + ", " + kBody1 + ",")}},
     kEngine + "a.src",
     "",
     5,
     {" ERROR: a.src(2)  - Se esperaba '}'\n"},
     {"con errores", "QUIT"}},
    {{"a missing final brace (\" Se esperaba '}'\")"},
     {{"a.src", "DefEntorno = { " + kPairEnvironment + " }\nDefSistema = { " + kBody0 + ", " + kBody1}},
     kEngine + "a.src",
     "",
     5,
     {" ERROR: a.src(2)  - Se esperaba '}'\n"},
     {"con errores", "QUIT"}},
    {{"a word that is not a keyword inside a body, such as a misspelt law name"},
     {{"a.src", Source(kPairEnvironment, "{ {0, 0}, {0, 0}, {Gravedad}, {100} }, " + kBody1)}},
     kEngine + "a.src",
     "",
     5,
     {" ERROR a.src(2)  - Token 'Gravedad' desconocido\n", " Se esperaba ','\n"},
     {"con errores", "QUIT"}},
    {{"the opening of either block missing (its keyword, `=` or `{`)"},
     {{"a.src", "DefEntorno = { " + kPairEnvironment + " }\nDefSistema { " + kBody0 + ", " + kBody1 + " }"}},
     kEngine + "a.src",
     "",
     5,
     {" Lectura de entorno OK.\n", " ERROR: a.src(2)  - Se esperaba '='\n"},
     {"QUIT"}},
    {{"a misspelt `DefSistema` is read as the token after `DefEntorno`'s brace, so it is counted there"},
     {{"a.src", "DefEntorno = { " + kPairEnvironment + " }\nDefSistem = { " + kBody0 + ", " + kBody1 + " }"}},
     kEngine + "a.src",
     "",
     3,
     {"Token 'DefSistem' desconocido", " Lectura de entorno con errores\n", " QUIT. Se cometieron 1 errores\n"}},
    // ... and those counted to the end of the block.
    {{"A token that is only missing (a vector with one number too few)"},
     {{"a.src", Source(kPairEnvironment, "{ {0}, {0, 0}, {Grav}, {100} }, " + kBody1)}},
     kEngine + "a.src",
     "",
     5,
     {" Se esperaba ','\n", " Se esperaba '\xF8'\n", " Lectura de sistema con errores          \n",
      " QUIT. Se cometieron 2 errores\n"}},
    {{"a law code that is none of the six"},
     {{"a.src", Source(kPairEnvironment, "{ {0, 0}, {0, 0}, {7}, {100} }, " + kBody1)}},
     kEngine + "a.src",
     "",
     5,
     {" Lectura de sistema con errores", " QUIT. Se cometieron 1 errores\n"}},
    {{"a word after the final brace are counted"},
     {{"a.src", kTiny + " fin"}},
     kEngine + "a.src",
     "",
     5,
     {"Token 'fin' desconocido", " Lectura de sistema con errores", " QUIT. Se cometieron 1 errores\n"}},
    // The list pool at its bounds: each list takes an entry for its end.
    {{"one list holds up to 32765 numbers"},
     {{"a.src", WithLists({32765})}},
     kEngine + "a.src",
     "",
     0,
     {" Lectura de sistema OK.", " Proceso terminado."},
     {"ERROR"}},
    {{"(32766 are refused, with exit code 5)",
      "| DefSistema has errors, or the lists do not fit the list pool | the error lines (\" ERROR - Las listas no "
      "caben "
      "en la reserva de 32766 entradas\" …)"},
     {{"a.src", WithLists({32766})}},
     kEngine + "a.src",
     "",
     5,
     {kListsDoNotFit, " Lectura de sistema con errores", " QUIT. Se cometieron 1 errores\n"}},
    {{"two lists 32764 between them"},
     {{"a.src", WithLists({32000, 764})}},
     kEngine + "a.src",
     "",
     0,
     {" Lectura de sistema OK.", " Proceso terminado."},
     {"ERROR"}},
    {{"two lists 32764 between them"},
     {{"a.src", WithLists({32000, 765})}},
     kEngine + "a.src",
     "",
     5,
     {kListsDoNotFit, " Lectura de sistema con errores"}},
    // Warnings, and the value that stopped the motion being finite.
    {{"The mass of 1e39 on line 3 of `big.src` gives ` AVISO: big.src(3)  - 1e39 no cabe en un real de precision "
      "simple: se lee como inf`; the run then stops at cycle 1 (exit code 6), and standard error names the first "
      "value that stopped being finite: ` ERROR - Valor no finito en el ciclo 1: cuerpo 1, posicion x = -inf`",
      "| 6 | the motion stopped being finite (\" ERROR - Valores no finitos en el ciclo N\"; standard error names the "
      "first body and component that did) |"},
     {{"big.src", "DefEntorno = { " + kPairEnvironment + " }\nDefSistema = {\n { {0, 0}, {0, 0}, {Grav}, {1e39} },\n " +
                      kBody1 + " }"}},
     kEngine + "big.src",
     "",
     6,
     {" Lectura de sistema OK.", " ERROR - Valores no finitos en el ciclo 1\n"},
     {},
     " AVISO: big.src(3)  - 1e39 no cabe en un real de precision simple: se lee como inf\n"
     " ERROR - Valor no finito en el ciclo 1: cuerpo 1, posicion x = -inf\n"},
    {{"a key of `DefEntorno` not given, which counts as 0, at the line where the block ends: ` AVISO: a.src(7)  - "
      "DefEntorno no da NumCampos: vale 0`."},
     {{"a.src",
       "DefEntorno = {\n  Tiempo = 1;\n  IncTemporal = 1;\n  SpaceDimension = 1;\n  NumBodys = 1;\n"
       "  SinInteraccion = Si;\n}\nDefSistema = { { {0}, {0}, 0, {}, {} } }"}},
     kEngine + "a.src",
     "",
     0,
     {" Proceso terminado."},
     {},
     " AVISO: a.src(7)  - DefEntorno no da NumCampos: vale 0\n"},
    // With no warning to give, standard error stays empty.
    {{"`SinInteraccion` is left out: its 0 is `No`, what a source without exclusion lists means."},
     {{"a.src",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 0; }\n"
       "DefSistema = { }"}},
     kEngine + "a.src",
     "",
     0,
     {" Proceso terminado."}},
    {{"so that place becomes the mass: ` AVISO: a.src(3)  - Una lista en el campo 0 del cuerpo 0: su masa es su "
      "indice en la reserva, 1`."},
     {{"a.src",
       "DefEntorno = { Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 2; }\n"
       "DefSistema = {\n { {0}, {0}, {Elast}, {{1, 5, 1}} },\n { {1}, {0}, {Null}, {1} } }"}},
     kEngine + "a.src",
     "",
     0,
     {" Proceso terminado."},
     {},
     " AVISO: a.src(3)  - Una lista en el campo 0 del cuerpo 0: su masa es su indice en la reserva, 1\n"},
    // Units: what single precision holds.
    {{"a galaxy's mass in kilograms, 2e42: ` AVISO: a.src(9)  - 2e42 no cabe en un real de precision simple: se lee "
      "como inf`), and the run stops where it first acts (exit code 6)"},
     {{"a.src",
       "DefEntorno = {\n Tiempo = 1;\n IncTemporal = 1;\n SpaceDimension = 1;\n NumCampos = 1;\n NumBodys = 2;\n}\n"
       "DefSistema = {\n { {0}, {0}, {Grav}, {2e42} },\n { {1e20}, {0}, {Grav}, {1} } }"}},
     kEngine + "a.src",
     "",
     6,
     {" ERROR - Valores no finitos en el ciclo 1\n"},
     {},
     " AVISO: a.src(9)  - 2e42 no cabe en un real de precision simple: se lee como inf\n"},
    {{"two bodies of 1 kg and 1 C, 1e-15 m apart, push each other with 8.99e39 m/s², and the run stops at cycle 1; "
      "1e-9 m apart, with 8.99e27 m/s², they fly apart"},
     {{"near.src", Source("Tiempo = 2; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2;",
                          "{ {0}, {0}, {Null, Coulomb}, {1, 1} }, { {1e-15}, {0}, {Null, Coulomb}, {1, 1} }")},
      {"far.src", Source("Tiempo = 2; IncTemporal = 1; SpaceDimension = 1; NumCampos = 2; NumBodys = 2;",
                         "{ {0}, {0}, {Null, Coulomb}, {1, 1} }, { {1e-9}, {0}, {Null, Coulomb}, {1, 1} }")}},
     kEngine + "near.src; echo $?; " + kEngine + "far.src && tail -c 60 far.fms",
     "",
     0,
     {" ERROR - Valores no finitos en el ciclo 1\n6\n", "{{-8.99e+027},{8.99e+027}}"},
     {},
     " ERROR - Valor no finito en el ciclo 1: cuerpo 0, posicion x = -inf\n"},
    {{"a number of the source that is not 0 but below 1.4e-45 is read as 0, with a warning"},
     {{"a.src", Source("Tiempo = 1; IncTemporal = 1; SpaceDimension = 1; NumCampos = 1; NumBodys = 1;",
                       "{ {0}, {1e-46}, {Null}, {1} }")}},
     kEngine + "a.src",
     "",
     0,
     {" Proceso terminado."},
     {},
     " AVISO: a.src(2)  - 1e-46 no cabe en un real de precision simple: se lee como 0\n"},
    {{"so a body there at 5000 m/s, in steps of 1 s, does not move at all, and at 10000 m/s it moves 16384 m a step"},
     {{"slow.src", Source("Tiempo = 10; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 1;",
                          "{ {1.496e11}, {5000}, {}, {} }")},
      {"fast.src", Source("Tiempo = 10; IncTemporal = 1; SpaceDimension = 1; NumCampos = 0; NumBodys = 1;",
                          "{ {1.496e11}, {10000}, {}, {} }")}},
     kEngine + "slow.src --netcdf slow.nc >/dev/null && " + kEngine +
         "fast.src --netcdf fast.nc >/dev/null && /usr/bin/python3 -c \"import netCDF4\n"
         "for n in ('slow.nc', 'fast.nc'):\n x = netCDF4.Dataset(n)['coordinates'][:, 0, 0]\n"
         " print(float(x[1] - x[0]), float(x[-1] - x[0]))\"",
     "",
     0,
     {"0.0 0.0\n16384.0 163840.0\n"}},
    // The bytes of " Se esperaba".
    {{"| 0xFF | `DefEntorno` |", "one \" ERROR: NAME(1)  - Se esperaba '�'\" (the byte 0xFF: DefEntorno expected)"},
     {{"a.src", "\x01\x02garbage\xFE"}},
     kEngine + "a.src",
     "",
     3,
     {" ERROR: a.src(1)  - Se esperaba '\xFF'\n"}},
    {{"| 0xFE | `DefSistema` |"},
     {{"a.src", "DefEntorno = { " + kPairEnvironment + " }\n= { }"}},
     kEngine + "a.src",
     "",
     5,
     {" ERROR: a.src(2)  - Se esperaba '\xFE'\n"}},
    {{"| 0xF8 | a number or a named constant (as in `Tiempo = ;`) |"},
     {{"a.src", Source("Tiempo = ; IncTemporal = 1; SpaceDimension = 1;", "")}},
     kEngine + "a.src",
     "",
     3,
     {" ERROR: a.src(1)  - Se esperaba '\xF8'\n", " QUIT. Se cometieron 1 errores\n"}},
    // The viewer's command line.
    {{"| `--version` | the name and version (`rundavex 1.1`); exit code 0, or 1 as for `--help` |"},
     {},
     kViewer + "--version",
     "",
     0,
     {"rundavex 1.1\n"},
     {"RUNDAVEX"}},
    {{"| an unknown name, `--thread=2` | `rundavex: unknown option --thread=2` |",
      "ends the run at once, before the movement file is opened, with exit code 1"},
     {},
     kViewer + "missing.fms --thread=2",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: unknown option --thread=2\n"},
    {{"`rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=0`"},
     {},
     kViewer + "missing.fms --scale=0",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=0\n"},
    {{"`--scale=x`"},
     {},
     kViewer + "missing.fms --scale=x",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=x\n"},
    {{"`rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=52`"},
     {},
     kViewer + "missing.fms --scale=52",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=52\n"},
    {{"A long option's value may also be the next argument (`--script examples/cluster_3d.session`, `--scale 2`)"},
     {},
     kEngine + "examples/cluster_3d.src c.fms >/dev/null && " + kViewer +
         "c.fms /v --headless --script examples/cluster_3d.session --png p.png < /dev/null >/dev/null && "
         "cmp p.png docs/viewer-cluster.png && echo same",
     "",
     0,
     {"same\n"}},
    {{"`--scale=2147483648`"},
     {},
     kViewer + "missing.fms --scale 2147483648",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale "
     "2147483648\n"},
    {{"`rundavex: option needs a file name: --png=`"},
     {},
     kViewer + "missing.fms --png=",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option needs a file name: --png=\n"},
    {{"`rundavex: option takes no value: --headless=yes`"},
     {},
     kViewer + "missing.fms --headless=yes",
     "",
     1,
     {},
     {"ERROR"},
     "rundavex: option takes no value: --headless=yes\n"},
    {{"Without a graphical display the viewer stops with exit code 6 and suggests `--headless` on standard error."},
     {{"a.src", kTiny}},
     kEngine + "a.src >/dev/null && " + kViewer + "a.fms",
     "",
     6,
     {},
     {},
     "--headless"},
    {{"`rundavex: NAME: the output is the movement file`", "(`--xyz=run.fms` for `run.fms`"},
     {{"a.src", kTiny}},
     // The viewer's exit code, or 99 when the movement file changed.
     kEngine + "a.src >/dev/null && cp a.fms kept.fms && { " + kViewer +
         "a.fms --headless --xyz=a.fms; code=$?; cmp -s a.fms kept.fms || code=99; exit $code; }",
     "",
     1,
     {" ERROR - No puedo guardar la trayectoria a.fms\n"},
     {"Leyendo"},
     "rundavex: a.fms: the output is the movement file\n"},
    {{"`... another output has that name`", "(`--png=a.out --gif=a.out`)"},
     {},
     kViewer + "missing.fms --headless --png=a.out --gif=a.out",
     "",
     1,
     {" ERROR - No puedo guardar la imagen a.out\n"},
     {"ERROR - No puedo abrir"},
     "rundavex: a.out: another output has that name\n"},
    {{"a longer pause (`Wait 1000000`) goes on in as many frames that draw nothing as it needs: the animation lasts "
      "as long as the session on the viewer's clock."},
     {{"a.src", kTiny}},
     kEngine + "a.src >/dev/null && " + kViewer +
         "a.fms --headless --gif=a.gif >/dev/null && /usr/bin/python3 -c \"from PIL import Image, ImageSequence as S; "
         "a = Image.open('a.gif'); print(a.n_frames, sum(f.info['duration'] for f in S.Iterator(a)) / 1000)\"",
     "Wait 1000000\n",
     0,
     // The layout, 1000 s of the line typed (one frame and a share after
     // it), the last frame's 3 s.
     {"4 1003.02\n"}},
    // The movement reader's bytes and ends.
    {{"0xFF for `DefEntorno`, 0xFE for `MovSistema` and 0xF8 for a number"},
     {{"a.fms", "garbage"}},
     kViewer + "a.fms --headless",
     "",
     3,
     {" ERROR - Se esperaba '\xFF'"}},
    {{"0xFE for `MovSistema`"},
     {{"a.fms", "DefEntorno = { Ciclos = 1; NumBodys = 1; SpaceDimension = 1; } = {"}},
     kViewer + "a.fms --headless",
     "",
     5,
     {" ERROR - Se esperaba '\xFE'"}},
    {{"0xF8 for a number"},
     {{"a.fms", "DefEntorno = { Ciclos = ; NumBodys = 1; SpaceDimension = 1; }"}},
     kViewer + "a.fms --headless",
     "",
     5,
     {" ERROR - Se esperaba '\xF8'"}},
    {{"| the file ends early: cut inside a record, or after fewer records than Ciclos claims"},
     {{"a.fms",
       "DefEntorno = { Ciclos = 2; NumBodys = 1; SpaceDimension = 2; }\r\nMovSistema = {\r\n{{0,0}},\r\n{{1,"}},
     kViewer + "a.fms --headless",
     "",
     5,
     {" Leyendo movimientos", " ERROR - Se esperaba '\xF8'"},
     {"' ERROR"}},
    {{"(even Ciclos 2000000000 with three records) | one \" ERROR - Se esperaba '…'\" where it ends | 5 | memory grows "
      "with the records read, not with what Ciclos claims |"},
     {{"a.fms",
       "DefEntorno = { Ciclos = 2000000000; NumBodys = 2; SpaceDimension = 2; }\r\nMovSistema = {\r\n"
       "{{0,0},{1,0}},\r\n{{0,1},{1,0}},\r\n{{0,2},{1,0}}"}},
     kViewer + "a.fms --headless",
     "",
     5,
     {" Leyendo movimientos", " ERROR - Se esperaba ','"},
     {"' ERROR", "memoria"}},
    {{"| the file holds fewer records than Ciclos and then its closing brace | several \" ERROR - Se esperaba '…'\" "
      "from the brace on | 5 |"},
     {{"a.fms", "DefEntorno = { Ciclos = 3; NumBodys = 1; SpaceDimension = 2; }\r\nMovSistema = {\r\n{{0,0}}\r\n}"}},
     kViewer + "a.fms --headless",
     "",
     5,
     {" ERROR - Se esperaba ','", " ERROR - Se esperaba '{' ERROR - Se esperaba"}},
    // The console.
    {{"the line `Escala` sets it to 4"},
     {{"axis.src", kAlongTheAxis}, {"session", "Marca 4\nEscala\nMarca 1\nMovSis\n"}},
     kPlay,
     "",
     0,
     {},
     {},
     "",
     {},
     {{303 + 4 * 10, 253}},
     {OnTheXAxis(10)}},
    {{"after `Escala 20`, the line `Escala` sets the scale to 20 again"},
     {{"axis.src", kAlongTheAxis}, {"session", "Marca 1\nEscala 20\nEscala\nMovSis\n"}},
     kPlay,
     "",
     0,
     {},
     {},
     "",
     {},
     {OnTheXAxis(10, 20)},
     {OnTheXAxis(10, 1)}},
    {{"`Ejes` draws nothing"},
     {{"axis.src", kAlongTheAxis}, {"session", "OjoX 0\nMarca 1\nEjes\n"}},
     kPlay,
     "",
     0,
     {},
     {},
     "",
     {},
     {},
     XAxisPixels({-1, 0, 1})},
    {{"| `Ejes L` | number | draws the three axes from −L to L through the projection, one dot every 1/Marca units"},
     {{"axis.src", kAlongTheAxis}, {"session", "OjoX 0\nMarca 1\nEjes 3\n"}},
     kPlay,
     "",
     0,
     {},
     {},
     "",
     {},
     XAxisPixels({-3, -2, -1, 0, 1, 2}),
     XAxisPixels({-4, 3})},
    // Frame 0 is marked and stays; frames 1 to 7 are erased, and with them
    // the axis dots they fall on; the last frame is never drawn.
    {{"so where one falls on a trace, an axis or text, that pixel goes black"},
     {{"axis.src", kAlongTheAxis}, {"session", "OjoX 0\nMarca 1\nEjes 5\nMarca 100\nMovSis\n"}},
     kPlay,
     "",
     0,
     {},
     {},
     "",
     {},
     XAxisPixels({-5, -4, 4}),
     XAxisPixels({-3, -2, -1, 0, 1, 2, 3})},
};

// First the words, then the behaviour: a claim holds only if its quotes stand in the README and
// its command does what the row says. Most checks are expectations, so one run reports all the
// claims that fail.
TEST(Readme, ItsClaimsHold) {
  for (const Claim& c : kClaims) {
    SCOPED_TRACE(c.Quotes[0]);
    for (const std::string& quote : c.Quotes) EXPECT_TRUE(InReadme(quote)) << "not in the README: " << quote;
    TempDir tree;
    CopyTree(tree);
    for (const auto& [name, bytes] : c.Files) {
      // Needed for names such as orbits/two.body.src, whose folder is not part of the copied tree.
      // For a plain name the folder is the tree itself, and the call changes nothing.
      fs::create_directories(fs::path(tree / name).parent_path());
      WriteFileBytes(tree / name, bytes);
    }
    // Input is passed on even when it is empty, so a viewer that reads its commands from standard
    // input comes to the end of them instead of waiting.
    RunResult r = Shell(tree, c.Command, c.Input);
    EXPECT_EQ(r.ExitCode, c.Exit) << c.Command << "\n" << r.Out << r.Err;
    // The same walk as for the shell blocks: texts must follow one another without overlapping.
    // With {"1\n"} for "first; echo $?; second", the exit code of the first command is checked
    // here and that of the second by Exit.
    std::size_t at = 0;
    for (const std::string& text : c.Out) {
      const std::size_t found = r.Out.find(text, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << text << "\n" << r.Out;
      if (found != std::string::npos) at = found + text.size();
    }
    // Searches the whole output, not just the part after the texts found above.
    for (const std::string& text : c.NotOut) EXPECT_EQ(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    // Success without an expected message has to be silent, so a new warning in any of these runs
    // fails its claim until the row names it in Err.
    if (c.Err.empty() && c.Exit == 0) {
      EXPECT_EQ(r.Err, "");
    }
    for (const std::string& file : c.Made) EXPECT_TRUE(FileExists(tree / file)) << file;
    // Only the claims about drawing go further; the others may have left no shot.png to read.
    if (c.Lit.empty() && c.Dark.empty()) continue;
    const Picture p = ReadPicture(tree / "shot.png");
    // The expected positions are worked out for an unscaled screen 640 pixels wide. At another
    // width they would point to the wrong places, so nothing below would mean anything.
    ASSERT_EQ(p.Width, 640);
    // Both lists together pin down an edge. For "Ejes 3" with one dot per unit, the pixels of -3
    // to 2 must be lit and those of -4 and 3 dark, which shows that the last dot falls one step
    // short of the upper end.
    for (Pixel px : c.Lit) EXPECT_TRUE(p.Lit(px.X, px.Y)) << "dark at " << px.X << ", " << px.Y;
    for (Pixel px : c.Dark) EXPECT_FALSE(p.Lit(px.X, px.Y)) << "lit at " << px.X << ", " << px.Y;
  }
}

}  // namespace
