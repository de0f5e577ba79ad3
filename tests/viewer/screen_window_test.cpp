// The window back end where no window can be shown, and its choice of
// scale.  The real window is tested under an X server by scripts/window-test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "viewer/screen/backends.h"
#include "viewer/screen/framebuffer.h"
#include "viewer/screen/sdl_screen.h"

namespace screen {
namespace {

// SDL falls back to these drivers when there is no display; they must
// count as no display, so that the viewer reports it instead of running
// invisibly.
TEST(WindowScreen, WindowlessVideoDriversMeanNoDisplay) {
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_VIDEODRIVER", driver, 1);
    auto s = CreateWindowScreen("sin pantalla", 1, "rundavex");
    testing::internal::CaptureStderr();
    EXPECT_EQ(s->SetVideoMode(18), 0);
    // The reason in the system's words; the console's message is the display step's.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("rundavex: no graphical display (") + driver + "): try --headless\n");
    std::string line;
    EXPECT_EQ(s->ReadLine(line, 59), 0);
    EXPECT_EQ(s->ReadKey(), 0);
    EXPECT_NE(s->SetVideoMode(kStartupMode), 0);
  }
  unsetenv("SDL_VIDEODRIVER");
}

TEST(WindowScreen, UnknownModeFailsWithoutOpeningAnything) {
  SdlScreen s("modo", 1, "rundavex");
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.SetVideoMode(13), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WindowScreen, ScaleIsTheLargestThatFitsAndAtLeastOne) {
  struct Case {
    int DesktopW, DesktopH, W, H, Scale;
  };
  for (Case c : {Case{1280, 1024, 640, 480, 2}, Case{1920, 1080, 640, 480, 2}, Case{1920, 1080, 640, 400, 2},
                 Case{2560, 1440, 640, 400, 3}, Case{3840, 2160, 640, 480, 4}, Case{800, 600, 640, 480, 1},
                 Case{320, 200, 640, 480, 1}, Case{0, 0, 640, 480, 1}})
    EXPECT_EQ(FittingScale(c.DesktopW, c.DesktopH, c.W, c.H), c.Scale)
        << c.DesktopW << "x" << c.DesktopH << " for " << c.W << "x" << c.H;
}

// A window too large for the window system (or for an int to count its
// pixels) is refused before it is asked for.
TEST(WindowScreen, AWindowMustStayWithinTheWindowSystemsCoordinates) {
  struct Case {
    int W, H, Scale, Fits;
  };
  for (Case c : {Case{640, 480, 1, 1}, Case{640, 400, 51, 1}, Case{640, 400, 52, 0}, Case{640, 480, 68, 0},
                 Case{640, 480, 2147483647, 0}})
    EXPECT_EQ(WindowFits(c.W, c.H, c.Scale), c.Fits) << c.W << "x" << c.H << " at " << c.Scale;
}

// The command line refuses a scale above kLargestWindowScale: every mode's
// window exists at that scale, and at the next one none does.
TEST(WindowScreen, TheLargestScaleIsTheLastAtWhichEveryModesWindowExists) {
  for (int mode : {kCgaMode, kEgaMode, kVgaMode}) {
    const VideoModeInfo* m = FindVideoMode(mode);
    ASSERT_NE(m, nullptr);
    const int shownHeight = m->Height * ShownRowFactor(m->Height);
    EXPECT_TRUE(WindowFits(m->Width, shownHeight, kLargestWindowScale)) << "mode " << mode;
    EXPECT_FALSE(WindowFits(m->Width, shownHeight, kLargestWindowScale + 1)) << "mode " << mode;
  }
}

}  // namespace
}  // namespace screen
