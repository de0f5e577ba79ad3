#include "engine/run_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "common/file_reason.h"
#include "common/held_console.h"
#include "common/input_file.h"
#include "engine/program_texts.h"

namespace engine {

namespace {

int OpenSource(RunFiles& files, const EngineOptions& o) {
  int error = 0;
  std::FILE* f = common::OpenInputFile(o.SourceName, error);
  if (f == nullptr) return error;
  files.Source.File = f;
  files.Source.PushedBack = -1;
  return 0;
}

// A source that is not a regular file (/dev/stdin, a pipe) has no name to
// derive a movement file's from: "/dev/stdin.fms" is nowhere to write.
// Found before the source is opened, since opening a pipe can wait.
bool SourceNeedsNamedDestination(const EngineOptions& o) {
  if (!o.DestinationDerived) return false;
  if (common::DescriptorNamed(o.SourceName) >= 0) return true;
  struct stat st;
  return stat(o.SourceName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Writing the movement file over the source would destroy what it is
// computed from (talmorex run.fms, talmorex a.src a.src).
bool DestinationIsTheSource(const RunFiles& files, const EngineOptions& o) {
  struct stat source, destination;
  return fstat(fileno(files.Source.File), &source) == 0 && stat(o.DestinationName.c_str(), &destination) == 0 &&
         source.st_dev == destination.st_dev && source.st_ino == destination.st_ino;
}

int RefuseDestination(const EngineOptions& o, std::FILE* console, const std::string& name, const char* reason) {
  std::fprintf(console, " ERROR - No puedo abrir el fichero destino: %s", o.DestinationName.c_str());
  common::ShowFileReason(kProgramName, name, reason);
  return 1;
}

// Puts the movement file, written whole by the simulation, in place; 0
// when it stands complete under the destination's name.
int CloseDestination(RunFiles& files, const EngineOptions& o) {
  common::AtomicOutput& out = files.Destination;
  if (common::CommitOutput(out) == 0) return 0;
  common::ShowFileReason(kProgramName, o.DestinationName, out.Error);
  return 1;
}

}  // namespace

int OpenFiles(RunFiles& f, const EngineOptions& o, std::FILE*& console, common::HeldConsole& held) {
  if (SourceNeedsNamedDestination(o))
    return RefuseDestination(o, console, o.SourceName, "not a regular file: name a destination for the movement file");
  if (const int error = OpenSource(f, o)) {
    std::fprintf(console, " ERROR - No puedo abrir el fichero fuente: %s", o.SourceName.c_str());
    common::ShowFileReason(kProgramName, o.SourceName, error);
    return 1;
  }
  if (DestinationIsTheSource(f, o))
    return RefuseDestination(o, console, o.DestinationName, "the destination is the source file");
  if (common::OpenOutput(f.Destination, o.DestinationName))
    return RefuseDestination(o, console, o.DestinationName, std::strerror(f.Destination.Error));
  console = common::SettleConsole(held, console, f.Destination.ToStandardOutput ? stderr : stdout);
  return 0;
}

int CloseAllFiles(RunFiles& f, const EngineOptions& o, std::FILE* console) {
  int closed = 0;
  if (f.Source.File != nullptr) {
    if (std::fclose(f.Source.File) == 0) ++closed;
    f.Source.File = nullptr;
  }
  if (CloseDestination(f, o) == 0) ++closed;
  if (closed != 2) {
    std::fputs(" ERROR - No he podido cerrar todos los ficheros\n", console);
    return 1;
  }
  std::fprintf(console, " Proceso terminado. Los datos han sido grabados en %s", o.DestinationName.c_str());
  std::fflush(console);
  return 0;
}

void DiscardDestination(RunFiles& f) { common::DiscardOutput(f.Destination); }

}  // namespace engine
