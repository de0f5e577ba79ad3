// The long options both command lines share: a value after '=' or in the
// next argument, and the refusals that name the argument as typed.
#include "common/long_option.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum Kind { kCount, kFileName, kNoValue };

struct OptionCase {
  const char* Arg;
  const char* Next;  // the argument after it; nullptr at the end of the line
  Kind Takes;
  int Refused;
  int TookNext;
  std::string Value;  // the count or the name taken
  std::string Err;    // the refusal on standard error
};

const std::string kNeedsCount = "prog: option needs a whole number from 1 to 2147483647: ";

const OptionCase kCases[] = {
    {"--every=3", nullptr, kCount, 0, 0, "3", ""},
    {"--every=3", "4", kCount, 0, 0, "3", ""},  // an '=' value leaves the next argument alone
    {"--every", "3", kCount, 0, 1, "3", ""},
    {"--every", "2147483647", kCount, 0, 1, "2147483647", ""},
    {"--every=2147483647", nullptr, kCount, 0, 0, "2147483647", ""},
    {"--every=2147483648", nullptr, kCount, 1, 0, "", kNeedsCount + "--every=2147483648\n"},
    {"--every", "2147483648", kCount, 1, 1, "", kNeedsCount + "--every 2147483648\n"},
    {"--every", "x", kCount, 1, 1, "", kNeedsCount + "--every x\n"},
    {"--every", nullptr, kCount, 1, 0, "", kNeedsCount + "--every\n"},
    {"--every", "-3", kCount, 1, 0, "", kNeedsCount + "--every\n"},  // an option is not a value
    {"--every", "/t", kCount, 1, 0, "", kNeedsCount + "--every\n"},
    {"--every", "--threads=2", kCount, 1, 0, "", kNeedsCount + "--every\n"},
    {"--every=", "3", kCount, 1, 0, "", kNeedsCount + "--every=\n"},  // an empty '=' value is the value
    {"--energy", "out.energy", kFileName, 0, 1, "out.energy", ""},
    {"--energy", "/tmp/out.energy", kFileName, 0, 1, "/tmp/out.energy", ""},  // a path, not an option
    {"--energy=a", "b", kFileName, 0, 0, "a", ""},
    {"--energy", "--every=2", kFileName, 1, 0, "", "prog: option needs a file name: --energy\n"},
    {"--energy", nullptr, kFileName, 1, 0, "", "prog: option needs a file name: --energy\n"},
    {"--energy", "", kFileName, 1, 1, "", "prog: option needs a file name: --energy \n"},
    {"--headless", "a.fms", kNoValue, 0, 0, "", ""},  // no value: the next argument is not its own
    {"--headless=yes", "a.fms", kNoValue, 1, 0, "", "prog: option takes no value: --headless=yes\n"},
};

TEST(LongOption, TakesAValueAfterItsEqualsSignOrAsTheNextArgument) {
  for (const OptionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Arg) + " " + (c.Next ? c.Next : "(end)"));
    common::LongOption o = common::SplitLongOption(c.Arg, c.Next);
    int count = 0;
    std::string_view name;
    testing::internal::CaptureStderr();
    int refused = 0;
    switch (c.Takes) {
      case kCount: refused = common::TakeCount("prog", o, count); break;
      case kFileName: refused = common::TakeFileName("prog", o, name); break;
      case kNoValue: refused = common::TakeNoValue("prog", o); break;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Err);
    EXPECT_EQ(refused, c.Refused);
    EXPECT_EQ(o.TookNext, c.TookNext);
    if (c.Refused) continue;
    if (c.Takes == kCount) {
      EXPECT_EQ(std::to_string(count), c.Value);
    } else if (c.Takes == kFileName) {
      EXPECT_EQ(std::string(name), c.Value);
    }
  }
}

TEST(LongOption, SplitsTheNameFromTheValue) {
  const common::LongOption o = common::SplitLongOption("--script=a=b.txt");
  EXPECT_EQ(o.Name, "script");
  EXPECT_EQ(o.Value, "a=b.txt");
  EXPECT_EQ(o.HasValue, 1);
  const common::LongOption bare = common::SplitLongOption("--");
  EXPECT_EQ(bare.Name, "");
  EXPECT_EQ(bare.HasValue, 0);
}

}  // namespace
