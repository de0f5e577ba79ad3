#include "engine/run_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/file_reason.h"
#include "common/held_console.h"
#include "common/input_file.h"
#include "engine/engine.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

int OpenSource(Engine& e) {
  int error = 0;
  std::FILE* f = common::OpenInputFile(e.Options.SourceName, error);
  if (f == nullptr) return error;
  e.Files.Source.File = f;
  e.Files.Source.PushedBack = -1;
  return 0;
}

// A source that is not a regular file (/dev/stdin, a pipe) has no name to
// derive a movement file's from: "/dev/stdin.fms" is nowhere to write.
// Found before the source is opened, since opening a pipe can wait.
bool SourceNeedsNamedDestination(const Engine& e) {
  if (!e.Options.DestinationDerived) return false;
  if (common::DescriptorNamed(e.Options.SourceName) >= 0) return true;
  struct stat st;
  return stat(e.Options.SourceName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Writing the movement file over the source would destroy what it is
// computed from (talmorex run.fms, talmorex a.src a.src).
bool DestinationIsTheSource(const Engine& e) {
  struct stat source, destination;
  return fstat(fileno(e.Files.Source.File), &source) == 0 &&
         stat(e.Options.DestinationName.c_str(), &destination) == 0 && source.st_dev == destination.st_dev &&
         source.st_ino == destination.st_ino;
}

int RefuseDestination(Engine& e, const std::string& name, const char* reason) {
  std::fprintf(e.Console, " ERROR - No puedo abrir el fichero destino: %s", e.Options.DestinationName.c_str());
  common::ShowFileReason(kProgramName, name, reason);
  return 1;
}

// Puts the movement file, written whole by the simulation, in place; 0
// when it stands complete under the destination's name.
int CloseDestination(Engine& e) {
  common::AtomicOutput& out = e.Files.Destination;
  if (common::CommitOutput(out) == 0) return 0;
  common::ShowFileReason(kProgramName, e.Options.DestinationName, out.Error);
  return 1;
}

}  // namespace

int OpenFiles(Engine& e) {
  if (SourceNeedsNamedDestination(e))
    return RefuseDestination(e, e.Options.SourceName, "not a regular file: name a destination for the movement file");
  if (const int error = OpenSource(e)) {
    std::fprintf(e.Console, " ERROR - No puedo abrir el fichero fuente: %s", e.Options.SourceName.c_str());
    common::ShowFileReason(kProgramName, e.Options.SourceName, error);
    return 1;
  }
  if (DestinationIsTheSource(e))
    return RefuseDestination(e, e.Options.DestinationName, "the destination is the source file");
  if (common::OpenOutput(e.Files.Destination, e.Options.DestinationName))
    return RefuseDestination(e, e.Options.DestinationName, std::strerror(e.Files.Destination.Error));
  e.Console = common::SettleConsole(e.Held, e.Console, e.Files.Destination.ToStandardOutput ? stderr : stdout);
  return 0;
}

int CloseAllFiles(Engine& e) {
  int closed = 0;
  if (e.Files.Source.File != nullptr) {
    if (std::fclose(e.Files.Source.File) == 0) ++closed;
    e.Files.Source.File = nullptr;
  }
  if (CloseDestination(e) == 0) ++closed;
  if (closed != 2) {
    std::fputs(" ERROR - No he podido cerrar todos los ficheros\n", e.Console);
    return 1;
  }
  std::fprintf(e.Console, " Proceso terminado. Los datos han sido grabados en %s", e.Options.DestinationName.c_str());
  std::fflush(e.Console);
  return 0;
}

void DiscardDestination(Engine& e) { common::DiscardOutput(e.Files.Destination); }

}  // namespace engine
