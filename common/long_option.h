// The long options, "--name=value" or "--name value": the project's
// additions to both command lines.  A bad one is refused the same way by
// both programs: one line on standard error that names the program and the
// argument as typed, and the run ends where the arguments are read (exit
// code 1).
#pragma once

#include <cstdio>
#include <limits>
#include <string_view>

namespace common {

struct LongOption {
  std::string_view Arg;    // the whole argument, as typed
  std::string_view Name;   // between "--" and the first '='
  std::string_view Value;  // after that '=', or the next argument once taken
  int HasValue = 0;        // 1 when there is an '=', even with nothing after it
  // The argument after this one (nullptr at the end of the line): an option
  // that takes a value and has no '=' takes it as its value, as GNU
  // programs do ("--every 3"), unless it is an option itself.
  const char* Next = nullptr;
  int TookNext = 0;  // 1 once Next is the value: the caller skips it
};

// The largest whole number a count option takes.
constexpr int kLargestCount = std::numeric_limits<int>::max();

// arg begins with "--"; next is the argument after it, if any.
LongOption SplitLongOption(std::string_view arg, const char* next = nullptr);

// Each writes its refusal when the option's value is not what it takes and
// returns 1; otherwise stores the value (if any) and returns 0.  The two
// that take a value take Next when there is no '='.
int TakeNoValue(const char* program, const LongOption& o);
int TakeCount(const char* program, LongOption& o, int& count);  // a whole number from 1 to kLargestCount
// A whole number from 1 to most; the refusal names most and, when given,
// why it is the most ("no window can be wider than 32767 pixels").
int TakeCountUpTo(const char* program, LongOption& o, int most, const char* because, int& count);
int TakeFileName(const char* program, LongOption& o, std::string_view& name);
// A time in seconds, a decimal number above 0 (a fraction allowed) and at
// most a year's.
int TakeSeconds(const char* program, LongOption& o, double& seconds);
// The same reading, quiet: true and seconds set when text is such a time.
bool ReadSeconds(std::string_view text, double& seconds);

// "PROGRAM: unknown option ARG"; returns 1.
int RefuseUnknownOption(const char* program, const LongOption& o);

// Whether an argument is exactly --help or --version.
bool AsksForHelpOrVersion(int argc, const char* const* argv);

// Whether an argument is exactly option ("--check"): for a process that
// sees the same arguments as the one that reads them.
bool HasArgument(int argc, const char* const* argv, const char* option);

// When an argument is exactly --help or --version (the first of them
// counts), writes help, or the line "PROGRAM VERSION", on out and returns
// true: the program then ends with code without running.  code is 0, or 1
// when the answer could not be written whole (--help >/dev/full), the
// reason then on standard error as coreutils give it.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, const char* help, const char* program,
                         const char* version, int& code);

}  // namespace common
