// The headless screen: typed lines from a stream, keys at once, and nothing
// on standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/memory_streams.h"
#include "viewer/screen/backends.h"
#include "viewer/screen/headless_screen.h"

namespace screen {
namespace {

using testing_support::MemoryInput;

// Collects lines until ReadLine returns 0. The loop's own last call has already met the end, so
// the extra call afterwards checks that a second try neither fails differently nor yields another
// line.
std::vector<std::string> ReadAllLines(const std::string& input, int maxBytes) {
  MemoryInput in(input);
  HeadlessScreen s(in.Stream());
  s.SetVideoMode(18);
  std::vector<std::string> lines;
  // A ReadLine that reported a line without storing one, say for an empty line, would put this
  // word into the result and break the comparison.
  std::string line = "untouched";
  while (s.ReadLine(line, maxBytes)) lines.push_back(line);
  EXPECT_EQ(s.ReadLine(line, maxBytes), 0) << "the end of input stays the end";
  return lines;
}

TEST(HeadlessReadLine, SplitsCutsAndEnds) {
  using Lines = std::vector<std::string>;
  // Max counts bytes, not characters: in "abcd\xC3\xB1z" with a limit of 5 the first four bytes
  // fit, the two-byte character would end at 6, and so the line is "abcd". The z is dropped too,
  // although it would fit alone.
  struct Case {
    const char* What;
    std::string Input;
    int Max;
    Lines Want;
  };
  const Case cases[] = {
      {"line feeds", "Quit\nMovSis\n", 59, {"Quit", "MovSis"}},
      {"a carriage return before the line feed", "Escala 5\r\nCls\r\n", 59, {"Escala 5", "Cls"}},
      {"only the last carriage return goes", "a\r\r\n\r\n", 59, {"a\r", ""}},
      {"a last line without its line feed", "Quit", 59, {"Quit"}},
      {"empty lines are lines", "\n\nx\n", 59, {"", "", "x"}},
      {"no input at all", "", 59, {}},
      {"overlong lines keep their start, the rest is skipped", "abcdefgh\nxy\n", 5, {"abcde", "xy"}},
      {"exactly the limit, with a carriage return", "abcde\r\n", 5, {"abcde"}},
      {"cut before a character that does not fit", "abcd\xC3\xB1z\n", 5, {"abcd"}},
      {"a character that fits whole", "abc\xC3\xB1z\n", 5, {"abc\xC3\xB1"}},
      {"cut inside a three-byte character", "ab\xE2\x82\xAC\xE2\x82\xAC\n", 6, {"ab\xE2\x82\xAC"}},
      {"control-Z is kept for the console", "\x1A\n", 59, {"\x1A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAllLines(c.Input, c.Max), c.Want) << c.What;
}

TEST(HeadlessReadLine, EchoesTheLineAndMovesToTheNextRow) {
  MemoryInput in("Print hola\n");
  HeadlessScreen s(in.Stream());
  ASSERT_NE(s.SetVideoMode(14), 0);
  s.SetTextColor(2);
  s.SetTextPosition(24, 3);
  std::string line;
  ASSERT_EQ(s.ReadLine(line, 59), 1);
  const Framebuffer& fb = s.Pixels();
  // Rows and columns count from 1 and a cell is 8 by 8 pixels: row 24, column 3 covers x 16 to 23
  // and y 184 to 191.
  auto cellHasColour = [&](int row, int column, int colour) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (PhysicalPixel(fb, (column - 1) * 8 + x, (row - 1) * 8 + y) == colour) return true;
    return false;
  };
  // The ten characters of "Print hola" start at column 3 and so end at column 12; column 13 must
  // stay empty.
  EXPECT_TRUE(cellHasColour(24, 3, 2)) << "P";
  EXPECT_TRUE(cellHasColour(24, 12, 2)) << "a";
  EXPECT_FALSE(cellHasColour(24, 13, 2));
  EXPECT_EQ(fb.TextRow, 25);
  EXPECT_EQ(fb.TextColumn, 1);
}

TEST(HeadlessScreen, KeysComeAtOnceAndNothingReachesStandardOutput) {
  MemoryInput in("Quit\n");
  // Capturing starts before the screen is created, so output from its construction would count as
  // well.
  testing::internal::CaptureStdout();
  auto s = CreateHeadlessScreen(in.Stream());
  ASSERT_NE(s->SetVideoMode(18), 0);
  s->SetTextPosition(2, 71);
  s->WriteLine("OPCIONES");
  s->OutText("texto");
  std::string line;
  EXPECT_EQ(s->ReadLine(line, 59), 1);
  // The only line is already read, yet a key still arrives: ReadKey does not depend on the input
  // stream having more.
  EXPECT_EQ(s->ReadKey(), 1);
  EXPECT_EQ(s->WaitUntil(10), kWaitEnded);
  EXPECT_NE(s->SetVideoMode(kStartupMode), 0);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Nobody watches: the clock stands still while drawing, and a wait of any
// length moves it to its end at once, never back.
TEST(HeadlessScreen, TimeIsVirtual) {
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(18), 0);
  EXPECT_EQ(s.Milliseconds(), 0);
  s.Rectangle(0, 0, 639, 479, 1);
  EXPECT_EQ(s.Milliseconds(), 0);
  // The rows share one screen, so their order matters: the wait until 100 comes after 500 and must
  // leave the clock there. The last row, 2 to the power 40, needs a clock wider than 32 bits.
  const struct {
    std::int64_t Until, Clock;
  } waits[] = {{500, 500}, {500, 500}, {100, 500}, {std::int64_t{1} << 40, std::int64_t{1} << 40}};
  for (const auto& w : waits) {
    EXPECT_EQ(s.WaitUntil(w.Until), kWaitEnded);
    EXPECT_EQ(s.Milliseconds(), w.Clock) << w.Until;
  }
}

TEST(HeadlessScreen, NoInputStreamIsTheEndOfInput) {
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(18), 0);
  // At the end of input the caller's string must keep its old content, not be emptied.
  std::string line = "kept";
  EXPECT_EQ(s.ReadLine(line, 59), 0);
  EXPECT_EQ(line, "kept");
}

}  // namespace
}  // namespace screen
