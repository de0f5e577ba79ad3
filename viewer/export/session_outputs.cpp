#include "viewer/export/session_outputs.h"

#include <cerrno>
#include <cstdio>

#include "common/file_reason.h"

namespace viewer {
namespace {

bool Wants(const SessionOutputs& s, int kind) { return !s.Files[kind].empty(); }

int Refuse(const SessionOutputs& s, int kind, int error, std::FILE* console) {
  std::fprintf(console, " ERROR - No puedo guardar %s %s\n", ExportOf(kind).What, s.Files[kind].c_str());
  common::ShowFileReason(s.Program, s.Files[kind], error != 0 ? error : EIO);
  return 1;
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
