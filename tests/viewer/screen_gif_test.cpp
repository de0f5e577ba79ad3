// The animation recorder, read back with giflib's decoder: the header and
// colours, the rectangle each frame holds, the delays from the clock, rows
// doubled for 640 x 200, and an animation that cannot be written.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/viewer/gif_reading.h"
#include "viewer/screen/framebuffer.h"
#include "viewer/screen/gif_recorder.h"
#include "viewer/screen/headless_screen.h"

namespace screen {
namespace {

using testing_support::Animation;
using testing_support::ReadAnimation;
using testing_support::TempDir;

struct Picture {
  int Width, Height, Highest;
  std::vector<std::uint8_t> Pixels;
  Picture(int width, int height, int highest)
      : Width(width), Height(height), Highest(highest), Pixels(static_cast<std::size_t>(width) * height, 0) {}
  void Fill(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        Pixels[static_cast<std::size_t>(y) * Width + x] = static_cast<std::uint8_t>(colour);
  }
  IndexedPicture View() const { return {Width, Height, Highest, Pixels.data()}; }
};

struct Shot {
  Picture Shown;
  std::int64_t Time;
  bool Played = false;
  PictureArea Touched{0, 0, INT_MAX, INT_MAX};  // where it may differ from the shot before
};

// Records the shots into path; returns what FinishGifRecording said.  The
// stream must close cleanly unless it was bound to fail.
bool Record(const std::string& path, const std::vector<Shot>& shots, bool closeMayFail = false) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  GifRecording r;
  EXPECT_TRUE(StartGifRecording(r, out));
  for (const Shot& s : shots) {
    IndexedPicture view = s.Shown.View();
    view.Touched = s.Touched;
    RecordGifFrame(r, view, s.Time, s.Played);
  }
  const bool finished = FinishGifRecording(r);
  int closed = std::fclose(out);
  EXPECT_TRUE(closeMayFail || closed == 0);
  return finished;
}

TEST(GifDelay, HundredthsRoundedNeverBelowTwo) {
  const struct {
    std::int64_t Ms;
    std::int64_t Delay;
  } cases[] = {{0, 2},
               {-40, 2},
               {14, 2},
               {24, 2},
               {25, 3},
               {100, 10},
               {104, 10},
               {105, 11},
               {1000, 100},
               {655350, 65535},
               {655360, 65536},  // more than a frame holds: the recorder shares it out
               {std::int64_t{1} << 40, 109951162778}};
  for (const auto& c : cases) EXPECT_EQ(GifDelay(c.Ms), c.Delay) << c.Ms << " ms";
}

// A dot moving over a 640 x 480 picture with a fixed mark, as playback
// draws it: the mark alone, then a dot, then that dot erased and another
// drawn.
std::vector<Picture> MovingDot() {
  Picture first(640, 480, 15);
  first.Fill(0, 0, 639, 0, 15);  // a line along the top
  Picture second = first;
  second.Fill(100, 200, 100, 200, 14);
  Picture third = first;
  third.Fill(300, 50, 301, 51, 4);
  return {first, second, third};
}

// Each frame holds just the rectangle that changed.
TEST(GifRecorder, EachFrameHoldsTheSmallestChangedRectangle) {
  TempDir dir;
  const std::vector<Picture> dot = MovingDot();
  const Picture &first = dot[0], &second = dot[1], &third = dot[2];
  Picture fourth = third;  // the same picture later: no frame of its own
  std::vector<Shot> shots = {{first, 0}, {second, 20}, {third, 520}, {fourth, 900}, {first, 1900}};
  ASSERT_TRUE(Record(dir / "a.gif", shots));

  Animation a = ReadAnimation(dir / "a.gif");
  ASSERT_TRUE(a.Read);
  EXPECT_EQ(a.Version, "GIF89a");
  EXPECT_EQ(a.Width, 640);
  EXPECT_EQ(a.Height, 480);
  EXPECT_TRUE(a.LoopsForEver);
  ASSERT_EQ(a.Colours.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    Rgb c = ModeColour(15, i);
    EXPECT_EQ(a.Colours[i].Red, c.R);
    EXPECT_EQ(a.Colours[i].Green, c.G);
    EXPECT_EQ(a.Colours[i].Blue, c.B);
  }
  // Inside a rectangle the pixels that did not change are transparent, in
  // the lowest colour that none of the changed pixels has.
  const struct {
    int Left, Top, Width, Height, Delay, Transparent;
    const Picture* Shows;
  } expected[] = {
      {0, 0, 640, 480, 2, NO_TRANSPARENT_COLOR, &first},  // 20 ms
      {100, 200, 1, 1, 50, 0, &second},                   // 500 ms
      {100, 50, 202, 151, 138, 1, &third},                // held through the equal picture, 1380 ms
      {300, 50, 2, 2, 300, 1, &first},                    // the last frame holds three seconds
  };
  ASSERT_EQ(a.Frames.size(), std::size(expected));
  for (std::size_t i = 0; i < a.Frames.size(); ++i) {
    const auto& f = a.Frames[i];
    const auto& e = expected[i];
    EXPECT_EQ(f.Left, e.Left) << i;
    EXPECT_EQ(f.Top, e.Top) << i;
    EXPECT_EQ(f.Width, e.Width) << i;
    EXPECT_EQ(f.Height, e.Height) << i;
    EXPECT_EQ(f.Delay, e.Delay) << i;
    EXPECT_EQ(f.Disposal, DISPOSE_DO_NOT) << i;
    EXPECT_EQ(f.Transparent, e.Transparent) << i;
    EXPECT_TRUE(f.Picture == e.Shows->Pixels) << "frame " << i << " composited";
  }
}

// Told where each picture may have changed, the recorder looks only
// there, and writes the same animation as when it looks everywhere: the
// area may be larger than the change, run past the picture, or be empty.
TEST(GifRecorder, LooksForChangesOnlyWhereThePictureWasTouched) {
  TempDir dir;
  const std::vector<Picture> dot = MovingDot();
  const Picture &first = dot[0], &second = dot[1], &third = dot[2];
  Picture fourth = third;
  fourth.Fill(639, 479, 639, 479, 9);
  std::vector<Shot> everywhere = {{first, 0}, {second, 20}, {third, 520}, {third, 900}, {fourth, 950}, {first, 1900}};
  std::vector<Shot> touched = everywhere;
  touched[1].Touched = {100, 200, 100, 200};
  touched[2].Touched = {90, 40, 400, 300};
  touched[3].Touched = {};
  touched[4].Touched = {639, 479, 639, 479};
  touched[5].Touched = {-50, -50, 5000, 5000};
  ASSERT_TRUE(Record(dir / "everywhere.gif", everywhere));
  ASSERT_TRUE(Record(dir / "touched.gif", touched));
  EXPECT_EQ(testing_support::ReadFileBytes(dir / "touched.gif"),
            testing_support::ReadFileBytes(dir / "everywhere.gif"));
  EXPECT_EQ(ReadAnimation(dir / "touched.gif").Frames.size(), 5u);

  // A change outside the area is taken as no change at all.
  std::vector<Shot> hidden = {{first, 0}, {second, 20}};
  hidden[1].Touched = {0, 0, 99, 479};
  ASSERT_TRUE(Record(dir / "hidden.gif", hidden));
  EXPECT_EQ(ReadAnimation(dir / "hidden.gif").Frames.size(), 1u);
}

// Frames of a playback that look alike are written as one, shown as long
// as all of them: each for its own time and at least the shortest delay,
// so that a slow part of the motion does not run faster.  A picture a
// command left unchanged adds nothing.
TEST(GifRecorder, PlayedFramesThatLookAlikeKeepTheirTime) {
  Picture still(640, 480, 15);
  Picture moved = still;
  moved.Fill(7, 7, 7, 7, 15);
  const struct {
    const char* Name;
    std::vector<Shot> Shots;
    std::vector<int> Delays;
  } cases[] = {
      {"played without pauses", {{still, 0, true}, {still, 0, true}, {still, 0, true}, {moved, 0, true}}, {6, 300}},
      {"played with pauses", {{still, 0, true}, {still, 100, true}, {still, 230, true}, {moved, 330, true}}, {33, 300}},
      {"commands that change nothing", {{still, 0}, {still, 0}, {still, 40}, {moved, 100}}, {10, 300}},
      {"a played frame then a command", {{still, 0, true}, {still, 0}, {moved, 0, true}}, {2, 300}},
      {"the last frame after its played frames", {{still, 0, true}, {moved, 0, true}, {moved, 50, true}}, {2, 305}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(Record(dir / "a.gif", c.Shots)) << c.Name;
    Animation a = ReadAnimation(dir / "a.gif");
    std::vector<int> delays;
    for (const auto& f : a.Frames) delays.push_back(f.Delay);
    EXPECT_EQ(delays, c.Delays) << c.Name;
  }
}

// The pixels of a rectangle that did not change are written in a colour
// that none of the changed ones has, made transparent; when the changes
// use all sixteen colours there is none, and every pixel is written as
// it is.
TEST(GifRecorder, ChangesInEveryColourLeaveNoneToBeTransparent) {
  const struct {
    const char* Name;
    int Colours;      // the changed pixels' colours: 0 to Colours - 1
    int Transparent;  // of the frame that holds them
  } cases[] = {
      {"all sixteen", 16, NO_TRANSPARENT_COLOR},
      {"all but the highest", 15, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Row 10 changes in every colour; row 11, which its first pixel
    // brings into the rectangle, stays as it was.
    Picture before(640, 480, 15);
    before.Fill(0, 11, c.Colours - 1, 11, 5);
    Picture after = before;
    for (int x = 0; x < c.Colours; ++x) {
      before.Fill(x, 10, x, 10, (x + 1) % c.Colours);
      after.Fill(x, 10, x, 10, x);
    }
    after.Fill(0, 11, 0, 11, 9);
    TempDir dir;
    ASSERT_TRUE(Record(dir / "a.gif", {{before, 0}, {after, 20}}));
    Animation a = ReadAnimation(dir / "a.gif");
    ASSERT_EQ(a.Frames.size(), 2u);
    const auto& f = a.Frames[1];
    EXPECT_EQ(f.Left, 0);
    EXPECT_EQ(f.Top, 10);
    EXPECT_EQ(f.Width, c.Colours);
    EXPECT_EQ(f.Height, 2);
    EXPECT_EQ(f.Transparent, c.Transparent);
    EXPECT_TRUE(f.Picture == after.Pixels) << "composited";
  }
}

// A frame's delay holds at most 655.35 s.  A longer one, of one pause or
// banked over frames that looked alike, is shared out evenly between the
// frame and as few frames after it as it takes, which draw nothing, so
// that the animation lasts as long as the screen's clock ran.
TEST(GifRecorder, ADelayLongerThanAFrameHoldsGoesOnInFramesThatDrawNothing) {
  Picture still(640, 480, 15);
  still.Fill(0, 0, 639, 0, 15);
  Picture moved = still;
  moved.Fill(7, 7, 7, 7, 14);
  const struct {
    const char* Name;
    std::vector<Shot> Shots;
    std::vector<int> Delays;
    std::size_t StillFrames;  // the frames that show still; the others show moved
  } cases[] = {
      {"as long as one frame holds", {{still, 0}, {moved, 655350}}, {65535, 300}, 1},
      {"one pause of a thousand seconds", {{still, 0}, {moved, 1000000}}, {50000, 50000, 300}, 2},
      {"just over: no share below the shortest delay", {{still, 0}, {moved, 655360}}, {32768, 32768, 300}, 2},
      // 80000 hundredths, which the field alone would take as 14464.
      {"banked over played frames that look alike",
       {{still, 0, true}, {still, 300000, true}, {still, 600000, true}, {moved, 800000, true}},
       {40000, 40000, 300},
       2},
      {"the last frame's three seconds on top", {{still, 0}, {moved, 0}, {moved, 655350, true}}, {2, 32918, 32917}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    ASSERT_TRUE(Record(dir / "a.gif", c.Shots));
    Animation a = ReadAnimation(dir / "a.gif");
    ASSERT_TRUE(a.Read);
    std::vector<int> delays;
    for (const auto& f : a.Frames) delays.push_back(f.Delay);
    EXPECT_EQ(delays, c.Delays);
    for (std::size_t i = 0; i < a.Frames.size(); ++i)
      EXPECT_TRUE(a.Frames[i].Picture == (i < c.StillFrames ? still : moved).Pixels) << "frame " << i;
  }
}

TEST(GifRecorder, RecordsTwoHundredRowModesWithEveryRowTwice) {
  TempDir dir;
  Picture first(640, 200, 1);
  first.Fill(0, 0, 639, 199, 1);
  Picture second = first;
  second.Fill(10, 100, 12, 101, 0);
  ASSERT_TRUE(Record(dir / "cga.gif", {{first, 0}, {second, 40}}));

  Animation a = ReadAnimation(dir / "cga.gif");
  ASSERT_TRUE(a.Read);
  EXPECT_EQ(a.Width, 640);
  EXPECT_EQ(a.Height, 400);
  // In mode 6 colour 1 is white.
  ASSERT_EQ(a.Colours.size(), 16u);
  EXPECT_EQ(a.Colours[1].Red, 255);
  EXPECT_EQ(a.Colours[1].Blue, 255);
  ASSERT_EQ(a.Frames.size(), 2u);
  EXPECT_EQ(a.Frames[1].Top, 200);
  EXPECT_EQ(a.Frames[1].Height, 4);
  EXPECT_EQ(a.Frames[1].Left, 10);
  EXPECT_EQ(a.Frames[1].Width, 3);
  EXPECT_TRUE(a.Frames[0].Picture == testing_support::RowsDoubled(first.Pixels, 640, 200));
  EXPECT_TRUE(a.Frames[1].Picture == testing_support::RowsDoubled(second.Pixels, 640, 200));
}

// The screen records what its framebuffer shows, on its own clock.
TEST(GifRecorder, TheHeadlessScreenRecordsItsFramebufferOnItsVirtualClock) {
  TempDir dir;
  common::AtomicOutput out;
  ASSERT_EQ(common::OpenOutput(out, dir / "s.gif"), 0);
  HeadlessScreen s(nullptr);
  ASSERT_NE(s.SetVideoMode(14), 0);
  ASSERT_TRUE(s.StartRecording(out));
  s.RecordFrame(kChangedPicture);
  s.SetColor(4);
  s.PutPixel(5, 6);
  s.WaitUntil(70);  // the picture before is shown until 70 ms
  s.RecordFrame(kChangedPicture);
  s.WaitUntil(1070);
  s.RecordFrame(kChangedPicture);  // nothing changed
  ASSERT_TRUE(s.FinishRecording());
  ASSERT_EQ(common::CommitOutput(out), 0);

  Animation a = ReadAnimation(dir / "s.gif");
  ASSERT_EQ(a.Frames.size(), 2u);
  EXPECT_EQ(a.Frames[0].Delay, 7);
  EXPECT_EQ(a.Frames[1].Delay, 300);
  EXPECT_EQ(a.Frames[1].Picture[12 * 640 + 5], 4);
  EXPECT_EQ(a.Frames[1].Picture[13 * 640 + 5], 4);
  EXPECT_EQ(s.Pixels().Pixels[6 * 640 + 5], 4);
}

TEST(GifRecorder, FailsWhenTheAnimationCannotBeWritten) {
  Picture picture(640, 480, 15);
  for (int y = 0; y < 480; ++y)  // too much to stay in the stream's buffer
    for (int x = 0; x < 640; ++x) picture.Fill(x, y, x, y, (x * 7 + y * 13 + x * y) % 16);
  TempDir dir;
  EXPECT_FALSE(Record("/dev/full", {{picture, 0}}, true)) << "a full disk";
  EXPECT_FALSE(Record(dir / "none.gif", {})) << "no frame at all";

  // Stopped, nothing more reaches the stream.
  std::FILE* out = std::fopen((dir / "stopped.gif").c_str(), "wb");
  GifRecording r;
  ASSERT_TRUE(StartGifRecording(r, out));
  RecordGifFrame(r, picture.View(), 0, false);
  const long header = std::ftell(out);
  StopGifRecording(r);
  StopGifRecording(r);
  EXPECT_FALSE(FinishGifRecording(r));
  EXPECT_EQ(std::ftell(out), header);
  std::fclose(out);
}

}  // namespace
}  // namespace screen
