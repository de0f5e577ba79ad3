/*
 * Holds the program's fixed texts and writes them to the stream the caller passes. The banner and
 * the answer to --version take the same version constant, so the two agree. Option matching is
 * left to the shared helper, which receives the texts as arguments.
 */
#include "viewer/program_texts.h"

#include "common/long_option.h"

namespace viewer {

namespace {

// The version of the banner and of --version.
constexpr char kVersion[] = "1.1";

// The adjacent literals join into one string, so every line needs its own \n; without it two lines
// run together. The numbers are plain text and follow no constant: the 51 of --scale equals
// kLargestWindowScale (32767 / 640 = 51 in whole numbers) and must be edited here when that limit
// or the mode width changes.
constexpr char kHelp[] =
    "Usage: rundavex MOVEMENTFILE [OPTIONS]\n"
    "\n"
    "Loads the movement file MOVEMENTFILE that talmorex wrote and plays it in a\n"
    "window, or headless, under the commands typed at the '>' prompt (MovSis,\n"
    "Escala, OjoX, Ejes, Marca, Print, Quit, ...).\n"
    "\n"
    "Options:\n"
    "  /v, /e, /c     VGA (640 x 480), EGA (640 x 200) or CGA (640 x 200, two\n"
    "                 colours) screen; the last one given counts (default VGA)\n"
    "  /t, -t         technical messages (lines beginning \" TEC:\")\n"
    "  /h, -h         before the file name: show the usage text and end (exit code 1)\n"
    "  --headless     no window: the screen is kept in memory and the console\n"
    "                 lines come from standard input, whose end acts as Quit\n"
    "  --png=FILE     when the console ends, save the screen to FILE as a PNG\n"
    "  --gif=FILE     record the session's screen to FILE as an animated GIF\n"
    "  --xyz=FILE     write the stored frames to FILE as extended XYZ\n"
    "  --script=FILE  run the console lines of FILE first, then read on\n"
    "  --scale=N      enlarge the window N times, 1 to 51, the widest a window can\n"
    "                 be (default: the most that fits)\n"
    "  --quiet        show nothing on the terminal when the run succeeds; a run\n"
    "                 that fails shows its messages and reasons\n"
    "  --help         show this help and end (exit code 0)\n"
    "  --version      show the name and version and end (exit code 0)\n"
    "An option's value may also be the next argument: --scale 2, --png FILE.\n"
    "\n"
    "Exit codes:\n"
    "  0  the console ended (Quit, the end of input, or the window closed)\n"
    "  1  the command line was refused, or names an output that is the movement\n"
    "     file, the script or another output's file (nothing is touched), or this\n"
    "     help could not be written\n"
    "  2  the movement file cannot be opened\n"
    "  3  the movement file's environment block is wrong\n"
    "  4  no memory for the frames\n"
    "  5  the movement file's movement block is wrong\n"
    "  6  no display, a script that cannot be read, or an output that cannot be saved\n"
    "  8  the movement file cannot be closed\n"
    "\n"
    "Example:\n"
    "  echo MovSis | rundavex orbit.fms /v --headless --png=orbit.png\n"
    "                 play orbit.fms without a window and save the screen\n"
    "\n"
    "The console's commands are described in rundavex(1).\n";

}  // namespace

// The leading line feed sets the banner off from earlier output, and the closing pair leaves a
// blank line after it.
void WriteBanner(std::FILE* out) {
  std::fprintf(out, "\n RUNDAVEX - Visualizador de movimientos de sistemas fisicos\n Julio-1994, v%s\n\n", kVersion);
}

// The common:: prefix is needed: an unqualified call would find this five-parameter function first
// and not compile. code goes on by reference, so its value is left to the helper.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, int& code) {
  return common::AnswerHelpOrVersion(argc, argv, out, kHelp, kProgramName, kVersion, code);
}

}  // namespace viewer
