// Playback and projection by their pixels on the recording screen: where
// points land, which frames are drawn in which order, what stays, how long
// a frame is shown on the screen's clock, and the dotted axes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "tests/viewer/viewer_fixture.h"
#include "viewer/display/playback.h"

namespace {

using viewer_test::ViewerFixture;
using Dot = ViewerFixture::Dot;

// Physical pixel of a drawing-area point, in the frame colour of VGA.
Dot At(int x, int y, int colour = 15) { return {x + 3, y + 3, colour}; }

void SetView(viewer::ViewSettings& s, int escala, int cx, int cy) {
  s.Escala = static_cast<std::int16_t>(escala);
  s.CentroX = static_cast<std::int16_t>(cx);
  s.CentroY = static_cast<std::int16_t>(cy);
}

void SetEye(viewer::ViewSettings& s, viewer::Projection& eye, float x, float y, float z) {
  s.OjoX = x;
  s.OjoY = y;
  s.OjoZ = z;
  viewer::RecomputeNormalisers(s, eye);
}

TEST(RecomputeNormalisers, FollowsTheEyeOrIsBypassed) {
  struct {
    float X, Y, Z;
    float Horizontal, Vertical;
  } cases[] = {
      {10, 10, 10, static_cast<float>(1 / std::sqrt(200.0)), static_cast<float>(1 / std::sqrt(60000.0))},
      {0, 0, 10, 1, 1},
      {10, 0, 10, 1, 1},
      {0, 10, 10, 1, 1},
      {3, 4, 0, 0.2f, 0.04f},
  };
  for (const auto& c : cases) {
    viewer::ViewSettings s;
    viewer::Projection eye;
    SetEye(s, eye, c.X, c.Y, c.Z);
    EXPECT_FLOAT_EQ(eye.Horizontal, c.Horizontal) << c.X << " " << c.Y << " " << c.Z;
    EXPECT_FLOAT_EQ(eye.Vertical, c.Vertical) << c.X << " " << c.Y << " " << c.Z;
  }
}

TEST(ProjectAndPlot, DrawsThePointSeenFromTheEye) {
  struct {
    float EyeX, EyeY, EyeZ;
    int CentreX, CentreY;
    float X, Y, Z;
    int Px, Py;
  } cases[] = {
      {10, 10, 10, 300, 250, 1, 0, 0, 307, 245},
      {10, 10, 10, 300, 250, 0, 1, 0, 292, 245},
      {10, 10, 10, 300, 250, 0, 0, 1, 300, 258},
      {10, 10, 10, 300, 250, 0, 0, 0, 300, 250},
      // u is rounded to single precision before it is scaled: 8.8999996
      // gives 388.999, where the 8.9000000 of double precision gives 389.
      {10, 10, 10, 300, 100, 7.2728f, -5.3137f, -2.9054f, 388, 68},
      // the bypassed eye: z plays no part
      {0, 10, 10, 300, 250, 1, 2, 5, 310, 230},
      {10, 0, 10, 300, 250, 1, 2, 5, 310, 230},
      {0, 0, 10, 300, 250, -1, -2, 5, 290, 270},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.SetUpScreen();
    SetView(f.v.Settings, 10, c.CentreX, c.CentreY);
    SetEye(f.v.Settings, f.v.Eye, c.EyeX, c.EyeY, c.EyeZ);
    viewer::ProjectAndPlot(f.PlaybackContext(), c.X, c.Y, c.Z);
    EXPECT_EQ(f.DrawnDots(), std::vector<Dot>{At(c.Px, c.Py)}) << c.X << " " << c.Y << " " << c.Z;
  }
}

// One body per frame, the frames given as (x, y).
void SetPath(ViewerFixture& f, const std::vector<std::pair<float, float>>& path) {
  std::vector<float> elements;
  for (auto [x, y] : path) elements.insert(elements.end(), {x, y});
  f.SetStore(2, 1, elements);
}

TEST(Play2D, PutsPositiveYUpAndTruncatesTowardZero) {
  struct {
    float X, Y;
    std::vector<Dot> Expected;
  } cases[] = {
      {1.5f, -2.25f, {At(315, 272)}},
      {-30.05f, 0, {At(0, 250)}},    // -0.5 truncates to column 0...
      {-29.96f, 0, {At(0, 250)}},    // ...as 0.4 does
      {-30.2f, 0, {}},               // -2 lies outside the drawing area
      {6553.6f, 0, {At(300, 250)}},  // 65836 keeps its low 16 bits
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.SetUpScreen();
    SetView(f.v.Settings, 10, 300, 250);
    f.v.Settings.Marca = 1;
    SetPath(f, {{c.X, c.Y}, {0, 0}});
    EXPECT_EQ(viewer::Play2D(f.PlaybackContext(), 1, 0), 0);
    EXPECT_EQ(f.DrawnDots(), c.Expected) << c.X << " " << c.Y;
  }
}

TEST(Play2D, DrawsAOneDimensionalSystemOnTheHorizontalAxis) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 10, 300, 250);
  f.v.Settings.Marca = 1;
  f.SetStore(1, 2, {1, 2, 3, 4});  // two frames of two bodies
  viewer::Play2D(f.PlaybackContext(), 1, 0);
  EXPECT_EQ(f.DrawnDots(), (std::vector<Dot>{At(310, 250), At(320, 250)}));
}

TEST(Play3D, ProjectsEveryBody) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 10, 300, 250);
  f.v.Settings.Marca = 1;
  f.SetStore(3, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
  viewer::Play3D(f.PlaybackContext(), 1, 0);
  EXPECT_EQ(f.DrawnDots(), (std::vector<Dot>{At(307, 245), At(300, 258)}));
}

// Frame f of the path is drawn at column f, so with every frame erased the
// one dot on the screen at each pause tells which frame is shown.
std::vector<int> FramesShown(int storedFrames, int step) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 1, 0, 10);
  std::vector<std::pair<float, float>> path;
  for (int i = 0; i < storedFrames; ++i) path.push_back({static_cast<float>(i), 0.0f});
  SetPath(f, path);
  std::vector<int> shown;
  f.screen.OnWait = [&](testing_support::RecordingScreen&) {
    auto dots = f.DrawnDots();
    if (dots.size() == 1)
      shown.push_back(dots[0].X - 3);
    else
      ADD_FAILURE() << dots.size() << " dots during a pause";
  };
  viewer::Play2D(f.PlaybackContext(), static_cast<std::int16_t>(step), 0);
  EXPECT_TRUE(f.DrawnDots().empty());  // Marca 0: nothing stays
  return shown;
}

std::vector<int> Range(int from, int to, int step) {
  std::vector<int> r;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) r.push_back(i);
  return r;
}

TEST(Play2D, NeverDrawsTheLastStoredFrame) {
  struct {
    int Stored, Step;
    std::vector<int> Shown;
  } cases[] = {
      {100, 1, Range(0, 98, 1)},
      {100, 10, Range(0, 90, 10)},
      {1, 1, {}},
      {0, 1, {}},
      {5, 0, {0, 1, 2, 3}},         // step 0 is taken as 1
      {100, -1, Range(98, 0, -1)},  // backwards from the last drawn frame
      {100, -10, Range(98, 8, -10)},
      {2, -1, {0}},
      {1, -1, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FramesShown(c.Stored, c.Step), c.Shown) << c.Stored << " frames, step " << c.Step;
}

TEST(Play2D, MarkedFramesStayAsTraces) {
  struct {
    int Marca, Step;
    std::vector<int> Left;
  } cases[] = {
      {2, 1, Range(0, 98, 2)},
      {3, 2, Range(0, 96, 6)},  // the frames the walk meets that are multiples of 3
      {-2, 1, Range(0, 98, 2)},
      {0, 1, {}},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.SetUpScreen();
    SetView(f.v.Settings, 1, 0, 10);
    f.v.Settings.Marca = static_cast<std::int16_t>(c.Marca);
    std::vector<std::pair<float, float>> path;
    for (int i = 0; i < 100; ++i) path.push_back({static_cast<float>(i), 0.0f});
    SetPath(f, path);
    viewer::Play2D(f.PlaybackContext(), static_cast<std::int16_t>(c.Step), 0);
    std::vector<int> left;
    for (const auto& d : f.DrawnDots()) left.push_back(d.X - 3);
    EXPECT_EQ(left, c.Left) << "Marca " << c.Marca << ", step " << c.Step;
  }
}

TEST(Play2D, ErasingAlsoClearsEarlierDotsUnderTheMotionAndKeepsTheColour) {
  ViewerFixture f(viewer::kEga);
  f.SetUpScreen();
  SetView(f.v.Settings, 1, 0, 10);
  f.screen.PutPixel(5, 10);   // an earlier mark where frame 5 passes
  f.screen.PutPixel(50, 50);  // and one elsewhere
  std::vector<std::pair<float, float>> path;
  for (int i = 0; i < 10; ++i) path.push_back({static_cast<float>(i), 0.0f});
  SetPath(f, path);
  f.screen.SetColor(4);
  viewer::Play2D(f.PlaybackContext(), 1, 0);
  EXPECT_EQ(f.DrawnDots(), std::vector<Dot>{At(50, 50)});
  EXPECT_EQ(f.screen.GetColor(), 4);
}

TEST(Play2D, ShowsEachFrameForTheDelayOnTheScreensClock) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 1, 0, 10);
  SetPath(f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  f.screen.Now = 1000;
  std::vector<int> shown;  // the frame on the screen as each pause begins
  f.screen.OnWait = [&](testing_support::RecordingScreen&) { shown.push_back(f.DrawnDots().at(0).X - 3); };
  EXPECT_EQ(viewer::Play2D(f.PlaybackContext(), 1, 500), screen::kWaitEnded);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
  const std::vector<testing_support::RecordingScreen::Wait> waits = f.screen.Waits;
  ASSERT_EQ(waits.size(), 3u);
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i].From, 1000 + 500 * static_cast<std::int64_t>(i)) << i;
    EXPECT_EQ(waits[i].To, waits[i].From + 500) << i;
  }
}

// Each frame is recorded once it is drawn, before its pause, so the
// recording shows every frame for its pause.
TEST(Play2D, RecordsEachFrameBeforeItsPause) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 1, 0, 10);
  SetPath(f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  f.screen.KeepFramePictures = true;
  viewer::Play2D(f.PlaybackContext(), 1, 40);
  ASSERT_EQ(f.screen.Frames.size(), 3u);
  for (int frame = 0; frame < 3; ++frame) {
    const auto& recorded = f.screen.Frames[frame];
    EXPECT_EQ(recorded.Time, 40 * frame);
    EXPECT_EQ(recorded.Kind, screen::kPlayedFrame);
    EXPECT_EQ(recorded.Pixels[(10 + 3) * testing_support::RecordingScreen::kWidth + frame + 3], 15)
        << "frame " << frame << " is on the recorded picture";
  }
}

TEST(Play2D, NoDelayStillLetsTheScreenLookAtItsEventsEveryFrame) {
  for (int delay : {0, -100, INT32_MIN}) {
    ViewerFixture f;
    f.SetUpScreen();
    SetPath(f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    viewer::Play2D(f.PlaybackContext(), 1, delay);
    EXPECT_EQ(f.screen.Waits.size(), 3u) << delay;
    EXPECT_EQ(f.screen.Now, 0) << delay;
  }
}

// A closed window or an Esc ends the playback at once: the frame on the
// screen stays, nothing more is drawn or erased.
TEST(Play2D, StopsWhenThePauseIsCutShort) {
  struct {
    std::int64_t WaitsBeforeClose, EscapeAtWait;
    int Ended;
  } cases[] = {
      {3, 0, screen::kWindowClosed},
      {-1, 4, screen::kWaitCut},
  };
  for (const auto& c : cases) {
    ViewerFixture f;
    f.SetUpScreen();
    SetView(f.v.Settings, 1, 0, 10);
    f.v.Settings.Marca = 5;
    std::vector<std::pair<float, float>> path;
    for (int i = 0; i < 20; ++i) path.push_back({static_cast<float>(i), 0.0f});
    SetPath(f, path);
    f.screen.WaitsBeforeClose = c.WaitsBeforeClose;
    f.screen.EscapeAtWait = c.EscapeAtWait;
    EXPECT_EQ(viewer::Play2D(f.PlaybackContext(), 1, 1000), c.Ended);
    // Frame 0 stays as a mark; the fourth frame was up when the pause ended.
    EXPECT_EQ(f.DrawnDots(), (std::vector<Dot>{At(0, 10), At(3, 10)})) << c.Ended;
    EXPECT_EQ(f.screen.Waits.size(), 4u);
    EXPECT_EQ(f.screen.GetColor(), 15);
  }
}

// The axes drawn with the bypassed eye, Escala 30 and centre (100, 100): the
// x axis lies on row 100 and the y axis on column 100.
std::vector<Dot> AxisDots(int marca, float half) {
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 30, 100, 100);
  SetEye(f.v.Settings, f.v.Eye, 0, 10, 10);
  f.v.Settings.Marca = static_cast<std::int16_t>(marca);
  f.v.Settings.AxisHalfLength = half;
  viewer::DrawAxes(f.PlaybackContext(), *f.v.Profile);
  return f.DrawnDots();
}

std::set<int> ColumnsOnRow(const std::vector<Dot>& dots, int row) {
  std::set<int> columns;
  for (const auto& d : dots)
    if (d.Y - 3 == row) columns.insert(d.X - 3);
  return columns;
}

TEST(DrawAxes, WalksEachAxisInSinglePrecision) {
  struct {
    int Marca;
    float Half;
    std::set<int> Row;  // the x axis, and the centre where the y and z axes cross it
    size_t Dots;        // all three axes
  } cases[] = {
      {2, 1, {70, 85, 100, 115}, 4 + 3},
      // 1/3 added in single precision reaches 0.99999994 before 1, so a
      // seventh dot stands just short of +1 (column 129, not 130); the x
      // axis passes 0 a hair below it (column 99).
      {3, 1, {70, 79, 89, 99, 100, 109, 119, 129}, 7 + 7},
      {-2, 1, {70, 85, 100, 115}, 4 + 3},
      {2, 0, {}, 0},
      {2, -1, {}, 0},
      {0, 1, {}, 0},
  };
  for (const auto& c : cases) {
    auto dots = AxisDots(c.Marca, c.Half);
    EXPECT_EQ(ColumnsOnRow(dots, 100), c.Row) << "Marca " << c.Marca << ", half " << c.Half;
    EXPECT_EQ(dots.size(), c.Dots) << "Marca " << c.Marca << ", half " << c.Half;
  }
}

TEST(DrawAxes, EndsAWalkWhoseStepIsLostInRounding) {
  // From -1e9 a step of 1 does not change a single-precision t; with
  // Escala 0 every dot lands on the centre.
  ViewerFixture f;
  f.SetUpScreen();
  SetView(f.v.Settings, 0, 100, 100);
  f.v.Settings.Marca = 1;
  f.v.Settings.AxisHalfLength = 1e9f;
  viewer::DrawAxes(f.PlaybackContext(), *f.v.Profile);
  EXPECT_EQ(f.DrawnDots(), std::vector<Dot>{At(100, 100)});
}

}  // namespace
