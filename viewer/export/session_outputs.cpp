#include "viewer/export/session_outputs.h"

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "common/file_reason.h"
#include "viewer/export/xyz_writer.h"
#include "viewer/program_texts.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

struct OutputEntry {
  std::string ViewerOptions::*Name;
  common::AtomicOutput SessionOutputs::*Output;
  const char* What;  // in the message " ERROR - No puedo guardar ..."
};

// Indexed by SessionOutputKind.
constexpr OutputEntry kOutputs[] = {
    {&ViewerOptions::GifFile, &SessionOutputs::Animation, "la animacion"},
    {&ViewerOptions::PngFile, &SessionOutputs::Picture, "la imagen"},
    {&ViewerOptions::XyzFile, &SessionOutputs::Trajectory, "la trayectoria"},
};
static_assert(std::size(kOutputs) == kTrajectoryOutput + 1 &&
                  kOutputs[kAnimationOutput].Output == &SessionOutputs::Animation &&
                  kOutputs[kPictureOutput].Output == &SessionOutputs::Picture &&
                  kOutputs[kTrajectoryOutput].Output == &SessionOutputs::Trajectory,
              "kOutputs has one row per SessionOutputKind, in its order");

const std::string& NameOf(const Viewer& v, SessionOutputKind kind) { return v.Options.*kOutputs[kind].Name; }

common::AtomicOutput& OutputOf(Viewer& v, SessionOutputKind kind) { return v.Outputs.*kOutputs[kind].Output; }

int Refuse(const Viewer& v, SessionOutputKind kind, int error) {
  std::fprintf(stderr, " ERROR - No puedo guardar %s %s\n", kOutputs[kind].What, NameOf(v, kind).c_str());
  common::ShowFileReason(kProgramName, NameOf(v, kind), error != 0 ? error : EIO);
  return 1;
}

}  // namespace

bool WantsOutput(const Viewer& v, SessionOutputKind kind) { return !NameOf(v, kind).empty(); }

int OpenSessionOutputs(Viewer& v) {
  for (SessionOutputKind kind : {kAnimationOutput, kPictureOutput, kTrajectoryOutput}) {
    if (!WantsOutput(v, kind)) continue;
    common::AtomicOutput& out = OutputOf(v, kind);
    if (common::OpenOutput(out, NameOf(v, kind)) == 0) continue;
    const int error = out.Error;
    DiscardSessionOutputs(v);
    return Refuse(v, kind, error);
  }
  return 0;
}

bool OutputOnStandardOutput(const Viewer& v) {
  for (const OutputEntry& entry : kOutputs)
    if ((v.Outputs.*entry.Output).ToStandardOutput) return true;
  return false;
}

int FinishSessionOutput(Viewer& v, SessionOutputKind kind, bool written) {
  common::AtomicOutput& out = OutputOf(v, kind);
  if (written && common::CommitOutput(out) == 0) return 0;
  const int error = out.Error;
  common::DiscardOutput(out);
  return Refuse(v, kind, error);
}

int WriteTrajectory(Viewer& v) {
  if (!WantsOutput(v, kTrajectoryOutput)) return 0;
  std::FILE* stream = common::OutputStream(v.Outputs.Trajectory);
  const bool written = stream != nullptr && WriteXyz(v.Store, v.Environment, stream) == 0;
  return FinishSessionOutput(v, kTrajectoryOutput, written);
}

void DiscardSessionOutputs(Viewer& v) {
  for (const OutputEntry& entry : kOutputs) common::DiscardOutput(v.Outputs.*entry.Output);
}

}  // namespace viewer
