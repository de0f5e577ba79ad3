// The long options, "--name" or "--name=value": the project's additions to
// both command lines.  A bad one is refused the same way by both programs:
// one line on standard error that names the program and the argument as
// typed, and the run ends where the arguments are read (exit code 1).
#pragma once

#include <cstdio>
#include <string_view>

namespace common {

struct LongOption {
  std::string_view Arg;    // the whole argument, as typed
  std::string_view Name;   // between "--" and the first '='
  std::string_view Value;  // after that '='
  int HasValue = 0;        // 1 when there is an '=', even with nothing after it
};

// arg begins with "--".
LongOption SplitLongOption(std::string_view arg);

// Each writes its refusal when the option's value is not what it takes and
// returns 1; otherwise stores the value (if any) and returns 0.
int TakeNoValue(const char* program, const LongOption& o);
int TakeCount(const char* program, const LongOption& o, int& count);  // a whole number of 1 or more
int TakeFileName(const char* program, const LongOption& o, std::string_view& name);
// A time in seconds, a decimal number above 0 (a fraction allowed) and at
// most a year's.
int TakeSeconds(const char* program, const LongOption& o, double& seconds);
// The same reading, quiet: true and seconds set when text is such a time.
bool ReadSeconds(std::string_view text, double& seconds);

// "PROGRAM: unknown option ARG"; returns 1.
int RefuseUnknownOption(const char* program, const LongOption& o);

// Whether an argument is exactly --help or --version.
bool AsksForHelpOrVersion(int argc, const char* const* argv);

// When an argument is exactly --help or --version (the first of them
// counts), writes help, or the line "PROGRAM VERSION", on out and returns
// true: the program then ends with exit code 0 without running.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, const char* help, const char* program,
                         const char* version);

}  // namespace common
