#include "engine/run_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_reason.h"
#include "common/held_console.h"
#include "common/input_file.h"
#include "engine/outputs.h"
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

// The source, or its message and the reason; 1 when it cannot be opened.
int OpenSourceOrSay(RunFiles& files, const EngineOptions& o, std::FILE* console) {
  const int error = OpenSource(files, o);
  if (error == 0) return 0;
  std::fprintf(console, " ERROR - No puedo abrir el fichero fuente: %s", o.SourceName.c_str());
  common::ShowFileReason(kProgramName, o.SourceName, error);
  return 1;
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

// The same file twice: the device and the file number agree.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writing an output over the source would destroy what it is computed
// from (talmorex run.fms, talmorex a.src a.src, --energy=a.src).
bool IsTheSource(const RunFiles& files, const std::string& name) {
  struct stat source, output;
  return fstat(fileno(files.Source.File), &source) == 0 && stat(name.c_str(), &output) == 0 && SameFile(source, output);
}

// Two outputs under one name would leave one of them lost under the other.
bool IsAnEarlierOutput(const RunFiles& files, const EngineOptions& o, const OutputRow& row) {
  struct stat mine;
  const bool exists = stat((o.*row.Name).c_str(), &mine) == 0;
  for (const OutputRow& earlier : OutputRows()) {
    if (&earlier == &row) return false;
    if (!Wanted(earlier, o)) continue;
    const common::AtomicOutput& out = files.*earlier.File;
    struct stat theirs;
    // An output written in place has no final path: its file is compared.
    if (!out.FinalPath.empty() && out.FinalPath == (files.*row.File).FinalPath) return true;
    if (exists && stat((o.*earlier.Name).c_str(), &theirs) == 0 && SameFile(mine, theirs)) return true;
  }
  return false;
}

int RefuseOutput(const OutputRow& row, const EngineOptions& o, std::FILE* console, const std::string& name,
                 const char* reason) {
  std::fprintf(console, " ERROR - No puedo abrir el fichero %s: %s", row.What, (o.*row.Name).c_str());
  common::ShowFileReason(kProgramName, name, reason);
  return 1;
}

// The outputs go in place together or not at all: a run whose energy table
// failed must not leave a movement file of its own beside the old table.
// Each is first sealed (every byte on the disk), and only when all are,
// put under their names.  Returns how many outputs stand whole under their
// names; a failing one's reason is on standard error.
int CommitOutputs(RunFiles& files, const EngineOptions& o) {
  bool sealed = true;
  for (const OutputRow& row : OutputRows()) {
    if (!Wanted(row, o) || !sealed) continue;
    common::AtomicOutput& out = files.*row.File;
    if (common::SealOutput(out) == 0) continue;
    common::ShowFileReason(kProgramName, o.*row.Name, common::FailureReason(out));
    sealed = false;
  }
  if (!sealed) {
    DiscardOutputs(files);
    return 0;
  }
  int placed = 0;
  for (const OutputRow& row : OutputRows()) {
    if (!Wanted(row, o)) continue;
    common::AtomicOutput& out = files.*row.File;
    if (common::PlaceOutput(out) == 0)
      ++placed;
    else
      common::ShowFileReason(kProgramName, o.*row.Name, common::FailureReason(out));
  }
  return placed;
}

// Every output the command line asks for, opened before anything is read.
int OpenOutputs(RunFiles& f, const EngineOptions& o, std::FILE* console) {
  for (const OutputRow& row : OutputRows()) {
    if (!Wanted(row, o)) continue;
    const std::string& name = o.*row.Name;
    common::AtomicOutput& out = f.*row.File;
    if (IsTheSource(f, name))
      return RefuseOutput(row, o, console, name,
                          &row == &OutputRows()[kMovementOutput] ? "the destination is the source file"
                                                                 : "the output is the source file");
    // A run that takes checkpoints writes every output to a partial file
    // it can cut back and write on from a checkpoint.
    const bool partial = !o.CheckpointName.empty();
    if (partial ? common::OpenPartialOutput(out, name) : common::OpenOutput(out, name))
      return RefuseOutput(
          row, o, console, name,
          !partial              ? std::strerror(out.Error)
          : out.Error == ESPIPE ? "not a regular file: a run that takes checkpoints writes its outputs to files"
          : out.Error == EEXIST ? "its .partial file is a stopped run's: go on with --resume, or remove it"
                                : std::strerror(out.Error));
    if (IsAnEarlierOutput(f, o, row)) return RefuseOutput(row, o, console, name, "another output has that name");
    if (row.RegularFileOnly && out.InPlace)
      return RefuseOutput(row, o, console, name, "not a regular file: this output can only be written to one");
  }
  return 0;
}

}  // namespace

int OpenFiles(RunFiles& f, const EngineOptions& o, std::FILE*& console, common::HeldConsole& held) {
  if (SourceNeedsNamedDestination(o))
    return RefuseOutput(OutputRows()[kMovementOutput], o, console, o.SourceName,
                        "not a regular file: name a destination for the movement file");
  if (OpenSourceOrSay(f, o, console)) return 1;
  if (OpenOutputs(f, o, console)) {
    DiscardOutputs(f);
    return 1;
  }
  bool toStandardOutput = false;
  for (const OutputRow& row : OutputRows()) toStandardOutput = toStandardOutput || (f.*row.File).ToStandardOutput;
  console = common::SettleConsole(held, console, toStandardOutput ? stderr : stdout);
  return 0;
}

int OpenSourceToCheck(RunFiles& f, const EngineOptions& o, std::FILE*& console, common::HeldConsole& held) {
  if (OpenSourceOrSay(f, o, console)) return 1;
  console = common::SettleConsole(held, console, stdout);
  return 0;
}

int CloseSource(RunFiles& f) {
  const int failed = std::fclose(f.Source.File) != 0;
  f.Source.File = nullptr;
  return failed;
}

int CloseAllFiles(RunFiles& f, const EngineOptions& o, std::FILE* console) {
  int closed = 0;
  if (f.Source.File != nullptr) {
    if (std::fclose(f.Source.File) == 0) ++closed;
    f.Source.File = nullptr;
  }
  // A run that goes on from a checkpoint has no source open.
  int files = o.ResumeName.empty() ? 1 : 0;
  for (const OutputRow& row : OutputRows()) files += Wanted(row, o);
  closed += CommitOutputs(f, o);
  if (closed != files) {
    std::fputs(" ERROR - No he podido cerrar todos los ficheros\n", console);
    return 1;
  }
  std::fprintf(console, " Proceso terminado. Los datos han sido grabados en %s", o.DestinationName.c_str());
  std::fflush(console);
  return 0;
}

void DiscardOutputs(RunFiles& f) {
  for (const OutputRow& row : OutputRows()) common::DiscardOutput(f.*row.File);
}

}  // namespace engine
