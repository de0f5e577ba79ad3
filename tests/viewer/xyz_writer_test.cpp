// The trajectory as extended XYZ: the text of each frame, the coordinates
// a system does not have, the frame times, numbers that read back exactly,
// and a write that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/memory_streams.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/export/xyz_writer.h"

namespace {

using viewer_test::ViewerFixture;

// A failed write is reported here, but the text is still returned, so the caller's comparison
// shows how far it came.
std::string XyzText(const viewer::Viewer& v) {
  testing_support::CapturedOutput out;
  EXPECT_EQ(viewer::WriteXyz(v.Store, v.Environment, out.Stream()), 0);
  return out.Text();
}

TEST(XyzWriter, WritesEveryFrameWithTheMissingCoordinatesZero) {
  const struct {
    const char* Name;
    int Dimension, Bodies;
    // Frame after frame, body after body. SetStore works out the number of frames: 12 values in 3
    // dimensions for 2 bodies make 2.
    std::vector<float> Elements;
    float IncTemporal;
    // A frame's time is its index times Steep times IncTemporal: frame 2 with 4 and 0.25 is at 2.
    int Steep;
    const char* Text;
  } cases[] = {
      {"3D",
       3,
       2,
       {1, 2, 3, 4, 5, 6, -1, -2, -3, 0.5f, 0.25f, 0},
       0.5f,
       1,
       "2\nProperties=body:S:1:pos:R:3 Time=0\nB0 1 2 3\nB1 4 5 6\n"
       "2\nProperties=body:S:1:pos:R:3 Time=0.5\nB0 -1 -2 -3\nB1 0.5 0.25 0\n"},
      {"2D",
       2,
       1,
       {1.5f, -2, 3, 4},
       2,
       1,
       "1\nProperties=body:S:1:pos:R:3 Time=0\nB0 1.5 -2 0\n"
       "1\nProperties=body:S:1:pos:R:3 Time=2\nB0 3 4 0\n"},
      {"1D", 1, 3, {7, 8, 9}, 1, 1, "3\nProperties=body:S:1:pos:R:3 Time=0\nB0 7 0 0\nB1 8 0 0\nB2 9 0 0\n"},
      // The file kept every 4th record: the stored frames are 4 steps apart.
      {"Steep 4",
       1,
       1,
       {0, 1, 2},
       0.25f,
       4,
       "1\nProperties=body:S:1:pos:R:3 Time=0\nB0 0 0 0\n"
       "1\nProperties=body:S:1:pos:R:3 Time=1\nB0 1 0 0\n"
       "1\nProperties=body:S:1:pos:R:3 Time=2\nB0 2 0 0\n"},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.SetStore(c.Dimension, c.Bodies, c.Elements);
    f.v.Environment.IncTemporal = c.IncTemporal;
    f.v.Environment.Steep = static_cast<std::int16_t>(c.Steep);
    EXPECT_EQ(XyzText(f.v), c.Text) << c.Name;
  }
}

// Nine significant digits: every single-precision value reads back as
// itself, and the time is the frame's in the file's own IncTemporal.
TEST(XyzWriter, NumbersReadBackExactly) {
  // Includes the largest float, the smallest normal one, a negative zero and a subnormal: 6.0e-45
  // is stored as the nearest multiple of the smallest step, hence 5.60519386e-45 below.
  const std::vector<float> values = {0.1f,        -1e-7f, 1234567.9f, 16777216.0f, 3.40282347e38f, 1.17549435e-38f,
                                     2.0f / 3.0f, -0.0f,  6.0e-45f};
  const std::vector<std::string> texts = {"0.100000001",    "-1.00000001e-07", "1234567.88",  "16777216",
                                          "3.40282347e+38", "1.17549435e-38",  "0.666666687", "-0",
                                          "5.60519386e-45"};
  ViewerFixture f;
  std::vector<float> elements;
  // Each value fills all three coordinates of its own body, so the store holds one frame of nine
  // bodies.
  for (float x : values) elements.insert(elements.end(), {x, x, x});
  f.SetStore(3, static_cast<int>(values.size()), elements);
  f.v.Environment.IncTemporal = 0.1f;
  std::string text = XyzText(f.v);
  // Skips the count line and the properties line; at is then the start of B0.
  std::size_t at = text.find('\n', text.find('\n') + 1) + 1;
  for (std::size_t b = 0; b < values.size(); ++b) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    const std::string& t = texts[b];
    std::string expected = std::string("B") + std::to_string(b);
    for (int d = 0; d < 3; ++d) expected += " " + t;
    EXPECT_EQ(line, expected);
    // Negative and positive zero compare equal here, so only the text comparison above guards the
    // sign.
    EXPECT_EQ(std::strtof(t.c_str(), nullptr), values[b]) << t;
    at = end + 1;
  }
  // Nothing may follow the last body.
  EXPECT_EQ(at, text.size());

  ViewerFixture g;
  // Four values make four frames, the last at three times IncTemporal. The product must be taken
  // in more than single precision: rounded to a float it would print as 0.300000012.
  g.SetStore(1, 1, std::vector<float>(4, 0.0f));
  g.v.Environment.IncTemporal = 0.1f;  // 0.100000001490116 in single precision
  EXPECT_NE(XyzText(g.v).find("Time=0.300000004\n"), std::string::npos);
}

TEST(XyzWriter, AFailedWriteIsReported) {
  ViewerFixture f;
  f.SetStore(3, 1, {1, 2, 3});
  // This Linux device opens normally but fails every write as if the disk were full.
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(out, nullptr);
  // Without a buffer the error occurs during the write itself, not first in fclose, when the
  // result is already returned.
  std::setvbuf(out, nullptr, _IONBF, 0);
  EXPECT_EQ(viewer::WriteXyz(f.v.Store, f.v.Environment, out), 1);
  std::fclose(out);
}

}  // namespace
