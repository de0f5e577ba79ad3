// scripts/install-deps, which make demo and make test run first, against
// stand-ins for dpkg-query and apt-get found first on PATH: what it asks
// apt to do, and what it shows, when nothing, some packages or packages
// that need an upgrade are missing, and when apt fails.  No real package is
// touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// dpkg-query -W -f=FORMAT NAME...: every name is installed at version 1.0
// unless $FAKE/missing lists it, then at 2.0 once $FAKE/installed does.
// Any other format is refused, so that the script's own is the one seen.
const char kDpkgQuery[] = R"sh(#!/bin/sh
printf '%s\n' "dpkg-query $*" >> "$FAKE/calls"
[ "$1" = -W ] && [ "$2" = '-f=${Package}\t${db:Status-Status}\t${Version}\n' ] || exit 2
shift 2
for name; do
  if grep -qx "$name" "$FAKE/installed" 2>/dev/null; then printf '%s\tinstalled\t2.0\n' "$name"
  elif ! grep -qx "$name" "$FAKE/missing" 2>/dev/null; then printf '%s\tinstalled\t1.0\n' "$name"
  else printf '%s\tnot-installed\t\n' "$name"; fi
done
)sh";

// apt-get as install-deps uses it.  "-s install NAME..." shows the plan:
// each name and a library of its own, and an upgrade of an installed
// library for a name in $FAKE/upgrade; "install NAME..." installs them,
// saying what dpkg says; a name in $FAKE/unavailable fails either.
const char kAptGet[] = R"sh(#!/bin/sh
printf '%s\n' "apt-get $*" >> "$FAKE/calls"
simulate=0 command= names=
while [ $# -gt 0 ]; do
  case "$1" in
    -o) shift ;;
    -s) simulate=1 ;;
    -*) ;;
    *) if [ -z "$command" ]; then command=$1; else names="$names $1"; fi ;;
  esac
  shift
done
[ "$command" = install ] || exit 0
for name in $names; do
  if grep -qx "$name" "$FAKE/unavailable" 2>/dev/null; then echo "E: Unable to locate package $name"; exit 100; fi
done
for name in $names; do
  if [ $simulate = 1 ]; then
    if grep -qx "$name" "$FAKE/upgrade" 2>/dev/null; then
      echo "Inst libold-$name [1.0] (1.1 Debian:12.15/oldstable [amd64])"
    fi
    echo "Inst lib-$name (2.0 Debian:12.15/oldstable [amd64])"
    echo "Inst $name (2.0 Debian:12.15/oldstable [amd64])"
  else
    echo "Selecting previously unselected package $name."
    echo "Setting up $name (2.0) ..."
    echo "$name" >> "$FAKE/installed"
  fi
done
)sh";

const char kSudo[] = "#!/bin/sh\nexec \"$@\"\n";

class FakeDebian {
 public:
  FakeDebian() {
    for (const auto& [name, text] : {std::pair{"dpkg-query", kDpkgQuery}, {"apt-get", kAptGet}, {"sudo", kSudo}}) {
      WriteFileBytes(dir_ / name, text);
      chmod((dir_ / name).c_str(), 0755);
    }
  }
  void List(const std::string& file, const std::vector<std::string>& names) const {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    WriteFileBytes(dir_ / file, text);
  }
  RunResult Run() const {
    WriteFileBytes(dir_ / "calls", "");
    return RunProgram(std::string(SOURCE_DIR) + "/scripts/install-deps", {}, dir_.Path(), "",
                      {"PATH=" + dir_.Path() + ":/usr/bin:/bin", "FAKE=" + dir_.Path()});
  }
  std::string Calls() const { return ReadFileBytes(dir_ / "calls"); }

 private:
  TempDir dir_;
};

const std::string kOptions = "--no-install-recommends --no-upgrade --no-remove ";
const std::string kApt = "apt-get -q -o Dpkg::Use-Pty=0 ";

// Every package of the script is asked about, in one call.
bool OneQueryOfEveryPackage(const std::string& calls) {
  return calls.rfind("dpkg-query -W ", 0) == 0 && calls.find(" g++ cmake ") != std::string::npos &&
         calls.find(" libopenmpi-dev\n") != std::string::npos;
}

TEST(InstallDeps, WithNothingMissingAsksDpkgOnceAndNothingElse) {
  FakeDebian debian;
  const RunResult r = debian.Run();
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out + r.Err, "");
  EXPECT_TRUE(OneQueryOfEveryPackage(debian.Calls())) << debian.Calls();
  EXPECT_EQ(debian.Calls().find('\n'), debian.Calls().size() - 1) << debian.Calls();
}

TEST(InstallDeps, InstallsOnlyWhatIsMissingWithALineEach) {
  struct Case {
    const char* Name;
    std::vector<std::string> Upgrade;  // missing packages that need an installed one upgraded
    std::string Out;
  };
  const Case cases[] = {
      {"nothing to upgrade",
       {},
       "install-deps: installing libsdl2-dev xvfb\n"
       "install-deps: installed libsdl2-dev 2.0\n"
       "install-deps: installed xvfb 2.0\n"
       "install-deps: and 2 packages they need\n"},
      {"a library it cannot be installed without",
       {"xvfb"},
       "install-deps: installing libsdl2-dev xvfb\n"
       "install-deps: installed libsdl2-dev 2.0\n"
       "install-deps: installed xvfb 2.0\n"
       "install-deps: and 2 packages they need\n"
       "install-deps: upgraded libold-xvfb 1.0 -> 1.1, which the packages above need\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeDebian debian;
    debian.List("missing", {"xvfb", "libsdl2-dev"});
    debian.List("upgrade", c.Upgrade);
    const RunResult r = debian.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // apt's and dpkg's own lines stay in the log.
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, "");
    // Only the missing packages are named, and apt may neither upgrade a
    // named one nor remove any.
    const std::string calls = debian.Calls();
    EXPECT_TRUE(OneQueryOfEveryPackage(calls)) << calls;
    EXPECT_NE(calls.find("\n" + kApt + "update\napt-get -s install " + kOptions + "libsdl2-dev xvfb\n" + kApt +
                         "install -y " + kOptions + "libsdl2-dev xvfb\ndpkg-query -W "),
              std::string::npos)
        << calls;

    // Run again, it finds nothing missing.
    const RunResult again = debian.Run();
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_EQ(again.Out + again.Err, "");
    EXPECT_EQ(debian.Calls().find("apt-get"), std::string::npos) << debian.Calls();
  }
}

TEST(InstallDeps, AFailureOfAptShowsItsReasonAndInstallsNothing) {
  FakeDebian debian;
  debian.List("missing", {"xvfb", "libsdl2-dev"});
  debian.List("unavailable", {"xvfb"});
  const RunResult r = debian.Run();
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "install-deps: installing libsdl2-dev xvfb\n");
  EXPECT_EQ(r.Err,
            "E: Unable to locate package xvfb\n"
            "install-deps: apt-get -s install (the plan) failed\n");
  EXPECT_EQ(debian.Calls().find("install -y"), std::string::npos) << debian.Calls();
}

}  // namespace
