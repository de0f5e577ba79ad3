// The two programs together: the engine simulates a small system, then the
// viewer plays it headless from a script and saves the screen, and the
// picture is read back and compared with the dots the motion must leave.
// Also where the viewer's messages go when a file fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/png_picture.h"
#include "tests/run_program.h"

namespace {

using testing_support::Picture;
using testing_support::ReadFileBytes;
using testing_support::ReadPicture;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// Simulates the fixture in dir, then views it headless with the script.
RunResult SimulateAndView(const TempDir& dir, const std::string& script, const std::string& typed = "",
                          const std::string& png = "shot.png") {
  WriteFileBytes(dir / "drift.src", ReadFileBytes(std::string(FIXTURES_DIR) + "/viewer/straight_drift_3d.src"));
  RunResult engine = RunProgram(TALMOREX_PATH, {"drift.src"}, dir.Path());
  EXPECT_EQ(engine.ExitCode, 0) << engine.Out;
  WriteFileBytes(dir / "session.txt", script);
  return RunProgram(RUNDAVEX_PATH, {"drift.fms", "/v", "--headless", "--script=session.txt", "--png=" + png},
                    dir.Path(), typed);
}

// The lit pixels of the drawing area (physical (3, 3) to (548, 442)),
// leaving out the rows of text row 2, where Print writes.
std::set<std::pair<int, int>> DotsOutsideTextRow2(const Picture& p) {
  std::set<std::pair<int, int>> dots;
  if (p.Width != 640 || p.Height != 480) {
    ADD_FAILURE() << "no VGA picture to look at";
    return dots;
  }
  for (int y = 3; y <= 442; ++y)
    for (int x = 3; x <= 548; ++x)
      if ((y < 16 || y > 31) && p.Lit(x, y)) dots.insert({x, y});
  return dots;
}

// The body drifts by (1, 2, 5) a frame; the other rests at the origin.
TEST(ViewerSession, PlaysTheMotionFromTheScriptThenReadsTypedLines) {
  TempDir dir;
  RunResult r = SimulateAndView(dir, "OjoX 0\nMarca 1\nMovSis\n", "Print Hola\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out.find("error de sintaxis"), std::string::npos);  // the screen's text stays on the screen

  Picture p = ReadPicture(dir / "shot.png");
  ASSERT_EQ(p.Width, 640);
  ASSERT_EQ(p.Height, 480);
  // The eye is bypassed: (x, y) at (300 + 10x, 250 - 10y) of the drawing
  // area; frames 0 to 3 stay marked and the last stored frame is not drawn.
  const std::set<std::pair<int, int>> expected = {{303, 253}, {313, 233}, {323, 213}, {333, 193}};
  EXPECT_EQ(DotsOutsideTextRow2(p), expected);
  // The typed line after the script wrote at the Locate position (2, 2).
  int textPixels = 0;
  for (int y = 16; y <= 31; ++y)
    for (int x = 8; x < 40; ++x) textPixels += p.Lit(x, y);
  EXPECT_GT(textPixels, 20);
  // The frames are on the picture too.
  EXPECT_TRUE(p.Lit(0, 0) && p.Lit(639, 479) && p.Lit(549, 100) && p.Lit(100, 443));
}

TEST(ViewerSession, ProjectsThroughTheEyeAndPlaysBackwards) {
  TempDir dir;
  RunResult r = SimulateAndView(dir, "Marca 2\nSteep -1\nMovSis\nQuit\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  Picture p = ReadPicture(dir / "shot.png");
  // Frames 3 down to 0 are played; 2 and 0 stay.  Seen from (10, 10, 10),
  // frame 2's (2, 4, 10) projects to u = -1.414, v = -5.715.
  const std::set<std::pair<int, int>> expected = {{303, 253}, {288, 310}};
  EXPECT_EQ(DotsOutsideTextRow2(p), expected);
}

// A file of every 7th frame is played as any other: 20 cycles give frames
// 0, 7 and 14, and the viewer draws all but the last.
TEST(ViewerSession, PlaysTheFramesThatTheEngineKeptWithEvery) {
  TempDir dir;
  WriteFileBytes(dir / "drift.src", ReadFileBytes(std::string(FIXTURES_DIR) + "/engine/steady_drift.src"));
  RunResult engine = RunProgram(TALMOREX_PATH, {"drift.src", "--every=7"}, dir.Path());
  ASSERT_EQ(engine.ExitCode, 0) << engine.Out << engine.Err;
  RunResult r = RunProgram(RUNDAVEX_PATH, {"drift.fms", "/v", "/t", "--headless", "--png=shot.png"}, dir.Path(),
                           "Marca 1\nMovSis\n");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find(" TEC: Leyendo 3 ciclos\n"), std::string::npos) << r.Out;
  // The moving body at (0, 0) and (7, 3.5), the resting one at (-5, 0).
  const std::set<std::pair<int, int>> expected = {{303, 253}, {373, 218}, {253, 253}};
  EXPECT_EQ(DotsOutsideTextRow2(ReadPicture(dir / "shot.png")), expected);
}

// The layout as the real framebuffer draws it, with its font: the
// separators, and the menu's text cells at column 71 on rows 2 and 4 to 18.
TEST(ViewerSession, DrawsTheLayoutOfEachAdapter) {
  struct {
    const char* Option;
    int Height, CellHeight, PromptSeparatorY;
  } cases[] = {{"/c", 200, 8, 163}, {"/e", 200, 8, 163}, {"/v", 480, 16, 443}};
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "drift.src", ReadFileBytes(std::string(FIXTURES_DIR) + "/viewer/straight_drift_3d.src"));
    RunProgram(TALMOREX_PATH, {"drift.src"}, dir.Path());
    RunResult r = RunProgram(RUNDAVEX_PATH, {"drift.fms", c.Option, "--headless", "--png=shot.png"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << c.Option << r.Out << r.Err;
    Picture p = ReadPicture(dir / "shot.png");
    ASSERT_EQ(p.Width, 640);
    ASSERT_EQ(p.Height, c.Height);
    EXPECT_TRUE(p.Lit(549, 50) && p.Lit(300, c.PromptSeparatorY) && p.Lit(0, c.Height - 1)) << c.Option;
    EXPECT_FALSE(p.Lit(300, c.PromptSeparatorY - 1) || p.Lit(548, 50)) << c.Option;
    for (int row = 2; row <= 18; ++row) {
      int lit = 0;
      for (int y = (row - 1) * c.CellHeight; y < row * c.CellHeight; ++y)
        for (int x = 560; x < 568; ++x) lit += p.Lit(x, y);
      EXPECT_EQ(lit > 0, row != 3) << c.Option << " row " << row;
    }
  }
}

TEST(ViewerSession, FailsTheDisplayStepWhenThePictureCannotBeSaved) {
  TempDir dir;
  RunResult r = SimulateAndView(dir, "Quit\n", "", "no/such/folder/shot.png");
  EXPECT_EQ(r.ExitCode, 6);
  EXPECT_NE(r.Err.find("no/such/folder/shot.png"), std::string::npos) << r.Err;
}

// A script that cannot be opened fails the display step before the
// movement file is read, not after a long load: here the file is not
// even a movement file, and nothing of it is read.
TEST(ViewerSession, AScriptThatCannotBeOpenedFailsBeforeTheLoad) {
  TempDir dir;
  WriteFileBytes(dir / "drift.fms", "not a movement file");
  RunResult r = RunProgram(RUNDAVEX_PATH, {"drift.fms", "/v", "--headless", "--script=missing.txt"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 6);
  EXPECT_EQ(r.Out.substr(r.Out.find(" Selecionado")),
            " Selecionado fichero de movimientos: drift.fms\n Seleccionada VGA\n\n"
            " ERROR - No puedo leer el guion missing.txt\n");
  EXPECT_EQ(r.Err, "rundavex: missing.txt: No such file or directory\n");
}

// The viewer's own messages, errors included, go with the console to
// standard output; the system's reasons go to standard error alone.  When
// an output goes to standard output, the messages go to standard error.
TEST(ViewerSession, EachMessageGoesToItsStream) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Exit;
    std::string Message;  // the program's own line
    std::string Reason;   // how the system's reason begins
    bool MessagesOnStandardError = false;
  } cases[] = {
      {"a movement file that cannot be opened",
       {"missing.fms", "--headless"},
       2,
       " ERROR - No puedo abrir el fichero movimientos: missing.fms",
       "rundavex: missing.fms: No such file or directory\n"},
      {"a script that cannot be opened",
       {"a.fms", "--headless", "--script=missing.txt"},
       6,
       " ERROR - No puedo leer el guion missing.txt\n",
       "rundavex: missing.txt: No such file or directory\n"},
      {"a picture refused at start-up",
       {"a.fms", "--headless", "--png=nodir/shot.png"},
       6,
       " ERROR - No puedo guardar la imagen nodir/shot.png\n",
       "rundavex: nodir/shot.png: No such file or directory\n"},
      {"a trajectory that cannot be written",
       {"a.fms", "--headless", "--xyz=/dev/full"},
       6,
       " ERROR - No puedo guardar la trayectoria /dev/full\n",
       "rundavex: /dev/full: No space left on device\n"},
      {"an animation that cannot be written, beside a picture on standard output",
       {"a.fms", "--headless", "--gif=/dev/full", "--png=/proc/self/fd/1"},
       6,
       " ERROR - No puedo guardar la animacion /dev/full\n",
       "rundavex: /dev/full: No space left on device\n",
       true},
      {"no graphical display",
       {"a.fms"},
       6,
       "\n\nERROR: no puedo inicializar la pantalla de video.\n",
       "rundavex: no graphical display ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(dir / "a.fms", ReadFileBytes(std::string(FIXTURES_DIR) + "/viewer/three_records.fms"));
    RunResult r = RunProgram(RUNDAVEX_PATH, c.Args, dir.Path(), "", {"SDL_VIDEODRIVER=offscreen"});
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Out << r.Err;
    const std::string& messages = c.MessagesOnStandardError ? r.Err : r.Out;
    const std::string& reasons = c.MessagesOnStandardError ? r.Out : r.Err;
    EXPECT_NE(messages.find(" RUNDAVEX - "), std::string::npos) << "the banner goes with the messages";
    EXPECT_NE(messages.find(c.Message), std::string::npos) << messages;
    EXPECT_EQ(reasons.find(c.Message), std::string::npos) << reasons;
    if (c.MessagesOnStandardError) {
      EXPECT_EQ(r.Out.rfind("\x89PNG", 0), 0u) << "standard output holds the picture alone";
      EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    } else {
      EXPECT_EQ(r.Err.rfind(c.Reason, 0), 0u) << r.Err;
      EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "the reason alone: " << r.Err;
    }
  }
}

}  // namespace
