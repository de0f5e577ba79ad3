// What leaves the viewer besides the screen, from the built programs: the
// animation read by an independent decoder (Pillow), the trajectory read by
// a real client (ASE), destinations refused before anything is read, time
// that headless runs do not spend, and a long recording in constant memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/viewer/gif_reading.h"
#include "tests/viewer/movement_text.h"

namespace {

using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

constexpr const char* kPython = "/usr/bin/python3";

// Simulates a source into dir/NAME.fms.
void Simulate(const TempDir& dir, const std::string& source, const std::string& name) {
  WriteFileBytes(dir / (name + ".src"), ReadFileBytes(source));
  RunResult engine = RunProgram(TALMOREX_PATH, {name + ".src"}, dir.Path());
  ASSERT_EQ(engine.ExitCode, 0) << engine.Out << engine.Err;
}

// The words after the first word of the line of out that begins with key.
std::vector<std::string> Field(const std::string& out, const std::string& key) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first != key) continue;
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    return rest;
  }
  ADD_FAILURE() << "no line " << key << " in:\n" << out;
  return {};
}

// Bodies on circles of different radii and speeds, so that every frame
// differs from the one before; 2D, CR LF as the engine writes.
std::string CircleMovement(int frames, int bodies) {
  std::vector<std::string> records;
  char number[32];
  for (int f = 0; f < frames; ++f) {
    std::string record = "{";
    for (int b = 0; b < bodies; ++b) {
      const double angle = f * 0.01 * (b + 1), radius = 4.0 + 3.0 * b;
      record += b ? ",{" : "{";
      std::snprintf(number, sizeof number, "%g,%g", radius * std::cos(angle), radius * std::sin(angle));
      record += number;
      record += "}";
    }
    records.push_back(record + "}");
  }
  return loading_test::EnvironmentText(frames, bodies, 2) + loading_test::MovementBlockText(records);
}

// EGA, so that the rows are doubled: a frame for the layout and for every
// script line, one per played frame for its Retardo, the Wait on the
// frame that shows it, and three seconds on the last.
TEST(ViewerExports, PillowReadsEveryFrameOfTheAnimationAndItsDuration) {
  TempDir dir;
  Simulate(dir, std::string(FIXTURES_DIR) + "/viewer/straight_drift_3d.src", "drift");
  WriteFileBytes(dir / "session.txt",
                 "OjoX 0\nMarca 2\nEjes 2\nRetardo 150\nMovSis\nColor 14\nPrint Hola\nWait 400\nQuit\n");
  RunResult r = RunProgram(RUNDAVEX_PATH,
                           {"drift.fms", "/e", "--headless", "--script=session.txt", "--gif=run.gif", "--png=last.png"},
                           dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  RunResult pillow =
      RunProgram(kPython, {std::string(SOURCE_DIR) + "/read_gif_with_pillow.py", "run.gif", "last.png"}, dir.Path());
  ASSERT_EQ(pillow.ExitCode, 0) << pillow.Err;
  EXPECT_EQ(Field(pillow.Out, "size"), (std::vector<std::string>{"640", "400"}));
  EXPECT_EQ(Field(pillow.Out, "frames"), std::vector<std::string>{"14"});
  EXPECT_EQ(Field(pillow.Out, "loop"), std::vector<std::string>{"0"}) << "loops for ever";
  // Layout, OjoX, Marca, Ejes, Retardo; frames 0 to 3; the erase at the end
  // of MovSis, Color, Print; Wait 400; Quit.
  EXPECT_EQ(Field(pillow.Out, "durations"), (std::vector<std::string>{"20", "20", "20", "20", "20", "150", "150", "150",
                                                                      "150", "20", "20", "20", "400", "3000"}));
  EXPECT_EQ(Field(pillow.Out, "last_is_picture"), std::vector<std::string>{"1"});
}

// The floats of the records of a movement file, in order.
std::vector<float> MovementNumbers(const std::string& fms) {
  std::vector<float> numbers;
  const char* p = fms.c_str() + fms.find("MovSistema");
  while (*p != '\0') {
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      char* end = nullptr;
      numbers.push_back(std::strtof(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return numbers;
}

TEST(ViewerExports, AseReadsEveryStoredFrameOfTheTrajectory) {
  const struct {
    std::string Source;
    int Dimension, Bodies, Frames;
  } cases[] = {
      {std::string(FIXTURES_DIR) + "/viewer/straight_drift_3d.src", 3, 2, 5},
      {std::string(FIXTURES_DIR) + "/engine/plane_pair.src", 2, 2, 1001},
      {std::string(EXAMPLES_DIR) + "/spring_chain.src", 1, 0, 0},  // as many as the example has
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TempDir dir;
    Simulate(dir, c.Source, "run");
    RunResult r = RunProgram(RUNDAVEX_PATH, {"run.fms", "--headless", "--xyz=run.xyz"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    RunResult ase = RunProgram(kPython, {std::string(SOURCE_DIR) + "/read_xyz_with_ase.py", "run.xyz"}, dir.Path());
    ASSERT_EQ(ase.ExitCode, 0) << ase.Err;

    const std::string fms = ReadFileBytes(dir / "run.fms");
    auto entry = [&](const char* key) { return std::atof(fms.c_str() + fms.find('=', fms.find(key)) + 1); };
    const int frames = static_cast<int>(entry("Ciclos"));
    const int bodies = static_cast<int>(entry("NumBodys"));
    const int dimension = static_cast<int>(entry("SpaceDimension"));
    const float inc = static_cast<float>(entry("IncTemporal"));
    EXPECT_EQ(dimension, c.Dimension);
    if (c.Frames) {
      EXPECT_EQ(frames, c.Frames);
      EXPECT_EQ(bodies, c.Bodies);
    }
    const std::vector<float> numbers = MovementNumbers(fms);
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(frames) * bodies * dimension);

    std::istringstream lines(ase.Out);
    std::string word;
    int count = 0;
    lines >> word >> count;
    ASSERT_EQ(word, "frames");
    ASSERT_EQ(count, frames);
    std::size_t next = 0;
    for (int f = 0; f < frames; ++f) {
      int atoms = 0;
      double time = 0;
      lines >> word >> atoms >> time;
      ASSERT_EQ(word, "frame");
      ASSERT_EQ(atoms, bodies);
      const double want = f * static_cast<double>(inc);  // to the nine digits written
      EXPECT_NEAR(time, want, want * 1e-8) << "frame " << f;
      for (int b = 0; b < bodies; ++b) {
        double x[3];
        lines >> word >> x[0] >> x[1] >> x[2];
        EXPECT_EQ(word, std::string("B") + std::to_string(b));
        for (int d = 0; d < 3; ++d) {
          const float want = d < dimension ? numbers[next++] : 0.0f;
          EXPECT_EQ(static_cast<float>(x[d]), want) << "frame " << f << " body " << b << " coordinate " << d;
        }
      }
    }
  }
}

// A destination that cannot be written fails the run at start-up: the
// movement file is not even opened (a missing one would fail with 2), and
// nothing is left behind.
TEST(ViewerExports, AnUnwritableDestinationIsRefusedBeforeAnythingIsRead) {
  const char* options[] = {"--gif=", "--png=", "--xyz="};
  const char* what[] = {"la animacion", "la imagen", "la trayectoria"};
  const char* destinations[] = {"no/such/folder/out", "folder", "plain/below"};
  for (int o = 0; o < 3; ++o)
    for (const char* destination : destinations) {
      SCOPED_TRACE(std::string(options[o]) + destination);
      TempDir dir;
      std::filesystem::create_directory(dir / "folder");
      WriteFileBytes(dir / "plain", "not a folder");
      const std::vector<std::string> before = FolderEntries(dir.Path());
      RunResult r = RunProgram(
          RUNDAVEX_PATH, {"missing.fms", "/v", "--headless", "--gif=ok.gif", std::string(options[o]) + destination},
          dir.Path());
      EXPECT_EQ(r.ExitCode, 6);
      EXPECT_NE(r.Out.find(std::string(" ERROR - No puedo guardar ") + what[o] + " " + destination + "\n"),
                std::string::npos)
          << r.Out;
      EXPECT_EQ(r.Err.rfind(std::string("rundavex: ") + destination + ": ", 0), 0u) << r.Err;
      EXPECT_EQ(r.Out.find("Leyendo"), std::string::npos) << r.Out;
      EXPECT_EQ(FolderEntries(dir.Path()), before) << "ok.gif was given up too";
    }
}

// Every entry below a folder, links as links, with what each holds.
std::map<std::string, std::string> FolderState(const std::string& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder);
    if (entry.is_symlink())
      state[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else
      state[name] = entry.is_directory() ? "folder" : ReadFileBytes(entry.path());
  }
  return state;
}

// An output that is a file the session reads, by any name, or the file of
// another output, is refused with the command line: before anything is
// read, opened or written, every file stays as it was.
TEST(ViewerExports, AnOutputOverAnInputOrAnotherOutputIsRefused) {
  const struct {
    const char* Name;
    std::vector<std::string> Outputs;
    std::string Message, Err;
  } cases[] = {
      {"the movement file",
       {"--xyz=c.fms"},
       " ERROR - No puedo guardar la trayectoria c.fms\n",
       "rundavex: c.fms: the output is the movement file\n"},
      {"a link to the movement file",
       {"--png=link.fms"},
       " ERROR - No puedo guardar la imagen link.fms\n",
       "rundavex: link.fms: the output is the movement file\n"},
      {"a hard link to the movement file",
       {"--gif=hard.fms"},
       " ERROR - No puedo guardar la animacion hard.fms\n",
       "rundavex: hard.fms: the output is the movement file\n"},
      {"the script",
       {"--png=s.ses"},
       " ERROR - No puedo guardar la imagen s.ses\n",
       "rundavex: s.ses: the output is the script file\n"},
      {"two outputs, one new file",
       {"--png=new.out", "--gif=./new.out"},
       " ERROR - No puedo guardar la imagen new.out\n",
       "rundavex: new.out: another output has that name\n"},
      {"two outputs, one old file",
       {"--xyz=old.out", "--gif=old.out"},
       " ERROR - No puedo guardar la trayectoria old.out\n",
       "rundavex: old.out: another output has that name\n"},
      {"two outputs, hard links of one file",
       {"--gif=old.out", "--png=hard.out"},
       " ERROR - No puedo guardar la imagen hard.out\n",
       "rundavex: hard.out: another output has that name\n"},
      {"two outputs, one through a link to a file still to be made",
       {"--xyz=dangling.out", "--png=made/later.out"},
       " ERROR - No puedo guardar la trayectoria dangling.out\n",
       "rundavex: dangling.out: another output has that name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFileBytes(dir / "c.fms", ReadFileBytes(std::string(FIXTURES_DIR) + "/viewer/three_records.fms"));
    WriteFileBytes(dir / "s.ses", "MovSis\n");
    WriteFileBytes(dir / "old.out", "an old output");
    std::filesystem::create_directory(dir / "made");
    std::filesystem::create_symlink("c.fms", dir / "link.fms");
    std::filesystem::create_hard_link(dir / "c.fms", dir / "hard.fms");
    std::filesystem::create_hard_link(dir / "old.out", dir / "hard.out");
    std::filesystem::create_symlink("made/later.out", dir / "dangling.out");
    const std::map<std::string, std::string> before = FolderState(dir.Path());
    std::vector<std::string> args = {"c.fms", "--headless", "--script=s.ses"};
    args.insert(args.end(), c.Outputs.begin(), c.Outputs.end());
    RunResult r = RunProgram(RUNDAVEX_PATH, args, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("Leyendo"), std::string::npos) << "nothing is read: " << r.Out;
    EXPECT_TRUE(FolderState(dir.Path()) == before) << "every file as it was";
  }
}

// A run that fails later gives up every output: an old file of the name
// stays as it was, and no temporary file is left.
TEST(ViewerExports, AFailedRunLeavesTheOldFilesAsTheyWere) {
  TempDir dir;
  WriteFileBytes(dir / "old.gif", "old animation");
  WriteFileBytes(dir / "old.xyz", "old trajectory");
  RunResult r = RunProgram(RUNDAVEX_PATH, {"missing.fms", "--headless", "--gif=old.gif", "--xyz=old.xyz"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(ReadFileBytes(dir / "old.gif"), "old animation");
  EXPECT_EQ(ReadFileBytes(dir / "old.xyz"), "old trajectory");
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"old.gif", "old.xyz"}));
}

// 500 frames with Retardo 100 and an hour's Wait would take minutes on a
// real clock; headless they take the drawing time, and the pauses still
// stand in the animation.
TEST(ViewerExports, HeadlessTimeIsVirtualButTheDelaysStayInTheAnimation) {
  TempDir dir;
  WriteFileBytes(dir / "circles.fms", CircleMovement(501, 3));
  WriteFileBytes(dir / "session.txt", "Escala 20\nRetardo 100\nMovSis\nWait 3600000\nCls\n");
  const auto start = std::chrono::steady_clock::now();
  RunResult r =
      RunProgram(RUNDAVEX_PATH, {"circles.fms", "--headless", "--script=session.txt", "--gif=run.gif"}, dir.Path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_LT(seconds, 5.0) << "a loose bound: on a real clock this is over an hour";

  testing_support::Animation a = testing_support::ReadAnimation(dir / "run.gif");
  ASSERT_TRUE(a.Read);
  // The layout, Escala, Retardo; 500 played frames; the erase at the end
  // of MovSis; Wait, for an hour, longer than one frame's delay can hold
  // (655.35 s): six frames of ten minutes, the last five drawing nothing;
  // Cls; the end.
  ASSERT_EQ(a.Frames.size(), 3u + 500u + 1u + 6u + 2u);
  for (int f = 3; f < 503; ++f) EXPECT_EQ(a.Frames[f].Delay, 10) << "played frame " << f - 3;
  for (int f = 504; f < 510; ++f) {
    EXPECT_EQ(a.Frames[f].Delay, 60000) << "frame " << f;
    EXPECT_TRUE(a.Frames[f].Picture == a.Frames[504].Picture) << "frame " << f << " draws nothing";
  }
  EXPECT_FALSE(a.Frames[510].Picture == a.Frames[504].Picture) << "Cls";
}

// The encoder streams: memory does not grow with the frames recorded.
TEST(ViewerExports, ALongRecordingStaysInConstantMemory) {
  TempDir dir;
  WriteFileBytes(dir / "circles.fms", CircleMovement(20001, 3));
  WriteFileBytes(dir / "session.txt", "Escala 20\nMovSis\n");
  RunResult r =
      RunProgram(RUNDAVEX_PATH, {"circles.fms", "--headless", "--script=session.txt", "--gif=run.gif"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const long frames = testing_support::CountGifFrames(dir / "run.gif");
  EXPECT_GT(frames, 20000);
  // Every frame kept whole would take 6 GB; the store holds 0.5 MB.
  EXPECT_LT(r.PeakResidentKb, 150 * 1024) << "peak resident size, kB";
  std::printf("peak resident size while recording %ld frames: %ld kB (%zu bytes of animation)\n", frames,
              r.PeakResidentKb, ReadFileBytes(dir / "run.gif").size());
}

// The demo's pictures in docs/ are what the demo session makes of the
// example, byte for byte, and the README gives the animation's true size
// and frame count.
TEST(ViewerExports, TheCommittedDemoFilesAreWhatTheDemoWrites) {
  TempDir dir;
  Simulate(dir, std::string(EXAMPLES_DIR) + "/cluster_3d.src", "cluster_3d");
  RunResult r =
      RunProgram(RUNDAVEX_PATH,
                 {"cluster_3d.fms", "/v", "--headless", "--script=" + std::string(EXAMPLES_DIR) + "/cluster_3d.session",
                  "--png=cluster_3d.png", "--gif=cluster_3d.gif"},
                 dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string docs = std::string(PROJECT_DIR) + "/docs";
  const std::string gif = ReadFileBytes(dir / "cluster_3d.gif");
  EXPECT_TRUE(gif == ReadFileBytes(docs + "/viewer-cluster.gif"))
      << "run make demo, copy build/release/demo/cluster_3d.gif";
  EXPECT_TRUE(ReadFileBytes(dir / "cluster_3d.png") == ReadFileBytes(docs + "/viewer-cluster.png"));

  std::string size = std::to_string(gif.size());
  for (int at = static_cast<int>(size.size()) - 3; at > 0; at -= 3) size.insert(static_cast<std::size_t>(at), ",");
  const std::string claim =
      size + " bytes, " + std::to_string(testing_support::CountGifFrames(dir / "cluster_3d.gif")) + " frames";
  const std::string readme = ReadFileBytes(std::string(PROJECT_DIR) + "/README.md");
  EXPECT_NE(readme.find(claim), std::string::npos) << "the README should say: " << claim;
}

}  // namespace
