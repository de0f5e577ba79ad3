// The progress lines: the percentage of the share done, and the text
// written again for every item.
#include "common/progress_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/memory_streams.h"

namespace {

TEST(ProgressLine, PercentageIsTruncatedAndFormedInSixtyFourBits) {
  struct Case {
    std::int64_t Done, Total;
    int Percent;
  };
  constexpr std::int64_t kLargest = 2147483646;  // the most records a movement file can claim
  const Case cases[] = {
      {0, 3, 0},
      {1, 3, 33},
      {2, 3, 66},
      {1, 2, 50},
      {kLargest - 1, kLargest, 99},  // done * 100 is past 2^31
      {kLargest / 2, kLargest, 50},
      {21474837, 21474837 * 2, 50},
      {5, 0, 0},  // nothing to do is no share of it
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::ProgressPercent(c.Done, c.Total), c.Percent) << c.Done << "/" << c.Total;
}

TEST(ProgressLine, WritesTheLineForEveryItemAndFormatsItAnewOnlyWhenItChanges) {
  testing_support::CapturedOutput out;
  common::ProgressLine line{" Hecho %d %%\r"};
  for (int i = 0; i < 4; ++i) common::ShowProgress(line, i, 4, out.Stream());
  EXPECT_EQ(out.Text(), " Hecho 0 %\r Hecho 25 %\r Hecho 50 %\r Hecho 75 %\r");
  // Between changes the text kept is written as it stands.
  common::ProgressLine slow{"[%d]"};
  testing_support::CapturedOutput again;
  for (int i = 0; i < 3; ++i) common::ShowProgress(slow, i, 300, again.Stream());
  EXPECT_EQ(again.Text(), "[0][0][0]");
  EXPECT_EQ(slow.Percent, 0);
}

// What reaches the system, through a fully buffered stream over a pipe:
// the text as each percentage begins, not each repetition.
TEST(ProgressLine, ReachesTheSystemWhenThePercentageChanges) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  std::FILE* out = fdopen(ends[1], "w");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(setvbuf(out, nullptr, _IOFBF, 1 << 16), 0);
  auto arrived = [&] {
    char buffer[256];
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  };
  common::ProgressLine line{"[%d]"};
  const struct {
    int Done;
    const char* Arrives;
  } steps[] = {{0, "[0]"}, {1, ""}, {2, ""}, {3, "[0][0][1]"}, {4, ""}, {6, "[1][2]"}};
  for (const auto& step : steps) {
    common::ShowProgress(line, step.Done, 300, out);
    EXPECT_EQ(arrived(), step.Arrives) << "after item " << step.Done;
  }
  std::fclose(out);
  close(ends[0]);
}

}  // namespace
