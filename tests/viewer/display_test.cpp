// The display set-up: starting settings, the layout of each adapter pixel
// by pixel, the failure to set the mode, the script, the saved picture and
// the recorded animation.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "tests/run_program.h"
#include "tests/viewer/gif_reading.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/console/console_script.h"
#include "viewer/display/display.h"
#include "viewer/display_step.h"
#include "viewer/export/session_outputs.h"
#include "viewer/program_texts.h"

namespace {

using viewer_test::ViewerFixture;

// What one adapter's layout must look like. Height is the number of rows its mode shows and
// PromptSeparatorY the row of the line above the prompt; the other edges are the same for all
// three adapters, so the tests hold them as plain numbers.
struct LayoutCase {
  const char* Name;
  int Adapter;
  int Mode;
  int Height;
  int PromptSeparatorY;
  int FrameColour;
};

// CTest shows a case by its name.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.Name; }

// Each TEST_P body below runs once for each LayoutCase in the INSTANTIATE_TEST_SUITE_P list, so a
// further adapter needs only a further entry there.
class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The expected picture is built here from the layout's fixed geometry, not
// from the profile table, so a wrong table entry shows up too.
TEST_P(LayoutTest, DrawsFramesSeparatorsAndNothingElse) {
  const LayoutCase c = GetParam();
  ViewerFixture f(c.Adapter);
  f.v.Profile = viewer::FindDisplayProfile(c.Adapter);
  ASSERT_NE(f.v.Profile, nullptr);
  EXPECT_EQ(f.v.Profile->VideoMode, c.Mode);
  // The mode is set by hand here because DrawLayout is tried alone, without RunDisplay around it.
  f.screen.SetVideoMode(f.v.Profile->VideoMode);
  viewer::DrawLayout(f.screen, *f.v.Profile);

  // The last visible row: with Height 200 it is 199, which puts the outer frame on rows 0 and 199
  // and the inner one on rows 2 and 197.
  const int bottom = c.Height - 1;
  int wrong = 0;
  // The scan goes to kMaxHeight, not to Height, so anything drawn below the visible rows of a
  // 200-row mode counts as wrong too.
  for (int y = 0; y < f.screen.kMaxHeight; ++y) {
    for (int x = 0; x < f.screen.kWidth; ++x) {
      // The closing test on y matters for the sides: without it columns 0 and 639 would be
      // expected to carry on below the bottom row.
      bool outer = (x == 0 || x == 639 || y == 0 || y == bottom) && y <= bottom;
      bool inner = (x == 2 || x == 637) && y >= 2 && y <= bottom - 2;
      inner = inner || ((y == 2 || y == bottom - 2) && x >= 2 && x <= 637);
      bool menu = x == 549 && y >= 2 && y <= bottom - 2;
      // The prompt line ends at column 549, where the menu separator stands, so the menu column is
      // not crossed.
      bool prompt = y == c.PromptSeparatorY && x >= 2 && x <= 549;
      int expected = (outer || inner || menu || prompt) ? c.FrameColour : 0;
      // The count goes up only on a mismatch, and only the first five are described; a layout that
      // is wholly off gives five messages and a total, not one message for each pixel.
      if (f.screen.Pixel(x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << f.screen.Pixel(x, y);
    }
  }
  EXPECT_EQ(wrong, 0);

  const char* menu[] = {"OPCIONES", "Cls",   "MovSis", "Steep", "Retardo", "Marca", "CentroX", "CentroY",
                        "Locate",   "Print", "Wait",   "Color", "OjoX",    "OjoY",  "OjoZ",    "Ejes"};
  // The title stands on row 2 and the entries start on row 4, so row 3 stays blank.
  const int rows[] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  // This has to be an ASSERT, since the loop below indexes sixteen texts and would read past the
  // end of a shorter list.
  ASSERT_EQ(f.screen.Texts.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const auto& t = f.screen.Texts[i];
    EXPECT_EQ(t.Text, menu[i]);
    EXPECT_EQ(t.Row, rows[i]) << menu[i];
    EXPECT_EQ(t.Column, 71) << menu[i];
    EXPECT_TRUE(t.WholeLine) << menu[i];
  }
  EXPECT_EQ(f.screen.GetColor(), c.FrameColour);
}

// After the layout every drawing takes drawing-area coordinates and stays
// inside the drawing area.
TEST_P(LayoutTest, LeavesTheDrawingAreaAsTheClipRegion) {
  const LayoutCase c = GetParam();
  ViewerFixture f(c.Adapter);
  f.SetUpScreen();
  // Drawing-area (0, 0) is screen (3, 3), the first pixel inside the inner frame's line at 2. The
  // colour was not set here, so the dot also shows that the set-up leaves the frame colour
  // current.
  f.screen.PutPixel(0, 0);
  EXPECT_EQ(f.screen.Pixel(3, 3), c.FrameColour);
  // These are the nearest columns outside on either side. Unclipped they would land on screen
  // columns 2 and 549, on the frame and the menu separator, so the count must stay at one dot.
  f.screen.PutPixel(-1, 0);
  f.screen.PutPixel(546, 0);
  EXPECT_EQ(f.DrawnDots().size(), 1u);

  f.screen.SetColor(1);
  f.screen.Rectangle(-50, -50, 1000, 1000, 1);
  const auto dots = f.DrawnDots();
  const int areaBottom = c.PromptSeparatorY - 1;
  // The area spans columns 3 to 548, which is 546, and rows 3 to areaBottom, which is areaBottom -
  // 2. For Vga the separator at 443 gives areaBottom 442, so 440 rows and 240240 dots.
  EXPECT_EQ(static_cast<int>(dots.size()), 546 * (areaBottom - 2));
  for (const auto& d : dots) {
    ASSERT_TRUE(d.X >= 3 && d.X <= 548 && d.Y >= 3 && d.Y <= areaBottom) << d.X << "," << d.Y;
  }
}

// Cga and Ega share their geometry and differ in mode and frame colour. The last argument turns
// Name into the end of the test's name, so names must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Adapters, LayoutTest,
                         ::testing::Values(LayoutCase{"Cga", viewer::kCga, 6, 200, 163, 1},
                                           LayoutCase{"Ega", viewer::kEga, 14, 200, 163, 15},
                                           LayoutCase{"Vga", viewer::kVga, 18, 480, 443, 15}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

TEST(RunDisplay, StartsFromFixedSettingsWhateverCameBefore) {
  ViewerFixture f(viewer::kEga);
  // Every value set from here to Eye differs from the one expected after the run, so a setting
  // that RunDisplay left alone would be noticed.
  f.v.Environment.Steep = 5;
  f.v.Settings.Steep = 5;
  f.v.Settings.Escala = 99;
  f.v.Settings.Marca = 4;
  f.v.Settings.Retardo = 300;
  f.v.Settings.LocateRow = 9;
  f.v.Settings.LocateColumn = 9;
  f.v.Settings.OjoX = 1.0f;
  f.v.Settings.OjoZ = 0.0f;
  f.v.Eye = {5.0f, 5.0f};
  f.screen.InputLines = {"Quit"};
  ASSERT_EQ(viewer::RunDisplay(f.v), 0);

  const viewer::ViewSettings& s = f.v.Settings;
  EXPECT_EQ(s.Escala, 10);
  EXPECT_EQ(s.CentroX, 300);
  // This start value goes with the adapter: 100 here on Ega, while the script test below, which
  // runs in mode 18, finds 250.
  EXPECT_EQ(s.CentroY, 100);
  EXPECT_EQ(s.Retardo, 0);
  EXPECT_EQ(s.Steep, 1);
  EXPECT_EQ(s.Marca, 0);
  EXPECT_EQ(s.LocateRow, 2);
  EXPECT_EQ(s.LocateColumn, 2);
  EXPECT_EQ(s.CurrentColour, 15);
  EXPECT_EQ(s.OjoX, 10.0f);
  EXPECT_EQ(s.OjoY, 10.0f);
  EXPECT_EQ(s.OjoZ, 10.0f);
  // Both factors follow from the eye at 10, 10, 10: 200 is 10² + 10², and 60000 is 200 times 300,
  // the sum of all three squares. They replace the 5.0 set above, so they were worked out anew.
  EXPECT_FLOAT_EQ(f.v.Eye.Horizontal, static_cast<float>(1 / std::sqrt(200.0)));
  EXPECT_FLOAT_EQ(f.v.Eye.Vertical, static_cast<float>(1 / std::sqrt(60000.0)));
  // The whole list is compared: the mode is set once and given back once, with nothing between.
  EXPECT_EQ(f.screen.Modes, (std::vector<int>{14, screen::kStartupMode}));
  EXPECT_EQ(f.Output(), "");
  EXPECT_EQ(f.screen.ImagesSaved, 0);
  EXPECT_TRUE(f.screen.Frames.size() >= 2u) << "the layout and the end are frames";
}

TEST(RunDisplay, ReportsAModeThatCannotBeSet) {
  ViewerFixture f;
  f.screen.SetModeSucceeds = 0;
  f.screen.InputLines = {"Quit"};
  EXPECT_EQ(viewer::RunDisplay(f.v), 1);
  EXPECT_EQ(f.Output(), "\n\nERROR: no puedo inicializar la pantalla de video.\n");
  EXPECT_EQ(f.screen.InputLines.size(), 1u);  // the console never ran
  EXPECT_TRUE(f.screen.Texts.empty());
  EXPECT_EQ(f.screen.LitPixels(), 0);
}

TEST(RunDisplay, EndsTheConsoleAtTheEndOfInput) {
  ViewerFixture f;
  // There is no Quit here: the console runs out of lines, which counts as a normal end, and the
  // command before it still takes effect.
  f.screen.InputLines = {"Escala 3"};
  EXPECT_EQ(viewer::RunDisplay(f.v), 0);
  EXPECT_EQ(f.v.Settings.Escala, 3);
  EXPECT_EQ(f.screen.Modes.back(), screen::kStartupMode);
}

TEST(RunDisplay, SavesThePictureBeforeGivingTheModeBack) {
  testing_support::TempDir dir;
  ViewerFixture f;
  f.v.Options.Exports[viewer::kPictureExport] = dir / "out.png";
  // The outputs are opened as a step of their own before RunDisplay, which then finishes them.
  ASSERT_EQ(viewer::OpenSessionOutputs(f.v.Outputs, f.v.Options.Exports, viewer::kProgramName, f.v.Console), 0);
  f.screen.InputLines = {"Quit"};
  EXPECT_EQ(viewer::RunDisplay(f.v), 0);
  EXPECT_EQ(f.screen.ImagesSaved, 1);
  // Mode 18 at the moment of saving proves the order: after the return to the start-up mode the
  // drawn picture would no longer be there to save.
  EXPECT_EQ(f.screen.ModeWhenSaved, 18);
  EXPECT_EQ(f.screen.Modes.back(), screen::kStartupMode);
  EXPECT_TRUE(testing_support::FileExists(dir / "out.png")) << "put in place";
}

TEST(RunDisplay, FailsWhenThePictureCannotBeSaved) {
  testing_support::TempDir dir;
  ViewerFixture f;
  f.v.Options.Exports[viewer::kPictureExport] = dir / "out.png";
  ASSERT_EQ(viewer::OpenSessionOutputs(f.v.Outputs, f.v.Options.Exports, viewer::kProgramName, f.v.Console), 0);
  f.screen.SaveSucceeds = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(viewer::RunDisplay(f.v), 1);
  // The message on the console, the reason alone on standard error.
  EXPECT_EQ(f.Output(), " ERROR - No puedo guardar la imagen " + dir / "out.png" + "\n");
  // A result of 0 from rfind with start 0 means "begins with". Only the signed prefix is held
  // fast; the wording of the reason after it is left open.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("rundavex: " + dir / "out.png" + ": ", 0), 0u);
  EXPECT_EQ(f.screen.Modes.back(), screen::kStartupMode);
  EXPECT_TRUE(testing_support::FolderEntries(dir.Path()).empty()) << "nothing left behind";
}

TEST(RunDisplay, RunsTheScriptFirstShowingEachLineAsTyped) {
  testing_support::TempDir dir;
  const std::string longLine = "Print " + std::string(70, 'x');
  // The first line ends in CR LF and the others in LF alone; the CR must not show up in the line
  // or its command. The long line has 76 bytes, more than the 59 a line may hold.
  testing_support::WriteFileBytes(dir / "session.txt", "Escala 20\r\nMarca 3\n" + longLine + "\n");
  ViewerFixture f;
  f.v.Options.ScriptFile = dir / "session.txt";
  // Typed lines are read only after the script is used up. Quit stops the console before the last
  // one, so CentroY must keep its start value.
  f.screen.InputLines = {"Centrox 5", "Quit", "Centroy 7"};
  ASSERT_EQ(viewer::OpenConsoleScript(f.v.Script, f.v.Options.ScriptFile, viewer::kProgramName, f.v.Console), 0);
  ASSERT_EQ(viewer::RunDisplay(f.v), 0);

  EXPECT_EQ(f.v.Settings.Escala, 20);
  EXPECT_EQ(f.v.Settings.Marca, 3);
  EXPECT_EQ(f.v.Settings.CentroX, 5);
  EXPECT_EQ(f.v.Settings.CentroY, 250);
  // Script lines are shown where a typed line is read; typing starts after them.
  const auto shown = f.Writes(false);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Text, "Escala 20");
  EXPECT_EQ(shown[1].Text, "Marca 3");
  EXPECT_EQ(shown[2].Text, longLine.substr(0, 59));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i].Row, 29);
    EXPECT_EQ(shown[i].Column, 3);
  }
  // Print works on the line as cut: 59 bytes less the 6 of "Print " leave 53.
  EXPECT_EQ(shown[3].Text, longLine.substr(6, 53));  // what Print wrote
  // Two reads, for "Centrox 5" and "Quit": script lines do not ask the screen for input.
  EXPECT_EQ(f.screen.ReadPositions.size(), 2u);
}

TEST(RunDisplay, CutsLongScriptLinesBetweenCharacters) {
  testing_support::TempDir dir;
  // The line has 60 bytes. A cut at 59 would keep half of the last character, so the whole
  // character goes and 58 bytes remain.
  const std::string line = "Print " + std::string(52, 'x') + "\xc3\xb1";  // the n-tilde in bytes 59 and 60
  // The length 9 is given because the literal would otherwise end at its zero byte and lose the
  // "b".
  testing_support::WriteFileBytes(dir / "session.txt", line + "\n" + std::string("Print a\0b", 9) + "\n");
  ViewerFixture f;
  f.v.Options.ScriptFile = dir / "session.txt";
  ASSERT_EQ(viewer::OpenConsoleScript(f.v.Script, f.v.Options.ScriptFile, viewer::kProgramName, f.v.Console), 0);
  ASSERT_EQ(viewer::RunDisplay(f.v), 0);
  const auto shown = f.Writes(false);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Text, line.substr(0, 58));
  EXPECT_EQ(shown[1].Text, std::string(52, 'x'));
  EXPECT_EQ(shown[2].Text, "Print a");  // a zero byte ends the line
  EXPECT_EQ(shown[3].Text, "a");
}

TEST(ConsoleScript, RefusesAScriptThatCannotBeOpened) {
  testing_support::TempDir dir;
  // The folder is a case of its own because fopen can open one for reading, as
  // AReadErrorFailsTheDisplay relies on; a null check on the file would not refuse it.
  for (const std::string& name : {std::string("/no/such/script.txt"), dir.Path()}) {
    ViewerFixture f;
    f.v.Options.ScriptFile = name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(viewer::OpenConsoleScript(f.v.Script, f.v.Options.ScriptFile, viewer::kProgramName, f.v.Console), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("rundavex: " + name + ": ", 0), 0u) << "the reason, signed";
    EXPECT_EQ(f.Output(), " ERROR - No puedo leer el guion " + name + "\n");
  }
}

// A script is read as the console asks for its lines, each kept to the
// bytes asked for; the rest of a longer line is let go.
TEST(ConsoleScript, ReadsOneLineAtATime) {
  testing_support::TempDir dir;
  std::string script(3000000, 'y');
  script = "Escala 20\r\n" + script + "\n\nMarca 3";
  testing_support::WriteFileBytes(dir / "session.txt", script);
  ViewerFixture f;
  f.v.Options.ScriptFile = dir / "session.txt";
  ASSERT_EQ(viewer::OpenConsoleScript(f.v.Script, f.v.Options.ScriptFile, viewer::kProgramName, f.v.Console), 0);
  std::string line;
  // The 3000000 bytes come back as one line of 60, not as many pieces. The empty line is a line
  // and not the end, and the last one counts although no newline closes it.
  const std::vector<std::string> expected = {"Escala 20", std::string(60, 'y'), "", "Marca 3"};
  for (const std::string& want : expected) {
    ASSERT_TRUE(viewer::NextScriptLine(f.v.Script, line, 60));
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(viewer::NextScriptLine(f.v.Script, line, 60));
  // Reaching the end closes the file, and the report below then tells a plain end from a failed
  // read.
  EXPECT_EQ(f.v.Script.File, nullptr);
  EXPECT_EQ(viewer::ReportScriptFailure(f.v.Script, f.v.Options.ScriptFile, f.v.Console), 0);
}

// A script that stops being readable half way (here a folder's bytes
// cannot be read at all) fails the display step with its message.
TEST(ConsoleScript, AReadErrorFailsTheDisplay) {
  testing_support::TempDir dir;
  ViewerFixture f;
  f.v.Options.ScriptFile = dir / "session.txt";
  // The folder is put in directly, since OpenConsoleScript would refuse it. ScriptFile serves only
  // as the name in the message.
  f.v.Script.File.reset(std::fopen(dir.Path().c_str(), "rb"));
  ASSERT_NE(f.v.Script.File, nullptr);
  EXPECT_EQ(viewer::RunDisplay(f.v), 1);
  EXPECT_NE(f.Output().find(" ERROR - No puedo leer el guion " + dir / "session.txt" + "\n"), std::string::npos)
      << f.Output();
}

// The animation of a session, read back with giflib: a frame for the
// layout, for each command that changed the picture and for each played
// frame, each shown for as long as the screen then stayed as it was.
TEST(RunDisplay, RecordsTheSessionAsTheScreenShowedIt) {
  testing_support::TempDir dir;
  ViewerFixture f(viewer::kEga);
  f.SetStore(2, 1, {1, 1, 2, 2, 3, 3, 4, 4});
  f.v.Options.Exports[viewer::kAnimationExport] = dir / "session.gif";
  ASSERT_EQ(viewer::OpenSessionOutputs(f.v.Outputs, f.v.Options.Exports, viewer::kProgramName, f.v.Console), 0);
  f.screen.KeepFramePictures = true;
  f.screen.InputLines = {"Marca 2",    "Ejes 3",   "Retardo 100", "MovSis", "Color 14",
                         "Print Hola", "Wait 500", "Cls",         "Quit"};
  ASSERT_EQ(viewer::RunDisplay(f.v), 0);

  // The screen's states, each as long as it lasted.
  std::vector<std::vector<std::uint8_t>> states;
  // Neighbouring frames with the same pixels are folded into one state, so a command that leaves
  // the picture alone adds none.
  for (const auto& frame : f.screen.Frames)
    if (states.empty() || frame.Pixels != states.back()) states.push_back(frame.Pixels);
  testing_support::Animation a = testing_support::ReadAnimation(dir / "session.gif");
  ASSERT_TRUE(a.Read);
  EXPECT_EQ(a.Width, 640);
  // The 200 rows of the Ega mode are each written twice, hence RowsDoubled in the comparison
  // below.
  EXPECT_EQ(a.Height, 400);
  EXPECT_TRUE(a.LoopsForEver);
  // The layout and the axes come at once, then MovSis draws frames 0, 1 and
  // 2 with 100 ms each; frame 2 stays marked through Wait 500 until Cls.
  const std::vector<int> delays = {2, 2, 10, 10, 60, 300};
  ASSERT_EQ(states.size(), delays.size());
  ASSERT_EQ(a.Frames.size(), delays.size());
  for (std::size_t i = 0; i < delays.size(); ++i) {
    EXPECT_EQ(a.Frames[i].Delay, delays[i]) << "frame " << i;
    EXPECT_TRUE(a.Frames[i].Picture == testing_support::RowsDoubled(states[i], 640, 200))
        << "frame " << i << " shows the screen as it was";
  }
}

TEST(RunDisplay, FailsWhenTheAnimationCannotBeWritten) {
  ViewerFixture f;
  // This device opens normally and fails on writing with "No space left on device", so opening the
  // outputs succeeds and the failure appears only inside RunDisplay.
  f.v.Options.Exports[viewer::kAnimationExport] = "/dev/full";
  ASSERT_EQ(viewer::OpenSessionOutputs(f.v.Outputs, f.v.Options.Exports, viewer::kProgramName, f.v.Console), 0);
  f.screen.InputLines = {"Quit"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(viewer::RunDisplay(f.v), 1);
  EXPECT_EQ(f.Output(), " ERROR - No puedo guardar la animacion /dev/full\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "rundavex: /dev/full: No space left on device\n");
  // The start-up mode comes back on the failing path too.
  EXPECT_EQ(f.screen.Modes.back(), screen::kStartupMode);
}

}  // namespace
