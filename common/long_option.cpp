#include "common/long_option.h"

#include <charconv>
#include <cstring>

#include "common/character_class.h"

namespace common {

namespace {

int Refuse(const char* program, const char* why, const LongOption& o) {
  std::fprintf(stderr, "%s: %s %.*s\n", program, why, static_cast<int>(o.Arg.size()), o.Arg.data());
  return 1;
}

constexpr double kLongestSeconds = 366.0 * 24 * 3600;

enum AskedFor { kNothingAsked, kHelpAsked, kVersionAsked };

// What the first --help or --version asks for.
AskedFor Asked(int argc, const char* const* argv) {
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--help") == 0) return kHelpAsked;
    if (std::strcmp(argv[a], "--version") == 0) return kVersionAsked;
  }
  return kNothingAsked;
}

}  // namespace

LongOption SplitLongOption(std::string_view arg) {
  LongOption o;
  o.Arg = arg;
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

int TakeCount(const char* program, const LongOption& o, int& count) {
  // Digits only: no sign, no blank, no fraction, nothing after them.
  const char* first = o.Value.data();
  const char* last = first + o.Value.size();
  int value = 0;
  const bool digits = first != last && IsDigit(*first);
  const auto [end, ec] = std::from_chars(first, last, value);
  if (!digits || ec != std::errc() || end != last || value < 1)
    return Refuse(program, "option needs a whole number of 1 or more:", o);
  count = value;
  return 0;
}

int TakeFileName(const char* program, const LongOption& o, std::string_view& name) {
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

int TakeSeconds(const char* program, const LongOption& o, double& seconds) {
  if (!ReadSeconds(o.Value, seconds))
    return Refuse(program, "option needs a number of seconds above 0 and at most 31622400:", o);
  return 0;
}

int RefuseUnknownOption(const char* program, const LongOption& o) { return Refuse(program, "unknown option", o); }

bool AsksForHelpOrVersion(int argc, const char* const* argv) { return Asked(argc, argv) != kNothingAsked; }

bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, const char* help, const char* program,
                         const char* version) {
  switch (Asked(argc, argv)) {
    case kHelpAsked: std::fputs(help, out); return true;
    case kVersionAsked: std::fprintf(out, "%s %s\n", program, version); return true;
    default: return false;
  }
}

}  // namespace common
