// The viewer's program-wide state: one record, so a test can build a fresh
// viewer and run any step on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/atomic_output.h"
#include "common/held_console.h"
#include "common/real_text.h"
#include "viewer/movement_input.h"
#include "viewer/screen/screen.h"

namespace viewer {

using TokenCode = std::int16_t;

// ---- Command line -------------------------------------------------------

enum AdapterCode : int { kNoAdapter = 0, kCga = 1, kEga = 2, kVga = 3 };

struct ViewerOptions {
  std::string ProgramName;        // as started, upper-cased (letters a to z)
  std::string MovementFileName;   // the whole first plain argument
  int AdapterChoice = kNoAdapter;
  int TechMessages = 0;
  // The project's long options.
  int Headless = 0;               // --headless
  std::string PngFile;            // --png=FILE
  std::string GifFile;            // --gif=FILE
  std::string XyzFile;            // --xyz=FILE
  std::string ScriptFile;         // --script=FILE
  int Scale = 0;                  // --scale=N, 0 = the largest that fits
};

// ---- Movement file and frame store ---------------------------------------

struct ViewerEnvironment {
  std::int32_t Ciclos = 0;
  float IncTemporal = 0.0f;
  std::int16_t SpaceDimension = 0;
  std::int16_t NumBodys = 0;
  std::int16_t Steep = 1;
  // Steep's number as read, before it was cut to 16 bits, for the message
  // that refuses it.
  float SteepRead = 1.0f;
  common::WholeNumberText SteepWhole;
};

struct FreeDeleter {
  void operator()(float* p) const { std::free(p); }
};

// Frame-major, then body, then coordinate (at most the three that are
// drawn): see FrameElementIndex.  The block grows as records are read, so
// its size follows what the file holds, never what its header claims.
struct FrameStore {
  std::unique_ptr<float[], FreeDeleter> Elements;  // frames 0 to StoredFrames - 1 filled
  std::int64_t ElementCount = 0;    // room of the block, in reals
  std::int64_t ReservedFrames = 0;  // the frames the header asks room for: Ciclos / Steep + 1
  std::int32_t StoredFrames = 0;
};

struct MovementScannerState {
  TokenCode CurrentToken = 0;
  std::int64_t Mismatches = 0;  // reported in the block being read
  // The number in LastNumber read as a whole number, for the integer keys
  // of the environment block.
  common::WholeNumberText LastWhole;
};

// ---- Display --------------------------------------------------------------

struct DisplayProfile {
  std::int16_t VideoMode;
  std::int16_t PromptRow;
  std::int16_t MaxX;
  std::int16_t MaxY;
  std::int16_t InitialCentreX;
  std::int16_t InitialCentreY;
  std::int16_t FrameColour;
};

struct ViewSettings {
  std::int16_t Escala = 10;
  std::int16_t CentroX = 0;
  std::int16_t CentroY = 0;
  std::int32_t Retardo = 0;
  std::int16_t Steep = 1;
  std::int16_t Marca = 0;
  std::int16_t LocateRow = 2;
  std::int16_t LocateColumn = 2;
  std::int16_t CurrentColour = 0;
  float OjoX = 10.0f;
  float OjoY = 10.0f;
  float OjoZ = 10.0f;
  float AxisHalfLength = 0.0f;
};

struct Projection {
  float Horizontal = 1.0f;
  float Vertical = 1.0f;
};

// ---- Console ---------------------------------------------------------------

constexpr int kConsoleLineBytes = 59;  // typed characters that fit the line

struct CommandScannerState {
  std::string ConsoleLine;
  int ScanPosition = 0;
  TokenCode CurrentToken = 0;
  int ErrorFlag = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The --script file: console lines run before any typed line, read one at
// a time as the console asks for them.
struct ConsoleScript {
  std::unique_ptr<std::FILE, FileCloser> File;  // open while lines are left
  int ReadFailed = 0;                          // it ended in a read error
};

// ---- Files written besides the screen -------------------------------------

// Open from start-up; each is put in place once written whole.  Not to be
// moved once open: a stream over an output points at it.
struct SessionOutputs {
  common::AtomicOutput Animation;   // --gif
  common::AtomicOutput Picture;     // --png
  common::AtomicOutput Trajectory;  // --xyz
};

// ---- The whole viewer -------------------------------------------------------

struct Viewer {
  ViewerOptions Options;
  std::FILE* Console = stdout;   // the program's messages outside the screen
  common::HeldConsole Held;      // those messages, until the outputs are open

  MovementInput MovementFile;
  MovementScannerState MovementScanner;
  ViewerEnvironment Environment;
  FrameStore Store;

  // The one number register that the movement reader and the console's
  // scanner both fill.
  float LastNumber = 0.0f;

  const DisplayProfile* Profile = nullptr;
  ViewSettings Settings;
  Projection Eye;
  CommandScannerState Command;
  ConsoleScript Script;

  screen::Screen* Screen = nullptr;  // the display back end, set up by step 6
  SessionOutputs Outputs;
};

}  // namespace viewer
