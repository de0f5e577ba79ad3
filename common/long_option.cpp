#include "common/long_option.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "common/character_class.h"
#include "common/file_reason.h"
#include "common/option_argument.h"

namespace common {

namespace {

// The argument as typed: with the next one when that was its value.
int Refuse(const char* program, const char* why, const LongOption& o) {
  std::fprintf(stderr, "%s: %s %.*s%s%s\n", program, why, static_cast<int>(o.Arg.size()), o.Arg.data(),
               o.TookNext ? " " : "", o.TookNext ? o.Next : "");
  return 1;
}

constexpr double kLongestSeconds = 366.0 * 24 * 3600;
// Without an '=', the next argument is the value unless it is an option
// itself: "--energy --every=2" must not name a file "--every=2", and
// "--every" at the end of the line still lacks its value.
void TakeNextAsValue(LongOption& o) {
  if (o.HasValue || o.Next == nullptr || IsOption(o.Next)) return;
  o.Value = o.Next;
  o.HasValue = 1;
  o.TookNext = 1;
}

enum AskedFor { kNothingAsked, kHelpAsked, kVersionAsked };

// What the first --help or --version asks for.
AskedFor Asked(int argc, const char* const* argv) {
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--help") == 0) return kHelpAsked;
    if (std::strcmp(argv[a], "--version") == 0) return kVersionAsked;
  }
  return kNothingAsked;
}

// An answer the user never sees must not end as a success.
int Delivered(std::FILE* out, const char* program) {
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  ShowFileReason(program, "standard output", errno);
  return 1;
}

}  // namespace

LongOption SplitLongOption(std::string_view arg, const char* next) {
  LongOption o;
  o.Arg = arg;
  o.Next = next;
  o.Name = arg.substr(2);
  const std::size_t equals = o.Name.find('=');
  if (equals != std::string_view::npos) {
    o.HasValue = 1;
    o.Value = o.Name.substr(equals + 1);
    o.Name = o.Name.substr(0, equals);
  }
  return o;
}

int TakeNoValue(const char* program, const LongOption& o) {
  return o.HasValue ? Refuse(program, "option takes no value:", o) : 0;
}

int TakeCountUpTo(const char* program, LongOption& o, int most, const char* because, int& count) {
  TakeNextAsValue(o);
  // Digits only: no sign, no blank, no fraction, nothing after them.
  const char* first = o.Value.data();
  const char* last = first + o.Value.size();
  int value = 0;
  const bool digits = first != last && IsDigit(*first);
  const auto [end, ec] = std::from_chars(first, last, value);
  if (!digits || ec != std::errc() || end != last || value < 1 || value > most) {
    std::string why = "option needs a whole number from 1 to " + std::to_string(most);
    if (because != nullptr) why += std::string(" (") + because + ")";
    return Refuse(program, (why + ":").c_str(), o);
  }
  count = value;
  return 0;
}

int TakeCount(const char* program, LongOption& o, int& count) {
  return TakeCountUpTo(program, o, kLargestCount, nullptr, count);
}

int TakeFileName(const char* program, LongOption& o, std::string_view& name) {
  TakeNextAsValue(o);
  if (o.Value.empty()) return Refuse(program, "option needs a file name:", o);
  name = o.Value;
  return 0;
}

bool ReadSeconds(std::string_view text, double& seconds) {
  // Digits, at most one '.', and nothing else: no sign, exponent or blank.
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0;
  const bool digits = first != last && (IsDigit(*first) || *first == '.');
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (!digits || ec != std::errc() || end != last || !(value > 0) || value > kLongestSeconds) return false;
  seconds = value;
  return true;
}

int TakeSeconds(const char* program, LongOption& o, double& seconds) {
  TakeNextAsValue(o);
  if (!ReadSeconds(o.Value, seconds))
    return Refuse(program, "option needs a number of seconds above 0 and at most 31622400:", o);
  return 0;
}

int RefuseUnknownOption(const char* program, const LongOption& o) { return Refuse(program, "unknown option", o); }

bool AsksForHelpOrVersion(int argc, const char* const* argv) { return Asked(argc, argv) != kNothingAsked; }

bool HasArgument(int argc, const char* const* argv, const char* option) {
  for (int a = 1; a < argc; ++a)
    if (std::strcmp(argv[a], option) == 0) return true;
  return false;
}

bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, const char* help, const char* program,
                         const char* version, int& code) {
  switch (Asked(argc, argv)) {
    case kHelpAsked: std::fputs(help, out); break;
    case kVersionAsked: std::fprintf(out, "%s %s\n", program, version); break;
    default: return false;
  }
  code = Delivered(out, program);
  return true;
}

}  // namespace common
