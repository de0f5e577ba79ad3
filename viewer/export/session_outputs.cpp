#include "viewer/export/session_outputs.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_reason.h"

namespace viewer {
namespace {

bool Wants(const SessionOutputs& s, int kind) { return !s.Files[kind].empty(); }

int Refuse(const char* program, int kind, const std::string& name, const char* reason, std::FILE* console) {
  std::fprintf(console, " ERROR - No puedo guardar %s %s\n", ExportOf(kind).What, name.c_str());
  common::ShowFileReason(program, name, reason);
  return 1;
}

int Refuse(const SessionOutputs& s, int kind, int error, std::FILE* console) {
  return Refuse(s.Program, kind, s.Files[kind], std::strerror(error != 0 ? error : EIO), console);
}

// ---- Which file a name stands for ----------------------------------------

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name once every symbolic link it ends in is followed, so that a
// link that leads nowhere yet names the file it would create.
std::string FollowLinks(std::string name) {
  for (int hop = 0; hop < 40; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    target[length] = '\0';
    name = target[0] == '/' ? std::string(target) : FolderOf(name) + "/" + target;
  }
  return name;
}

// A file by its device and number, whatever name or link leads to it; a
// file still to be created by its folder's and the name it would take
// there.  Known is false when the name leads to neither (a folder that
// is missing): opening the output refuses it then.
struct FileIdentity {
  bool Known = false;
  bool Exists = false;
  dev_t Device = 0;
  ino_t Number = 0;
  std::string NewName;
};

FileIdentity Identify(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) == 0) return {true, true, st.st_dev, st.st_ino, ""};
  if (errno != ENOENT) return {};
  const std::string created = FollowLinks(name);
  if (stat(FolderOf(created).c_str(), &st) != 0) return {};
  return {true, false, st.st_dev, st.st_ino, created.substr(created.rfind('/') + 1)};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Known && b.Known && a.Exists == b.Exists && a.Device == b.Device && a.Number == b.Number &&
         a.NewName == b.NewName;
}

// Puts an output in place when it was written, or gives it up when not.
// Returns 0 when it stands complete under its name, 1 after the message.
int Finish(SessionOutputs& s, int kind, bool written, std::FILE* console) {
  common::AtomicOutput& out = s.Outputs[kind];
  if (written && common::CommitOutput(out) == 0) return 0;
  const int error = out.Error;
  common::DiscardOutput(out);
  return Refuse(s, kind, error, console);
}

}  // namespace

int RefuseClashingOutputs(const ExportFiles& files, const std::string& movementFile, const std::string& script,
                          const char* program, std::FILE* console) {
  // Only a file that exists can be lost: a missing input fails later on
  // its own account.
  const struct {
    FileIdentity File;
    const char* Reason;
  } inputs[] = {
      {Identify(movementFile), "the output is the movement file"},
      {script.empty() ? FileIdentity{} : Identify(script), "the output is the script file"},
  };
  FileIdentity outputs[kExportCount];
  for (int kind = 0; kind < kExportCount; ++kind) {
    if (files[kind].empty()) continue;
    outputs[kind] = Identify(files[kind]);
    for (const auto& input : inputs)
      if (input.File.Exists && SameFile(outputs[kind], input.File))
        return Refuse(program, kind, files[kind], input.Reason, console);
    for (int earlier = 0; earlier < kind; ++earlier)
      if (SameFile(outputs[kind], outputs[earlier]))
        return Refuse(program, kind, files[kind], "another output has that name", console);
  }
  return 0;
}

int OpenSessionOutputs(SessionOutputs& s, const ExportFiles& files, const char* program, std::FILE* console) {
  s.Files = files;
  s.Program = program;
  for (int kind = 0; kind < kExportCount; ++kind) {
    if (!Wants(s, kind)) continue;
    common::AtomicOutput& out = s.Outputs[kind];
    if (common::OpenOutput(out, s.Files[kind]) == 0) continue;
    const int error = out.Error;
    DiscardSessionOutputs(s);
    return Refuse(s, kind, error, console);
  }
  return 0;
}

bool OutputOnStandardOutput(const SessionOutputs& s) {
  for (const common::AtomicOutput& out : s.Outputs)
    if (out.ToStandardOutput) return true;
  return false;
}

int WriteFrameExports(SessionOutputs& s, const FrameStore& store, const ViewerEnvironment& env, std::FILE* console) {
  for (int kind = 0; kind < kExportCount; ++kind) {
    const FramesWriter write = ExportOf(kind).FromFrames;
    if (write == nullptr || !Wants(s, kind)) continue;
    if (Finish(s, kind, write(store, env, s.Outputs[kind]), console)) return 1;
  }
  return 0;
}

void BeginScreenExports(SessionOutputs& s, screen::Screen& sc) {
  for (int kind = 0; kind < kExportCount; ++kind) {
    const ExportRow& row = ExportOf(kind);
    if (row.AfterConsole == nullptr || !Wants(s, kind)) continue;
    s.Written[kind] = row.BeforeConsole == nullptr || row.BeforeConsole(sc, s.Outputs[kind]);
  }
}

void EndScreenExports(SessionOutputs& s, screen::Screen& sc) {
  for (int kind = 0; kind < kExportCount; ++kind) {
    const ScreenWriter end = ExportOf(kind).AfterConsole;
    if (end == nullptr || !Wants(s, kind)) continue;
    // Ended even when its beginning failed, so the screen lets it go.
    const bool ended = end(sc, s.Outputs[kind]);
    s.Written[kind] = s.Written[kind] && ended;
  }
}

int FinishScreenExports(SessionOutputs& s, std::FILE* console) {
  int failed = 0;
  for (int kind = 0; kind < kExportCount; ++kind)
    if (ExportOf(kind).AfterConsole != nullptr && Wants(s, kind)) failed |= Finish(s, kind, s.Written[kind], console);
  return failed;
}

void DiscardSessionOutputs(SessionOutputs& s) {
  for (common::AtomicOutput& out : s.Outputs) common::DiscardOutput(out);
}

}  // namespace viewer
