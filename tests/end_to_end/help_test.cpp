// --help, --version and the refusal of unknown long options, in both
// programs; and every option the help names is documented.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// One program under test and what its help must show. Options holds each option as the help prints
// it, placeholder included ("--threads=N"), because it is searched for as plain text there; the
// manual page test cuts it at the '='.
struct Program {
  const char* Name;
  const char* Path;
  const char* Banner;  // the line that carries the version
  std::vector<std::string> Options;
};

// The order matters: talmorex stays at index 0 and rundavex at 1, since
// NamesTheLargestCountItTakes and the LongOptions table pick a program by index, and
// TheExampleWorksAsShown runs them in this order.
const Program kPrograms[] = {
    {"talmorex",
     TALMOREX_PATH,
     " Julio-1994, v",
     {"/h", "/t", "--threads=N", "--every=K", "--quiet", "--check", "--checkpoint=FILE", "--checkpoint-every=SECONDS",
      "--resume=FILE", "--exchange-timeout=SECONDS", "--help", "--version"}},
    {"rundavex",
     RUNDAVEX_PATH,
     " Julio-1994, v",
     {"/v", "/e", "/c", "/t", "/h", "--headless", "--png=FILE", "--gif=FILE", "--xyz=FILE", "--script=FILE",
      "--scale=N", "--quiet", "--help", "--version"}},
};

RunResult RunIt(const Program& p, const std::vector<std::string>& args, const std::string& folder = "") {
  return RunProgram(p.Path, args, folder);
}

TEST(Help, ShowsTheCommandLineOptionsExitCodesAndAnExample) {
  for (const Program& p : kPrograms) {
    RunResult r = RunIt(p, {"--help"});
    EXPECT_EQ(r.ExitCode, 0) << p.Name;
    EXPECT_EQ(r.Err, "") << p.Name;
    // rfind from position 0 can match only at the very start, so the usage line must be the first
    // thing printed.
    EXPECT_EQ(r.Out.rfind(std::string("Usage: ") + p.Name + " ", 0), 0u) << r.Out;
    for (const std::string& option : p.Options) EXPECT_NE(r.Out.find(option), std::string::npos) << option;
    // These codes are expected of both programs. The line start and the spaces are part of the
    // text sought, so code 1 cannot be found inside the line for 10.
    for (const char* code : {"0", "1", "2", "3", "4", "5", "6", "8"})
      EXPECT_NE(r.Out.find(std::string("\n  ") + code + "  "), std::string::npos) << p.Name << " code " << code;
    if (std::string(p.Name) == "talmorex") {
      EXPECT_NE(r.Out.find("\n  9  stopped at a checkpoint"), std::string::npos) << r.Out;
      EXPECT_NE(r.Out.find("\n  10 talmorex-mpi: a process had no answer"), std::string::npos) << r.Out;
    }
    EXPECT_NE(r.Out.find("\nExample:\n  "), std::string::npos) << p.Name;
    EXPECT_EQ(r.Out.find("Julio-1994"), std::string::npos) << "no banner before the help";
    // Wherever it stands, and whatever else is given, nothing runs.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"missing.src", "--help"}, {"/h", "--help"}, {"--help", "--version"}, {"--bogus", "--help"}}) {
      // Exit code 0 and the same bytes as the plain --help show that neither an unknown option nor
      // a missing file given before it is reported.
      RunResult again = RunIt(p, args);
      EXPECT_EQ(again.ExitCode, 0) << p.Name << " " << args[0];
      EXPECT_EQ(again.Out, r.Out) << p.Name << " " << args[0];
    }
  }
}

// The counts' refusal names their largest value, and so does the help.
TEST(Help, NamesTheLargestCountItTakes) {
  const std::string help = RunIt(kPrograms[0], {"--help"}).Out;
  // Whole help lines, column spacing included: rewording or realigning them in the program means
  // changing them here too.
  for (const char* option : {"--threads=N    use N threads for the accelerations, N from 1 to 2147483647",
                             "--every=K      write frames 0, K, 2K, ... only, K from 1 to 2147483647"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("An option's value may also be the next argument"), std::string::npos);
}

// Runs the command printed under "Example:" instead of a copy of it, so the help cannot drift from
// what works. Frames 0, 10, ... 1000 of the 1000 cycles make the 101 expected in orbit.fms.
TEST(Help, TheExampleWorksAsShown) {
  TempDir dir;
  WriteFileBytes(dir / "orbit.src", ReadFileBytes(std::string(EXAMPLES_DIR) + "/two_body_orbit.src"));
  // The folder of each program, cut at its last '/', goes first on PATH, so the bare names in the
  // examples find the programs under test before any installed ones.
  const std::string folders = std::string(TALMOREX_PATH).substr(0, std::string(TALMOREX_PATH).rfind('/')) + ":" +
                              std::string(RUNDAVEX_PATH).substr(0, std::string(RUNDAVEX_PATH).rfind('/'));
  // Both examples run in the same folder, so what talmorex writes is there when rundavex runs.
  for (const Program& p : kPrograms) {
    const std::string help = RunIt(p, {"--help"}).Out;
    // 12 is the length of the text sought, which puts the index on the first character of the
    // command. The command then ends at the first double space, so it may hold single spaces only.
    const std::size_t at = help.find("\nExample:\n  ") + 12;
    const std::string command = help.substr(at, help.find("  ", at) - at);
    RunResult r = RunProgram("/bin/sh", {"-c", "PATH=" + folders + ":$PATH; " + command}, dir.Path());
    EXPECT_EQ(r.ExitCode, 0) << command << r.Out << r.Err;
  }
  // talmorex orbit.src --every=10: 1000 cycles, every tenth frame.
  EXPECT_NE(ReadFileBytes(dir / "orbit.fms").find(" IncTemporal    = 0.4;\r\n Ciclos         = 101;"),
            std::string::npos);
  EXPECT_TRUE(testing_support::FileExists(dir / "orbit.png"));
}

// An answer that never reaches the user is no success: as coreutils do,
// the reason on standard error and exit code 1.  talmorex-mpi is run as a
// process of its own, writing to standard output itself.
TEST(Help, AnAnswerThatCannotBeWrittenEndsWithItsReason) {
  std::vector<std::pair<std::string, std::string>> programs = {{"talmorex", TALMOREX_PATH},
                                                               {"rundavex", RUNDAVEX_PATH}};
#ifdef TALMOREX_MPI_PATH
  // The first of the pair is the name expected on standard error, not that of the binary: the MPI
  // program signs its messages as talmorex.
  programs.push_back({"talmorex", TALMOREX_MPI_PATH});
#endif
  // Given to every program in the list. Open MPI refuses to run as root without the first two, and
  // print_suppressions=0 keeps the leak checker's summary out of standard error, which is compared
  // whole below.
  const std::vector<std::string> mpiEnvironment = {
      "OMPI_ALLOW_RUN_AS_ROOT=1", "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1", "HWLOC_COMPONENTS=-gl",
      "ASAN_OPTIONS=fast_unwind_on_malloc=0",
      std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + OPEN_MPI_SUPPRESSIONS};
  // /dev/full opens normally and fails each write, while ">&-" starts the program with standard
  // output closed, so two different system errors must come through.
  const struct {
    const char* Redirection;
    const char* Reason;
  } outputs[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const auto& [name, path] : programs) {
    for (const char* asked : {"--help", "--version"}) {
      for (const auto& output : outputs) {
        const std::string command = "\"" + path + "\" " + asked + " " + output.Redirection;
        RunResult r = RunProgram("/bin/sh", {"-c", command}, "", "", mpiEnvironment);
        EXPECT_EQ(r.ExitCode, 1) << command;
        EXPECT_EQ(r.Err, name + ": standard output: " + output.Reason + "\n") << command;
      }
    }
  }
}

TEST(Version, ShowsTheNameAndTheBannersVersion) {
  for (const Program& p : kPrograms) {
    RunResult r = RunIt(p, {"--version"});
    EXPECT_EQ(r.ExitCode, 0) << p.Name;
    EXPECT_EQ(r.Err, "") << p.Name;
    // Run without arguments, the program shows its banner. The version is read from there, so a
    // new version needs no change here.
    const std::string banner = RunIt(p, {}).Out;
    // Index just past the banner text; the rest of that line is the version. If the line ended in
    // "v1.2", --version would have to print "talmorex 1.2".
    const std::size_t v = banner.find(p.Banner) + std::string(p.Banner).size();
    EXPECT_EQ(r.Out, std::string(p.Name) + " " + banner.substr(v, banner.find('\n', v) - v) + "\n");
  }
}

// A long option neither program knows, or a bad value, is named on standard
// error, before any file is looked at.
TEST(LongOptions, AnUnknownOrBadOneEndsTheRunWhereTheArgumentsAreRead) {
  // Program is an index into kPrograms and Err is the whole of standard error. The message repeats
  // the option as typed, "--every=0" or "--every 0", and an argument that is itself an option is
  // not taken as the value of --script.
  const struct {
    int Program;
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {0, {"--thread=2", "a.src"}, "talmorex: unknown option --thread=2\n"},
      {1, {"a.fms", "--thread=2"}, "rundavex: unknown option --thread=2\n"},
      {0, {"a.src", "--every=0"}, "talmorex: option needs a whole number from 1 to 2147483647: --every=0\n"},
      {1,
       {"a.fms", "--scale=0"},
       "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=0\n"},
      {1,
       {"a.fms", "--scale=52"},
       "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale=52\n"},
      {1, {"a.fms", "--png="}, "rundavex: option needs a file name: --png=\n"},
      {1, {"a.fms", "--script"}, "rundavex: option needs a file name: --script\n"},
      {1, {"a.fms", "--script", "--headless"}, "rundavex: option needs a file name: --script\n"},
      {0, {"a.src", "--every", "0"}, "talmorex: option needs a whole number from 1 to 2147483647: --every 0\n"},
      {1,
       {"a.fms", "--scale", "2147483648"},
       "rundavex: option needs a whole number from 1 to 51 (no window can be wider than 32767 pixels): --scale "
       "2147483648\n"},
      {1, {"a.fms", "--headless=yes"}, "rundavex: option takes no value: --headless=yes\n"},
      {1, {"a.fms", "--version=2"}, "rundavex: option takes no value: --version=2\n"},
  };
  for (const auto& c : cases) {
    const Program& p = kPrograms[c.Program];
    // The folder is empty, so a.src and a.fms do not exist: a program that opened files before
    // checking its options would complain about them instead.
    TempDir dir;
    RunResult r = RunIt(p, c.Args, dir.Path());
    EXPECT_EQ(r.ExitCode, 1) << c.Err;
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out.find("ERROR"), std::string::npos) << "the missing file is never looked for: " << r.Out;
  }
}

// The options a text names: "--" and lower-case words joined by '-', or
// "/" and one letter that ends a word ("/t", not the "/u" of "/usr").
std::set<std::string> OptionsNamedIn(const std::string& text) {
  // False past the end of the text, so the scan below can look ahead without checking the length
  // itself.
  const auto lower = [&](std::size_t i) { return i < text.size() && text[i] >= 'a' && text[i] <= 'z'; };
  const auto word = [&](std::size_t i) {
    return i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
  };
  std::set<std::string> named;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = i;
    // A '-' is taken only after a first letter and before another, so "--checkpoint-every=SECONDS"
    // gives "--checkpoint-every" and a trailing dash is left out.
    if (text.compare(i, 2, "--") == 0)
      for (end = i + 2; lower(end) || (end > i + 2 && text[end] == '-' && lower(end + 1));) ++end;
    else if (text[i] == '/' && lower(i + 1) && !word(i + 2))
      end = i + 2;
    // A bare "--" also ends at i + 2, so that length counts only for the "/t" form.
    if (end > i + 2 || (end == i + 2 && text[i] == '/')) {
      named.insert(text.substr(i, end - i));
      // The loop's own ++i then goes on right after the name.
      i = end - 1;
    }
  }
  return named;
}

// What --help lists, the manual page and the README describe as well.
TEST(Help, EveryOptionItNamesIsInTheManualPageAndTheReadme) {
  const std::string readme = ReadFileBytes(std::string(SOURCE_DIR) + "/README.md");
  for (const Program& p : kPrograms) {
    const std::string help = RunIt(p, {"--help"}).Out;
    const std::string page = ReadFileBytes(std::string(SOURCE_DIR) + "/man/" + p.Name + ".1");
    ASSERT_FALSE(page.empty()) << p.Name;
    const std::set<std::string> named = OptionsNamedIn(help);
    // Also guards the scan: if OptionsNamedIn missed options, the loop over its result would pass
    // without checking them.
    for (const std::string& option : p.Options) EXPECT_TRUE(named.count(option.substr(0, option.find('=')))) << option;
    // The page's entries: the line after each ".TP".
    std::string entries;
    // Only these lines count, so an option mentioned just in running text has no entry. The 4
    // skips ".TP" and its line break.
    for (std::size_t at = page.find(".TP\n"); at != std::string::npos; at = page.find(".TP\n", at + 1))
      entries += page.substr(at + 4, page.find('\n', at + 4) - at - 4) + "\n";
    // Goes through what the help names, not the table, so an option added to the help alone must
    // be documented too.
    for (const std::string& o : named) {
      std::string inPage;  // a manual page writes each '-' as "\-"
      // "--png" is sought as "\-\-png".
      for (char c : o) inPage += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(entries.find(inPage), std::string::npos) << p.Name << ".1 has no entry for " << o;
      // Only the opening backquote is sought, so the README may write the option with its value,
      // as in `--png=FILE`.
      EXPECT_NE(readme.find("`" + o), std::string::npos) << "README.md does not name " << o;
    }
  }
}

}  // namespace
