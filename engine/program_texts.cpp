/*
 * Holds the help text as one constant and writes the program's own words to whatever stream the
 * caller names. RunEngine calls AnswerHelpOrVersion before anything else and ends there if it
 * returns true; only otherwise does it hold the console and call WriteBanner on it. Both functions
 * take the version from the same header constant, so the banner and the --version answer cannot
 * disagree. The help text repeats by hand facts that other code decides, such as the exit codes
 * RunSteps returns, so a change there has to be made here too.
 */
#include "engine/program_texts.h"

#include "common/long_option.h"

namespace engine {

namespace {

// The version of the banner and of --version.

constexpr char kHelp[] =
    "Usage: talmorex SOURCE [DESTINATION] [OPTIONS]\n"
    "       talmorex --check SOURCE [OPTIONS]\n"
    "\n"
    "Reads the source file SOURCE, simulates the system of bodies it defines and\n"
    "writes the movement file DESTINATION for rundavex.  Without a DESTINATION the\n"
    "name is SOURCE with everything from the first '.' of its last component on\n"
    "replaced by \".fms\".\n"
    "\n"
    "Options:\n"
    "  /h, -h         before any file name: show the usage text and end (exit code 1)\n"
    "  /t, -t         technical messages (lines beginning \" TEC:\")\n"
    "  --threads=N    use N threads for the accelerations, N from 1 to 2147483647\n"
    "                 (default: chosen for the system's size); the file is the\n"
    "                 same for every N\n"
    "  --every=K      write frames 0, K, 2K, ... only, K from 1 to 2147483647; the\n"
    "                 header gives the frames written and K times IncTemporal\n"
    "                 (default 1: every frame)\n"
    "  --energy=FILE  write the kinetic, potential and total energy, the momentum\n"
    "                 and the angular momentum of every written frame to FILE, a\n"
    "                 text table; the largest drift goes to standard error\n"
    "  --netcdf=FILE  write the exact positions and velocities of every written\n"
    "                 frame to FILE, an AMBER NetCDF trajectory (MDAnalysis, VMD)\n"
    "  --checkpoint=FILE\n"
    "                 save the run to FILE every 600 seconds and when SIGINT,\n"
    "                 SIGTERM, SIGHUP or SIGUSR1 asks it to stop (it then stops,\n"
    "                 exit code 9); the outputs are written as NAME.partial until\n"
    "                 the run is done\n"
    "  --checkpoint-every=SECONDS\n"
    "                 save it every SECONDS seconds instead\n"
    "  --resume=FILE  go on from the checkpoint FILE, to the same bytes as a run\n"
    "                 never stopped, on any number of threads or processes; takes\n"
    "                 no file names, --every or outputs (FILE has them)\n"
    "  --quiet        show nothing when the run succeeds (no message, progress or\n"
    "                 warning); a run that fails shows its messages and reasons\n"
    "  --check        read the environment and the system as a run does, with its\n"
    "                 messages and exit code, and write no file at all\n"
    "  --exchange-timeout=SECONDS\n"
    "                 talmorex-mpi: a process that waits longer than SECONDS\n"
    "                 (default 30) for the others at an exchange ends the job\n"
    "                 (exit code 10); talmorex accepts it and waits for nobody\n"
    "  --help         show this help and end (exit code 0)\n"
    "  --version      show the name and version and end (exit code 0)\n"
    "An option's value may also be the next argument: --every 10, --energy FILE.\n"
    "\n"
    "Exit codes:\n"
    "  0  the movement file was written (with --check: the source reads well)\n"
    "  1  the command line was refused, or this help could not be written\n"
    "  2  the source cannot be opened, or an output cannot be created\n"
    "  3  errors in DefEntorno\n"
    "  4  no memory for the bodies\n"
    "  5  errors in DefSistema\n"
    "  6  the motion stopped being finite\n"
    "  8  an output could not be written completely (none is put in place)\n"
    "  9  stopped at a checkpoint: go on with --resume=FILE\n"
    "  10 talmorex-mpi: a process had no answer from the others within\n"
    "     --exchange-timeout; the whole job was ended\n"
    "\n"
    "Example:\n"
    "  talmorex orbit.src --every=10    simulate orbit.src into orbit.fms, every 10th frame\n"
    "  talmorex big.src --checkpoint=big.ckpt    a long run that can be stopped\n"
    "  talmorex --resume=big.ckpt                and goes on where it stopped\n"
    "\n"
    "The source language and the movement file are described in talmorex(1).\n";

}  // namespace

// Writes to out and not straight to stdout because RunEngine passes the held console, whose final
// stream is settled later: standard error when an output goes to standard output, where a banner
// would mix with the data. With --quiet the same holding keeps the banner back unless the run
// fails. The leading and the doubled newline make the first and the last of the four lines empty;
// the third reads " Julio-1994, v1.2".
void WriteBanner(std::FILE* out) {
  std::fprintf(out, "\n TALMOREX - Motor de sistemas fisicos\n Julio-1994, v%s\n\n", kProgramVersion);
}

// The common:: prefix is needed: this function hides the shared one of the same name, and a plain
// call would find only this five-parameter form and not compile. RunEngine passes stdout itself,
// since no console is held yet, and reads code only after a true result, returning it as the run's
// exit code. As this comes before ParseCommandLine, a request for help is answered without the
// other arguments having been checked there.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::FILE* out, int& code) {
  return common::AnswerHelpOrVersion(argc, argv, out, kHelp, kProgramName, kProgramVersion, code);
}

}  // namespace engine
